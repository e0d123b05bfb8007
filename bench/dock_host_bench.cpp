// One drag update of the docking area: a tab dragged across a 1280 x 800 host with three
// auto-hide strips, alternating between two containers so every step classifies a new
// target, updates the drag state, lays out and repaints (offscreen). For 4, 16 and 48
// panels; plus one step of a split handle. Reports the time per update and the builder
// calls made during the drags (there should be none).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

#include "components/icons/icons.h"
#include "docking/model/dock_layout.h"
#include "docking/view/dock_host_view.h"
#include "docking/view/dock_overlays.h"
#include "docking/view/split_view.h"
#include "docking/view/tabs_container.h"

using namespace oskro;

namespace {

// Creates the QApplication once, on the first call, with the offscreen platform set before
// construction so no window needs a display. The argc and argv live in statics because
// QApplication must keep them valid for its whole life. The icon font is loaded once, after the
// application exists.
QApplication& app() {
  static int argc = 1;
  static char name[] = "dock_host_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    loadIconFont();
    return a;
  }();
  return *instance;
}

// Builds a dock layout for a given panel count, registers every panel with a builder that counts
// its calls, and shows it in a 1280 x 800 window whose host view is a Qt child of that window.
struct Scene {
  std::shared_ptr<DockPanelRegistry> registry = std::make_shared<DockPanelRegistry>();
  std::shared_ptr<DockLayout> layout;
  std::unique_ptr<QWidget> window;
  DockHostView* host = nullptr;
  std::shared_ptr<int> builds = std::make_shared<int>(0);

  explicit Scene(int panels) {
    app();
    // Each builder captures its own copy of the shared counter rather than the Scene, so the count
    // it bumps does not depend on where the Scene lives.
    auto counter = builds;
    auto add = [&](const QString& id) {
      registry->registerPanel({id, "Panel " + id,
                               [counter, id](QWidget* parent) -> QWidget* {
                                 ++*counter;
                                 return new QLabel("Content of " + id, parent);
                               },
                               DockSide::center, std::nullopt});
    };
    // One container per four panels, with at least two: 4 panels give 2, 16 give 4, 48 give 12.
    const int containers = std::max(2, panels / 4);
    std::vector<DockNodePtr> nodes;
    for (int c = 0; c < containers; ++c) {
      QStringList ids;
      // Panels are dealt round-robin. With 16 panels in 4 containers, container 1 holds panels 1,
      // 5, 9 and 13.
      for (int i = c; i < panels; i += containers) {
        ids << QString::number(i);
        add(QString::number(i));
      }
      nodes.push_back(ContainerNode::make(ids, DockSide::center));
    }
    // Pair neighbours into splits until one root is left, alternating the axis.
    bool horizontal = true;
    while (nodes.size() > 1) {
      std::vector<DockNodePtr> next;
      for (std::size_t i = 0; i + 1 < nodes.size(); i += 2) {
        next.push_back(SplitNode::make(horizontal ? SplitAxis::horizontal : SplitAxis::vertical, 0.5, nodes[i],
                                       nodes[i + 1]));
      }
      // An odd node out is carried up unpaired. For 12 containers the rounds leave 6, 3, then 2
      // (one split plus the carried node), then 1.
      if (nodes.size() % 2) next.push_back(nodes.back());
      nodes = std::move(next);
      horizontal = !horizontal;
    }
    layout = std::make_shared<DockLayout>(registry, nodes.front());
    // The three strips are registered as panels like the others and listed under their auto-hide
    // side, outside the split tree.
    for (auto [id, side] : {std::pair{"strip-left", AutoSide::left}, std::pair{"strip-right", AutoSide::right},
                            std::pair{"strip-bottom", AutoSide::bottom}}) {
      add(id);
      layout->autoHidden[side].append(id);
    }
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    host = new DockHostView(layout, window.get());
    host->setGeometry(window->rect());
    window->show();
    // Lets the first show and layout finish before any benchmark step runs.
    QCoreApplication::processEvents();
  }

  // Maps a window position into the target's local one and delivers the event synchronously. Moves
  // report no triggering button, while press and release report the left one. `buttons` is the
  // held state.
  void send(QWidget* target, QEvent::Type type, QPoint windowPos, Qt::MouseButtons buttons) {
    const QPointF local = target->mapFrom(window.get(), QPointF(windowPos));
    QMouseEvent e(type, local, QPointF(windowPos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
};

QPoint centreOf(QWidget* w, QWidget* window) { return w->mapTo(window, w->rect().center()); }

void BM_DockHost_DragUpdate(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  std::vector<ContainerNodePtr> containers;
  scene.layout->visitContainers([&](const ContainerNodePtr& c) { containers.push_back(c); });
  auto* sourceFrame = scene.host->frameFor(containers.front());
  DockTabButton* tab = sourceFrame->tabs()->strip()->tabs().front();
  const QPoint press = centreOf(tab, scene.window.get());
  scene.send(tab, QEvent::MouseButtonPress, press, Qt::LeftButton);
  scene.send(tab, QEvent::MouseMove, press + QPoint(20, 20), Qt::LeftButton);  // the drag starts
  // Midpoints of the middle and last containers; alternating between them makes each step land on
  // a different target than the one before.
  const QPoint a = centreOf(scene.host->frameFor(containers[containers.size() / 2]), scene.window.get());
  const QPoint b = centreOf(scene.host->frameFor(containers.back()), scene.window.get());
  QCoreApplication::processEvents();
  // Taken after setup, so the counter reports only builder calls made during the timed moves.
  const int buildsBefore = *scene.builds;
  bool flip = false;
  for (auto _ : state) {
    scene.send(tab, QEvent::MouseMove, flip ? a : b, Qt::LeftButton);
    // repaint() paints at once rather than scheduling it, so the paint cost falls inside the timed
    // step.
    scene.window->repaint();
    flip = !flip;
  }
  state.counters["builder calls"] = *scene.builds - buildsBefore;
  state.counters["panels"] = static_cast<double>(state.range(0));
  scene.send(tab, QEvent::MouseButtonRelease, press, Qt::NoButton);
}
BENCHMARK(BM_DockHost_DragUpdate)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_DockHost_SplitHandleStep(benchmark::State& state) {
  Scene scene(16);
  auto* split = scene.host->splitViewFor(asSplit(scene.layout->root));
  QWidget* handle = split->handle();
  const QPoint start = centreOf(handle, scene.window.get());
  scene.send(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    // Alternates between the press point and one pixel to the right, so every step moves the
    // handle by one pixel.
    scene.send(handle, QEvent::MouseMove, start + QPoint(step % 2 ? 0 : 1, 0), Qt::LeftButton);
    scene.window->repaint();
    ++step;
  }
  scene.send(handle, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_DockHost_SplitHandleStep)->Unit(benchmark::kMillisecond);

}  // namespace
