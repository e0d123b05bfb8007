/*
 * Tests LibSerialPort and SerialPortReader against SimulatedUnit, which provides a
 * pseudo-terminal. The port opens one side, while the test reads terminal attributes on the other,
 * sends raw bytes and can hang up the line. It covers the open, close and dispose cycle, line
 * settings reaching the terminal, error messages that name the port, and probe after a hang-up. It
 * also covers the reader delivering chunks on the event loop until it is stopped or the line
 * fails.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <poll.h>
#include <termios.h>

#include "core/serial/lib_serial_port.h"
#include "core/serial/serial_port_reader.h"
#include "support/simulated_unit.h"

namespace oskro {
namespace {

using test::SimulatedUnit;

// Reads the terminal attributes of fd and reports whether hardware RTS/CTS flow control is set. A
// failed tcgetattr is reported by the EXPECT, and the zeroed struct then gives false.
bool crtscts(int fd) {
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return (t.c_cflag & CRTSCTS) != 0;
}

TEST(LibSerialPort, OpensAPseudoTerminalAndSwitchesRtsCtsReallyOnAndOff) {
  SimulatedUnit unit;
  auto port = unit.makePort();
  EXPECT_EQ(port->name(), unit.portName());
  EXPECT_FALSE(port->isOpen());
  ASSERT_TRUE(port->openReadWrite()) << port->lastError().toStdString();
  EXPECT_GE(port->descriptor(), 0);

  SerialLineSettings settings;
  settings.flowControl = SerialFlowControl::RtsCts;
  port->applySettings(settings);
  EXPECT_TRUE(crtscts(unit.slaveDescriptor()));
  termios t{};
  ::tcgetattr(unit.slaveDescriptor(), &t);
  // With only flowControl changed from the default settings, the line reads 8 data bits, no parity
  // and one stop bit.
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));

  settings.flowControl = SerialFlowControl::None;
  port->applySettings(settings);
  EXPECT_FALSE(crtscts(unit.slaveDescriptor()));

  // After close the descriptor reads -1; after dispose, openReadWrite fails.
  port->close();
  EXPECT_FALSE(port->isOpen());
  EXPECT_EQ(port->descriptor(), -1);
  port->dispose();
  EXPECT_TRUE(port->isDisposed());
  EXPECT_FALSE(port->openReadWrite());
  port->dispose();  // a second release does nothing
}

TEST(LibSerialPort, ErrorsNameTheSerialPort) {
  try {
    // byName throws for a missing device, with a message that names it.
    LibSerialPort::byName("/dev/no-such-serial-port");
    FAIL() << "no error";
  } catch (const SerialPortError& e) {
    EXPECT_NE(std::string(e.what()).find("Serial port /dev/no-such-serial-port"), std::string::npos)
        << e.what();
  }

  SimulatedUnit unit;
  auto port = unit.makePort();
  // On an unopened port, applySettings throws, while writeNonBlocking returns a negative count and
  // leaves the reason in lastError.
  EXPECT_THROW(port->applySettings({}), SerialPortError);  // not open
  char byte = 0;
  EXPECT_LT(port->writeNonBlocking(&byte, 1), 0);
  EXPECT_TRUE(port->lastError().startsWith("Serial port ")) << port->lastError().toStdString();
}

TEST(LibSerialPort, ProbeDetectsAHungUpLineAndAReleasedHandle) {
  SimulatedUnit unit;
  auto port = unit.makePort();
  ASSERT_TRUE(port->openReadWrite());
  // While the line is up, probe does not throw. After hangUp it throws naming the port and the
  // device, and after dispose it throws too.
  EXPECT_NO_THROW(port->probe());

  unit.hangUp();
  try {
    port->probe();
    FAIL() << "no error after the hang-up";
  } catch (const SerialPortError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Serial port"), std::string::npos) << text;
    EXPECT_NE(text.find("device"), std::string::npos) << text;
  }

  port->dispose();
  EXPECT_THROW(port->probe(), SerialPortError);
}

TEST(SerialPortReader, DeliversChunksInOrderOnTheEventLoop) {
  SimulatedUnit unit;
  auto port = unit.makePort();
  ASSERT_TRUE(port->openReadWrite());
  port->applySettings({});
  SerialPortReader reader(port);
  QByteArray received;
  QObject::connect(&reader, &SerialPortReader::chunkReceived,
                   [&](const QByteArray& chunk) { received += chunk; });
  reader.start();
  EXPECT_TRUE(reader.isReading());

  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));  // every byte value passes unchanged
  all = all.repeated(200);                            // 51,200 bytes
  // Waits up to 5000 ms for all bytes; the equality check also confirms their order across chunks.
  unit.sendRaw(all);
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= all.size(); }, 5000));
  EXPECT_EQ(received, all);

  // Stopped: bytes stay with the system and come once reading resumes.
  reader.stop();
  unit.sendRaw("abc");
  // poll confirms the bytes are readable on the descriptor. The empty delivery after processEvents
  // therefore shows that the stopped reader is not reading, not that the bytes are late.
  pollfd p{port->descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);  // the bytes are waiting on the port
  QCoreApplication::processEvents();
  EXPECT_EQ(received.size(), all.size());
  reader.start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.endsWith("abc"); }, 5000));
}

TEST(SerialPortReader, HangUpStopsReadingAndReportsTheError) {
  SimulatedUnit unit;
  auto port = unit.makePort();
  ASSERT_TRUE(port->openReadWrite());
  SerialPortReader reader(port);
  QSignalSpy errors(&reader, &SerialPortReader::errorOccurred);
  int chunks = 0;
  QObject::connect(&reader, &SerialPortReader::chunkReceived, [&] { ++chunks; });
  reader.start();

  unit.hangUp();
  // One error arrives, containing "serial" in any case, and reading stops.
  ASSERT_TRUE(errors.wait(5000));
  const QString message = errors.at(0).at(0).toString();
  EXPECT_TRUE(message.toLower().contains("serial")) << message.toStdString();
  EXPECT_FALSE(reader.isReading());
  // No further activations: the hung-up descriptor is no longer watched.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(chunks, 0);
}

}  // namespace
}  // namespace oskro
