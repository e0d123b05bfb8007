#pragma once

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace oskro::test {

// The transmission module behind the UDS page, reached through a gateway: the simulated unit's
// ISO-TP relay or the simulated diagnostic cable. Gateways hand it whole requests and give it a
// way to answer; it answers later, a long answer later than a short one by its length. It knows
// the page's requests and can be told to misbehave.
class SimulatedTransmissionModule : public QObject {
  Q_OBJECT

 public:
  using Reply = std::function<void(const QByteArray&)>;

  struct Dtc {
    std::uint32_t code = 0;  // three bytes
    std::uint8_t status = 0x09;
  };
  // One identification entry: process class, four identifier bytes, main, sub and patch version.
  struct IdEntry {
    std::uint8_t processClass = 0;
    std::uint32_t identifier = 0;
    std::uint8_t main = 0, sub = 0, patch = 0;
  };

  explicit SimulatedTransmissionModule(QObject* parent = nullptr);

  // Content.
  std::vector<IdEntry> identification;
  QByteArray vin = "WZO5A8C00TS123456";
  bool immobiliserLocked = true;
  std::vector<Dtc> dtcs;
  QByteArray dtcTrailing;  // bytes after the records (a short trailing part)
  std::int16_t ratioA = 3150, ratioB = 3150;
  bool ratioAdapted = true;

  // Timing of answers (scaled by the timing source): base plus per byte of the answer.
  std::chrono::milliseconds baseDelay{10};
  std::chrono::microseconds perByteDelay{500};

  // Misbehaviour, by the request's service byte (0: every service).
  void answerNegatively(std::uint8_t service, std::uint8_t code = 0x22) { negative_[service] = code; }
  void answerPendingFirst(std::uint8_t service) { pending_[service] = true; }
  void setSilent(bool silent) { silent_ = silent; }
  void setAnswerTwice(bool twice) { twice_ = twice; }
  void clearMisbehaviour();
  // An answer nobody asked for, through every gateway that listens.
  void sendUnasked(const QByteArray& message) { emit unasked(message); }

  // A gateway's request.
  void request(const QByteArray& message, Reply reply);
  // The answer the module gives to this request when it behaves.
  QByteArray answerFor(const QByteArray& message);

  const std::vector<QByteArray>& requests() const { return requests_; }
  int answersSent() const { return answersSent_; }
  static std::chrono::milliseconds delayFor(qsizetype bytes, std::chrono::milliseconds base,
                                            std::chrono::microseconds perByte);

 signals:
  void requestReceived(const QByteArray& message);
  void answered(const QByteArray& message);
  void unasked(const QByteArray& message);

 private:
  void deliver(const QByteArray& answer, const Reply& reply, std::chrono::milliseconds extra = {});

  std::map<std::uint8_t, std::uint8_t> negative_;
  std::map<std::uint8_t, bool> pending_;
  bool silent_ = false;
  bool twice_ = false;
  std::vector<QByteArray> requests_;
  int answersSent_ = 0;
};

}  // namespace oskro::test
