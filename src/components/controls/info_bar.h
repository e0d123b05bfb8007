#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <vector>

class QLabel;
class QTimer;
class QToolButton;

namespace oskro {

enum class InfoBarSeverity { info, success, warning, error };

// A transient message over the top of a window: a coloured mark for the severity, the text and
// a close button. It closes itself after kShownFor (scaled by the timing source) or when the
// close button is pressed, whichever comes first. Bars shown while others are up stack below
// them.
class InfoBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kShownFor{3000};

  // Shows a bar over `host` (its top-level window when it has one).
  static InfoBar* showOn(QWidget* host, const QString& message, InfoBarSeverity severity);
  // The bars up over this window now, oldest first.
  static std::vector<InfoBar*> shownOn(QWidget* host);

  QString message() const { return message_; }
  InfoBarSeverity severity() const { return severity_; }
  QToolButton* closeButton() const { return closeButton_; }
  // Closes the bar; a second call does nothing.
  void dismiss();

 signals:
  void dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  InfoBar(QWidget* host, const QString& message, InfoBarSeverity severity);
  static void arrange(QWidget* host);

  QString message_;
  InfoBarSeverity severity_;
  QLabel* text_;
  QToolButton* closeButton_;
  QTimer* timer_;
  bool dismissed_ = false;
};

QString toString(InfoBarSeverity severity);

}  // namespace oskro
