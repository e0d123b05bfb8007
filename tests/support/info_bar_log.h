#pragma once

#include <QChildEvent>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include "components/controls/info_bar.h"

namespace oskro::test {

// Every info bar shown over a window, in order (bars close themselves soon after).
// A bar is marked on itself once logged: a closed bar's address may be reused by the next one.
class InfoBarLog : public QObject {
 public:
  explicit InfoBarLog(QWidget* window) { window->installEventFilter(this); }
  QStringList messages;
  bool has(const QString& m) const { return messages.contains(m); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ChildPolished) return false;
    auto* bar = qobject_cast<InfoBar*>(static_cast<QChildEvent*>(event)->child());
    if (bar && !bar->property(kLogged).toBool()) {
      bar->setProperty(kLogged, true);
      messages << bar->message();
    }
    return false;
  }

 private:
  static constexpr const char* kLogged = "infoBarLogged";
};

}  // namespace oskro::test
