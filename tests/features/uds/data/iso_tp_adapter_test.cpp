// The diagnostic cable adapter: its frames and parser as tables, then the real adapter on a
// pseudo-terminal against the simulated cable and transmission module.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <termios.h>

#include "core/base/timing.h"
#include "features/uds/data/iso_tp_adapter.h"
#include "support/simulated_cable.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_transmission_module.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedCable;
using test::SimulatedTransmissionModule;
using test::waitUntil;

// Turns hexadecimal text into bytes, so each case can spell out frames byte by byte.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
// Makes n bytes whose values count up from 0, so each byte equals its position for n up to 256 and
// a frame's data is easy to recognise in the output.
QByteArray filled(int n) {
  QByteArray b;
  for (int i = 0; i < n; ++i) b.append(char(i));
  return b;
}

// Short form: the format byte is 0x80 plus the data length, then target, source 0xF1, data and
// checksum (63 bytes gives 0xBF, 3+63+1 = 67). Long form: format 0x80 and a separate length byte
// (64 bytes gives 3+1+64+1 = 69; 255 gives 260). The checksum is the low byte of the sum of all
// earlier bytes: 0x83+0x18+0xF1+0x22+0xF1+0x01 = 0x2A0, so 0xA0.
TEST(IsoTpFrames, BuildsBothFormsWithTheAdditiveChecksum) {
  struct Case {
    const char* name;
    int target;
    QByteArray data;
    QByteArray head;  // expected first bytes
    qsizetype length;
  };
  const Case cases[] = {
      {"read F101", 0x18, hex("22f101"), hex("8318f122f101a0"), 7},
      {"empty", 0x18, QByteArray(), hex("8018f189"), 4},
      {"63 bytes: short form", 0x18, filled(63), hex("bf18f10001"), 67},
      {"64 bytes: long form", 0x10, filled(64), hex("8010f1400001"), 69},
      {"255 bytes", 0x18, filled(255), hex("8018f1ff00"), 260},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray frame = IsoTpAdapter::buildUartFrame(c.target, c.data);
    // Compares as hex text so that a failure prints readable bytes.
    EXPECT_EQ(frame.left(c.head.size()).toHex(), c.head.toHex());
    EXPECT_EQ(frame.size(), c.length);
    // The last byte must equal the sum over every byte before it, header included.
    EXPECT_EQ(quint8(frame.back()), IsoTpAdapter::checksumSum(frame.chopped(1)));
  }
  EXPECT_EQ(IsoTpAdapter::checksumSum(hex("8318f122f101")), 0xA0);
  EXPECT_EQ(IsoTpAdapter::checksumSum(QByteArray()), 0);
}

TEST(IsoTpFrames, ParserCutsFramesOffTheFrontWhateverTheChunks) {
  const QByteArray a = SimulatedCable::frame(0xF1, 0x18, hex("62f190414243"));
  const QByteArray b = SimulatedCable::frame(0xF1, 0x18, filled(100));  // long form
  const QByteArray empty = SimulatedCable::frame(0xF1, 0x18, QByteArray(), true);
  QByteArray bad = SimulatedCable::frame(0xF1, 0x18, hex("5902ff"));
  // Raising the last byte by one makes the received checksum exactly one more than the computed
  // sum, which the expected error text below relies on.
  bad[bad.size() - 1] = char(bad.back() + 1);
  const QByteArray topBits = SimulatedCable::frame(0xF1, 0x22, hex("7f2231"), false, 0xC0);
  struct Case {
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<ParsedFrame> frames;
    QString error;
    // The number of bytes the parser still holds after all chunks have been fed.
    qsizetype left = 0;
  };
  const ParsedFrame fa{0xF1, 0x18, hex("62f190414243")};
  const ParsedFrame fb{0xF1, 0x18, filled(100)};
  const Case cases[] = {
      {"one chunk", {a}, {fa}, {}},
      {"split byte by byte", [&] {
         std::vector<QByteArray> bytes;
         // Each byte of two frames arrives as its own chunk, so a partial header and partial data
         // must survive from one feed to the next.
         for (char c : a + b) bytes.push_back(QByteArray(1, c));
         return bytes;
       }(), {fa, fb}, {}},
      {"split inside the header", {b.left(2), b.mid(2, 2), b.mid(4)}, {fb}, {}},
      {"several in one chunk", {a + b + a}, {fa, fb, fa}, {}},
      {"bad checksum, then a good frame", {bad + a}, {fa}, "Sum is not correct (sum=%1, chk=%2)"},
      {"long form with length 0", {empty}, {ParsedFrame{0xF1, 0x18, QByteArray()}}, {}},
      {"top bits ignored", {topBits}, {ParsedFrame{0xF1, 0x22, hex("7f2231")}}, {}},
      {"an incomplete frame waits", {a.chopped(1)}, {}, {}, a.size() - 1},
      {"under four bytes wait", {a.left(3)}, {}, {}, 3},
  };
  // The error text carries the computed sum first and the received byte second, which is badSum +
  // 1.
  const quint8 badSum = IsoTpAdapter::checksumSum(bad.chopped(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parser for each case, so bytes buffered by one case never reach the next.
    isotp::FrameParser parser;
    std::vector<ParsedFrame> frames;
    QString error;
    for (const auto& chunk : c.chunks)
      parser.feed(chunk, [&](const ParsedFrame& f) { frames.push_back(f); }, [&](const QString& e) { error = e; });
    EXPECT_EQ(frames.size(), c.frames.size());
    // Only the common prefix is compared, so a count mismatch cannot index past either vector.
    for (std::size_t i = 0; i < std::min(frames.size(), c.frames.size()); ++i) {
      EXPECT_EQ(frames[i].target, c.frames[i].target);
      EXPECT_EQ(frames[i].source, c.frames[i].source);
      EXPECT_EQ(frames[i].data.toHex(), c.frames[i].data.toHex());
    }
    const QString expected = c.error.isEmpty() ? QString() : c.error.arg(badSum).arg(badSum + 1);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(parser.buffered(), c.left);
  }
}

// The parser reads a corrupted format byte as it stands: it drops the length that byte names
// and goes on behind it, without searching for a frame start.
TEST(IsoTpFrames, CorruptedFormatByteDropsTheLengthItNames) {
  const QByteArray good = SimulatedCable::frame(0xF1, 0x18, hex("62c00080"));
  // The format byte 0x82 names 2 data bytes, so the parser takes exactly these 6 bytes (3 header,
  // 2 data, 1 checksum), reports one error and reads the next frame from the first byte of good.
  const QByteArray junk = hex("82aabbccddee");  // a "frame" of 2 data bytes with a wrong checksum
  isotp::FrameParser parser;
  std::vector<ParsedFrame> frames;
  int errors = 0;
  parser.feed(junk + good, [&](const ParsedFrame& f) { frames.push_back(f); }, [&](const QString&) { ++errors; });
  EXPECT_EQ(errors, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data.toHex(), "62c00080");
}

// A real adapter on the simulated cable's pseudo-terminal. The members are built in declaration
// order: the module exists before the cable receives its address, and the enumerator exists before
// the adapter receives it.
class CableLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the cable's port with the enumerator, so that listing and opening can find it.
    enumerator->plug({cable.portName(), "USB serial", 0x0403, 0x6001, "DCAN1", "K+DCAN", "maker"});
  }
  timing::ScaleGuard fast{0.05};
  SimulatedTransmissionModule module;
  SimulatedCable cable{&module};
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  IsoTpAdapter adapter{enumerator};
};

TEST_F(CableLink, OpensAt115200WithoutFlowControlAndExchangesFrames) {
  EXPECT_EQ(adapter.availablePorts(), QStringList{cable.portName()});
  EXPECT_FALSE(adapter.isOpen());
  EXPECT_FALSE(adapter.portName().has_value());
  ASSERT_TRUE(adapter.open(cable.portName())) << adapter.lastError().value_or("").toStdString();
  EXPECT_TRUE(adapter.isOpen());
  EXPECT_EQ(adapter.portName(), cable.portName());
  // The port settings are read back from the terminal's other end: 115200 baud, 8 data bits, no
  // parity, one stop bit and no hardware flow control.
  termios t{};
  ASSERT_EQ(::tcgetattr(cable.slaveDescriptor(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));

  // The spy is attached before the write so that a quick answer cannot be missed.
  QSignalSpy frames(&adapter, &IsoTpAdapter::isoTpPacketReceived);
  ASSERT_TRUE(adapter.writeIsoTpFrame(0x18, hex("22f190")));
  ASSERT_TRUE(waitUntil([&] { return !frames.isEmpty(); }));
  ASSERT_EQ(cable.framesReceived().size(), 1u);
  const auto& sent = cable.framesReceived()[0];
  // 0x83 is the short form with three data bytes.
  EXPECT_EQ(sent.format, 0x83);
  EXPECT_EQ(sent.target, 0x18);
  EXPECT_EQ(sent.source, 0xF1);
  EXPECT_TRUE(sent.checksumOk);
  const auto frame = frames[0][0].value<ParsedFrame>();
  // An answer swaps the two addresses: it goes to the tester, 0xF1, from the module, 0x18.
  EXPECT_EQ(frame.target, 0xF1);
  EXPECT_EQ(frame.source, 0x18);
  EXPECT_EQ(frame.data, hex("62f190") + module.vin);

  // A long answer in the long form, behind a frame with a wrong checksum.
  cable.sendCorruptFrame(0xF1, 0x18, hex("62c00080"));
  ASSERT_TRUE(adapter.writeIsoTpFrame(0x18, hex("22f101")));
  ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));
  EXPECT_EQ(frames[1][0].value<ParsedFrame>().data, module.answerFor(hex("22f101")));
  // The good answer arrived after the corrupt frame, and the checksum error is still the last
  // error.
  EXPECT_TRUE(adapter.lastError().value_or("").startsWith("Sum is not correct (sum="));

  adapter.close();
  EXPECT_FALSE(adapter.isOpen());
  EXPECT_FALSE(adapter.portName().has_value());
  adapter.close();  // twice: nothing happens
}

TEST_F(CableLink, WritesRefusedWithAClearReason) {
  struct Case {
    const char* name;
    bool open;
    QByteArray data;
    QString error;
  };
  // The closed cases run first, and the open cases then use the port opened by the first of them.
  const Case cases[] = {
      {"closed", false, hex("22f190"), "Port zamknięty"},
      {"closed and empty", false, QByteArray(), "Port zamknięty"},
      {"empty", true, QByteArray(), "Empty message not sent"},
      {"256 bytes", true, filled(256), "Message of 256 bytes not sent (at most 255 fit a frame)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.open) {
      ASSERT_TRUE(adapter.open(cable.portName()));
    } else {
      adapter.close();
    }
    EXPECT_FALSE(adapter.writeIsoTpFrame(0x18, c.data));
    EXPECT_EQ(adapter.lastError(), c.error);
    EXPECT_EQ(adapter.isOpen(), c.open);  // a refused message leaves the port as it was
  }
  // Nothing reached the cable, and a success does not clear the last error.
  EXPECT_TRUE(cable.receivedBytes().isEmpty());
  // 255 bytes, the largest message a frame's length byte can name, goes through.
  ASSERT_TRUE(adapter.writeIsoTpFrame(0x18, filled(255)));
  EXPECT_EQ(adapter.lastError(), "Message of 256 bytes not sent (at most 255 fit a frame)");
  ASSERT_TRUE(waitUntil([&] { return cable.framesReceived().size() == 1; }));
  EXPECT_EQ(cable.framesReceived()[0].data, filled(255));
}

TEST_F(CableLink, FailedOpensSayWhy) {
  enumerator->setFailOpen(true);
  EXPECT_FALSE(adapter.open(cable.portName()));
  EXPECT_EQ(adapter.lastError(), "Failed to open " + cable.portName());
  EXPECT_FALSE(adapter.isOpen());
  enumerator->setFailOpen(false);

  // Only a non-empty reason is required here; its wording is not checked.
  EXPECT_FALSE(adapter.open("/dev/no-such-cable"));
  EXPECT_FALSE(adapter.lastError().value_or("").isEmpty());
  EXPECT_FALSE(adapter.isOpen());

  // A second open closes the first port.
  ASSERT_TRUE(adapter.open(cable.portName()));
  // Opening the same port again while it is open must also succeed.
  ASSERT_TRUE(adapter.open(cable.portName()));
  EXPECT_TRUE(adapter.isOpen());
}

TEST_F(CableLink, PulledCableIsReportedOnceAndNotSpunOn) {
  ASSERT_TRUE(adapter.open(cable.portName()));
  QSignalSpy errors(&adapter, &IsoTpAdapter::lastErrorChanged);
  // Cutting the terminal must bring exactly one error signal.
  cable.hangUp();
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  const QString reported = adapter.lastError().value_or("");
  EXPECT_FALSE(reported.isEmpty());
  // The reader stopped: no further wake-ups, no further reports.
  QTest::qWait(200);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(adapter.portName(), cable.portName());  // held until closed
  adapter.close();
  EXPECT_FALSE(adapter.isOpen());
}

// When the enumerator throws while listing, availablePorts returns an empty list instead of
// passing the exception on.
TEST(IsoTpAdapterPorts, ListingFailureGivesNoPorts) {
  class Failing : public SerialPortEnumerator {
    std::vector<SerialPortInfo> list() override { throw std::runtime_error("no list"); }
    std::shared_ptr<SerialPort> makePort(const QString&) override { return nullptr; }
  } failing;
  EXPECT_TRUE(IsoTpAdapter::availablePorts(failing).isEmpty());
}

}  // namespace
}  // namespace oskro
