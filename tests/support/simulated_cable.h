#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace oskro::test {

class SimulatedTransmissionModule;

// The direct diagnostic cable on the master side of a pseudo-terminal: it reads the frames the
// application writes (either form, checksum checked), hands each message to the module and
// frames the module's answers back to the application (target 0xF1, the module's address as
// source). It can send frames of its own, with a wrong checksum if asked, and be unplugged.
class SimulatedCable : public QObject {
  Q_OBJECT

 public:
  struct Frame {
    std::uint8_t format = 0;
    int target = 0;
    int source = 0;
    QByteArray data;
    bool checksumOk = true;
  };

  explicit SimulatedCable(SimulatedTransmissionModule* module = nullptr, QObject* parent = nullptr);
  ~SimulatedCable() override;

  QString portName() const { return portName_; }
  void setModule(SimulatedTransmissionModule* module);

  // A frame as the cable writes it: the short form up to 63 bytes (unless `longForm`), the long
  // form above; `topBits` go into the two top bits of the format byte.
  static QByteArray frame(int target, int source, const QByteArray& data, bool longForm = false,
                          std::uint8_t topBits = 0x80);
  // Frames the cable writes from now on use the long form for every message.
  void setLongForm(bool longForm) { longForm_ = longForm; }
  void setTopBits(std::uint8_t bits) { topBits_ = bits; }

  void sendFrame(int target, int source, const QByteArray& data);
  // The frame with its checksum off by one.
  void sendCorruptFrame(int target, int source, const QByteArray& data);
  void sendRaw(const QByteArray& bytes);
  // The cable is pulled out: the line hangs up.
  void hangUp();
  bool isHungUp() const { return masterFd_ < 0; }

  const std::vector<Frame>& framesReceived() const { return frames_; }
  const QByteArray& receivedBytes() const { return received_; }
  // A descriptor on the application side, for reading its line settings with tcgetattr.
  int slaveDescriptor() const { return slaveFd_; }

 signals:
  void frameReceived(const Frame& frame);

 private:
  void onReadable();
  void onWritable();
  void writeOut(const QByteArray& bytes);

  QPointer<SimulatedTransmissionModule> module_;
  QMetaObject::Connection unasked_;
  int masterFd_ = -1;
  int slaveFd_ = -1;
  QString portName_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  QByteArray incoming_;
  QByteArray outgoing_;
  QByteArray received_;
  std::vector<Frame> frames_;
  bool longForm_ = false;
  std::uint8_t topBits_ = 0x80;
};

}  // namespace oskro::test
