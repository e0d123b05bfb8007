#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <map>
#include <memory>

#include "docking/model/dock_layout.h"
#include "docking/model/dock_panel_registry.h"

namespace oskro::docktest {

// The pointer over a real top-level window: every event goes through the window, so grabs,
// hover and double clicks behave as on screen. Positions are in the window's coordinates.
struct Pointer {
  QWidget* window;
  QWindow* handle() const { return window->windowHandle(); }
  void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(handle(), b, {}, p); }
  void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(handle(), b, {}, p); }
  void move(QPoint p) { QTest::mouseMove(handle(), p); }
  void click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    press(p, b);
    release(p, b);
  }
  void doubleClick(QPoint p) { QTest::mouseDClick(handle(), Qt::LeftButton, {}, p); }
  // Press, move in steps to the end, release.
  void drag(QPoint from, QPoint to, int steps = 6) {
    press(from);
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * i / steps);
    release(to);
  }
};

// The centre of a widget in its window's coordinates.
inline QPoint centreOf(const QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }
inline QPoint windowPoint(const QWidget* w, QPoint local) { return w->mapTo(w->window(), local); }

// Registers panels whose views are labels and counts the builder's calls per id.
struct CountingPanels {
  std::shared_ptr<DockPanelRegistry> registry = std::make_shared<DockPanelRegistry>();
  std::shared_ptr<std::map<QString, int>> builds = std::make_shared<std::map<QString, int>>();

  void add(const QString& id, const QString& title, DockSide side = DockSide::center) {
    auto counts = builds;
    registry->registerPanel({id, title,
                             [counts, id, title](QWidget* parent) -> QWidget* {
                               ++(*counts)[id];
                               auto* label = new QLabel(title + QStringLiteral(" content"), parent);
                               label->setObjectName(QStringLiteral("panel_") + id);
                               label->setAlignment(Qt::AlignCenter);
                               return label;
                             },
                             side, std::nullopt});
  }
  int total() const {
    int sum = 0;
    for (const auto& [id, n] : *builds) sum += n;
    return sum;
  }
};

}  // namespace oskro::docktest
