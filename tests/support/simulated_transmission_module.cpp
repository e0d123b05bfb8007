/*
 * Simulates a UDS transmission module. answerFor maps each known request to a byte answer built
 * from the public content fields, and request wraps that answer in any configured misbehaviour
 * before handing it to deliver. deliver sends every answer through a single-shot timer whose delay
 * grows with the answer's length, so replies always arrive asynchronously. Negative and pending
 * rules are looked up by service byte, and service 0 applies to any service that has no entry of
 * its own.
 */
#include "support/simulated_transmission_module.h"

#include <QPointer>
#include <QTimer>

#include "core/base/timing.h"

namespace oskro::test {

namespace {

// Writes the low `bytes` bytes of value, most significant first: 0x420001 with 3 gives 42 00 01.
void appendBe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

SimulatedTransmissionModule::SimulatedTransmissionModule(QObject* parent) : QObject(parent) {
  identification = {
      {1, 0x00001a2b, 1, 2, 3},     // HWEL
      {6, 0x00002c3d, 4, 5, 6},     // BTLD
      {8, 0x00003e4f, 7, 8, 9},     // SWFL
      {3, 0x0000ffff, 9, 9, 9},     // another class: not shown
      {8, 0x00005a6b, 10, 11, 12},  // SWFL
      {8, 0x00007c8d, 13, 14, 15},  // a third SWFL: not shown
      {5, 0x00009eaf, 16, 17, 18},  // CAFD
  };
  dtcs = {{0x420001, 0x09}, {0xcf0403, 0x08}, {0x421999, 0x01}};  // the last one is in no table
  dtcTrailing = QByteArray::fromHex("abcd");
}

void SimulatedTransmissionModule::clearMisbehaviour() {
  negative_.clear();
  pending_.clear();
  silent_ = false;
  twice_ = false;
}

std::chrono::milliseconds SimulatedTransmissionModule::delayFor(qsizetype bytes, std::chrono::milliseconds base,
                                                                 std::chrono::microseconds perByte) {
  // The per-byte part is truncated to whole milliseconds: 20 bytes at 500 µs add 10 ms to a 10 ms
  // base, giving 20 ms, while 3 bytes add only 1 ms.
  return base + std::chrono::duration_cast<std::chrono::milliseconds>(perByte * bytes);
}

QByteArray SimulatedTransmissionModule::answerFor(const QByteArray& m) {
  const QByteArray hex = m.toHex();
  const auto service = m.isEmpty() ? std::uint8_t(0) : static_cast<std::uint8_t>(m[0]);
  QByteArray a;
  // A positive answer echoes the request with its service byte plus 0x40, so 0x22 becomes 0x62.
  if (hex == "22f101") {
    a = QByteArray::fromHex("62f101");
    a.append(QByteArray(17, '\x00'));  // header of the list: entries start at byte 20
    for (const auto& e : identification) {
      a.append(char(e.processClass));
      appendBe(a, e.identifier, 4);
      a.append(char(e.main));
      a.append(char(e.sub));
      a.append(char(e.patch));
    }
  } else if (hex == "22f190") {
    a = QByteArray::fromHex("62f190") + vin;
  } else if (hex == "22c000") {
    a = QByteArray::fromHex("62c000");
    a.append(char(immobiliserLocked ? 0x80 : 0x7F));
  } else if (hex == "19020c") {
    a = QByteArray::fromHex("5902ff");
    for (const auto& d : dtcs) {
      appendBe(a, d.code, 3);
      a.append(char(d.status));
    }
    a.append(dtcTrailing);
  } else if (hex == "14ffffff") {
    dtcs.clear();
    dtcTrailing.clear();
    a = QByteArray::fromHex("54");
  } else if (hex == "22da40") {
    a = QByteArray::fromHex("62da40");
    // Signed ratios go out as 16-bit two's complement; 3150 is sent as 0C 4E.
    appendBe(a, std::uint16_t(ratioA), 2);
    appendBe(a, std::uint16_t(ratioB), 2);
    appendBe(a, ratioAdapted ? 1 : 0, 2);
  } else if (hex == "2eda1500") {
    ratioAdapted = false;
    a = QByteArray::fromHex("6eda15");
  } else if (!m.isEmpty() && (service == 0x22 || service == 0x2E)) {
    a = QByteArray::fromHex("7f") + char(service) + char(0x31);  // identifier out of range
  } else if (hex == "3e00") {
    a = QByteArray::fromHex("7e00");
  } else {
    a = QByteArray::fromHex("7f") + char(service) + char(0x11);  // service not supported
  }
  return a;
}

void SimulatedTransmissionModule::deliver(const QByteArray& answer, const Reply& reply,
                                          std::chrono::milliseconds extra) {
  const auto delay = delayFor(answer.size(), baseDelay, perByteDelay) + extra;
  QPointer<SimulatedTransmissionModule> self(this);
  QTimer::singleShot(timing::scaled(delay), this, [self, answer, reply] {
    if (!self) return;
    ++self->answersSent_;
    emit self->answered(answer);
    reply(answer);
  });
}

void SimulatedTransmissionModule::request(const QByteArray& message, Reply reply) {
  requests_.push_back(message);
  emit requestReceived(message);
  // The request has already been recorded and signalled, so a silent module still shows what it
  // received.
  if (silent_) return;
  const auto service = message.isEmpty() ? std::uint8_t(0) : static_cast<std::uint8_t>(message[0]);
  auto misbehaves = [service](const auto& table) {
    return table.count(service) ? table.find(service) : table.find(0);
  };
  // A negative rule answers without calling answerFor, so a state-changing request such as the
  // fault clear then changes nothing.
  if (auto it = misbehaves(negative_); it != negative_.end()) {
    deliver(QByteArray::fromHex("7f") + char(service) + char(it->second), reply);
    return;
  }
  QByteArray answer = answerFor(message);
  std::chrono::milliseconds extra{0};
  // An entry that is found but set to false gives no pending answer. The 0x78 response-pending
  // answer goes out on its own length-based delay, and the real answer is pushed 100 ms (before
  // scaling) later.
  if (auto it = misbehaves(pending_); it != pending_.end() && it->second) {
    deliver(QByteArray::fromHex("7f") + char(service) + char(0x78), reply);
    extra = std::chrono::milliseconds(100);  // the real answer comes well after
  }
  deliver(answer, reply, extra);
  // The duplicate is scheduled 5 ms after the first copy.
  if (twice_) deliver(answer, reply, extra + std::chrono::milliseconds(5));
}

}  // namespace oskro::test
