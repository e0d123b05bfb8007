/*
 * Simulates a diagnostic cable on a pseudo-terminal's master end. Incoming bytes are buffered, cut
 * into frames by their format byte, checked against an 8-bit sum, recorded and signalled. Frames
 * with a good checksum go to the attached module, and its answers and unasked messages are framed
 * back with target 0xF1. Outgoing bytes queue in outgoing_, drained by a write notifier that is
 * enabled only while bytes remain. hangUp closes both ends so the application sees the line drop.
 */
#include "support/simulated_cable.h"

#include <QSocketNotifier>
#include <unistd.h>

#include "support/pseudo_terminal.h"
#include "support/simulated_transmission_module.h"

namespace oskro::test {

namespace {

// The sum of all bytes modulo 256. Example: 0x80, 0x12, 0xF1 add up to 0x183, which gives 0x83.
std::uint8_t sum(const QByteArray& bytes) {
  unsigned s = 0;
  for (char c : bytes) s += static_cast<std::uint8_t>(c);
  return std::uint8_t(s & 0xFF);
}

}  // namespace

SimulatedCable::SimulatedCable(SimulatedTransmissionModule* module, QObject* parent) : QObject(parent) {
  const PseudoTerminal line = openPseudoTerminal();  // see SimulatedUnit
  masterFd_ = line.master;
  slaveFd_ = line.held;
  portName_ = line.name;
  readNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Read);
  connect(readNotifier_.get(), &QSocketNotifier::activated, this, &SimulatedCable::onReadable);
  writeNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Write);
  // The write notifier starts disabled and is enabled only while outgoing_ holds bytes the line
  // has not taken.
  writeNotifier_->setEnabled(false);
  connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &SimulatedCable::onWritable);
  setModule(module);
}

SimulatedCable::~SimulatedCable() {
  hangUp();
  if (slaveFd_ >= 0) ::close(slaveFd_);
}

void SimulatedCable::setModule(SimulatedTransmissionModule* module) {
  // Drops the previous module's unasked connection, so only the new module's unprompted messages
  // are sent; with no connection made yet this does nothing.
  disconnect(unasked_);
  module_ = module;
  if (module)
    unasked_ = connect(module, &SimulatedTransmissionModule::unasked, this,
                       [this](const QByteArray& message) { sendFrame(0xF1, 0x18, message); });
}

QByteArray SimulatedCable::frame(int target, int source, const QByteArray& data, bool longForm, std::uint8_t topBits) {
  QByteArray f;
  const auto n = data.size();
  // Empty data and data over 63 bytes take the long form, because six length bits cannot hold 64
  // and a zero there marks the long form. Example: 2 bytes with topBits 0x80 give format 0x82; in
  // the long form the format is 0x80 and a fourth byte holds 0x02.
  if (longForm || n > 63 || n == 0) {
    f.append(char(topBits & 0xC0));
    f.append(char(target));
    f.append(char(source));
    f.append(char(n & 0xFF));
  } else {
    f.append(char((topBits & 0xC0) | n));
    f.append(char(target));
    f.append(char(source));
  }
  f.append(data);
  // The checksum covers the header and the data.
  f.append(char(sum(f)));
  return f;
}

void SimulatedCable::sendFrame(int target, int source, const QByteArray& data) {
  writeOut(frame(target, source, data, longForm_, topBits_));
}

void SimulatedCable::sendCorruptFrame(int target, int source, const QByteArray& data) {
  QByteArray f = frame(target, source, data, longForm_, topBits_);
  // Adding one wraps 0xFF to 0x00, so the checksum is wrong whatever its value.
  f[f.size() - 1] = char(f[f.size() - 1] + 1);
  writeOut(f);
}

void SimulatedCable::sendRaw(const QByteArray& bytes) { writeOut(bytes); }

void SimulatedCable::hangUp() {
  if (masterFd_ < 0) return;
  // The notifiers are removed before the close so that none watches a closed descriptor.
  readNotifier_.reset();
  writeNotifier_.reset();
  ::close(masterFd_);
  masterFd_ = -1;
  // Without the held application-side descriptor the application's reads see the hang-up.
  if (slaveFd_ >= 0) ::close(slaveFd_);
  slaveFd_ = -1;
}

void SimulatedCable::onReadable() {
  // A slot on frameReceived may delete the cable; the guard lets the loop stop at once when it
  // does.
  QPointer<SimulatedCable> self(this);
  char buffer[1024];
  // Reads until the non-blocking master has nothing more to give or reports an error.
  while (masterFd_ >= 0) {
    const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    received_.append(buffer, qsizetype(n));
    incoming_.append(buffer, qsizetype(n));
  }
  // Frames the way the cable reads them: low six bits of the format byte, length byte otherwise.
  while (incoming_.size() >= 4) {
    const auto b0 = static_cast<std::uint8_t>(incoming_[0]);
    // Short form: the six low bits plus a 3-byte header and 1 checksum byte, so format 0x82 gives
    // 6 bytes. Long form (low bits 0): the fourth byte plus 5, which is why 4 bytes must be
    // present before the length is known.
    const qsizetype length = (b0 & 0x3F) ? (b0 & 0x3F) + 4 : static_cast<std::uint8_t>(incoming_[3]) + 5;
    if (incoming_.size() < length) break;
    const QByteArray raw = incoming_.left(length);
    incoming_.remove(0, length);
    Frame f;
    f.format = b0;
    f.target = static_cast<std::uint8_t>(raw[1]);
    f.source = static_cast<std::uint8_t>(raw[2]);
    f.data = (b0 & 0x3F) ? raw.mid(3, b0 & 0x3F) : raw.mid(4, static_cast<std::uint8_t>(raw[3]));
    // chopped(1) is the whole frame except its checksum byte.
    f.checksumOk = sum(raw.chopped(1)) == static_cast<std::uint8_t>(raw[length - 1]);
    frames_.push_back(f);
    emit frameReceived(f);
    if (!self) return;
    // Frames with a bad checksum are recorded and signalled but never passed to the module.
    if (f.checksumOk && module_) {
      const int moduleAddress = f.target;
      // The answer may come later. The captured guard drops a reply that arrives after the cable
      // is deleted, and the module's address becomes the reply's source.
      module_->request(f.data, [self, moduleAddress](const QByteArray& answer) {
        if (self) self->sendFrame(0xF1, moduleAddress, answer);
      });
    }
  }
}

void SimulatedCable::writeOut(const QByteArray& bytes) {
  if (masterFd_ < 0) return;
  outgoing_.append(bytes);
  // Writes at once; whatever the line does not take waits for the write notifier.
  onWritable();
}

void SimulatedCable::onWritable() {
  const bool more = writePending(masterFd_, outgoing_);
  if (writeNotifier_) writeNotifier_->setEnabled(more);
}

}  // namespace oskro::test
