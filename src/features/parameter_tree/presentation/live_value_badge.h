#pragma once

#include <QWidget>

namespace oskro {

class LivePacketFeed;

// The live value of a device row: the channel's value from the latest packet, in the
// accent colour on an accent-tinted box, or "--" in neutral colours while the packet
// lacks the channel (or there is none). Repaints only when its own text changes.
class LiveValueBadge : public QWidget {
  Q_OBJECT
 public:
  explicit LiveValueBadge(qint64 channelId, LivePacketFeed* feed = nullptr, QWidget* parent = nullptr);

  qint64 channelId() const { return channelId_; }
  QString text() const { return text_; }
  bool hasValue() const { return hasValue_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void update(bool force);

  qint64 channelId_;
  LivePacketFeed* feed_;
  QString text_;
  bool hasValue_ = false;
};

}  // namespace oskro
