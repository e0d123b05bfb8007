// Feeds arbitrary text to the layout JSON reader. Every input must either be rejected
// with a failure that says what is wrong, or give a layout whose active tabs are in
// range and whose JSON reads back to the same text.
#include "docking/model/dock_persistence.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

using namespace oskro;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkActiveTabs(const DockLayout& layout) {
  layout.visitContainers([](const ContainerNodePtr& c) {
    check(c->panelIds.isEmpty() ? c->activeIndex == 0
                                : c->activeIndex >= 0 && c->activeIndex < c->panelIds.size());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto registry = std::make_shared<DockPanelRegistry>();
  registry->registerPanel(DockPanelSpec{"p1", "P1", {}, DockSide::center, {}});
  registry->registerPanel(DockPanelSpec{"g1", "G1", {}, DockSide::center, QStringLiteral("g")});
  // Ids starting with "x" fail like an unknown page; "r" ids resolve; others become
  // placeholders.
  const DockPanelResolver resolver = [](const QString& id) -> std::optional<DockPanelSpec> {
    if (id.startsWith('x')) throw std::invalid_argument("Unknown panel id: " + id.toStdString());
    if (id.startsWith('r')) return DockPanelSpec{id, id, {}, DockSide::right, {}};
    return std::nullopt;
  };

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    DockLayout layout = DockPersistence::importFromJsonString(text, registry, resolver);
    checkActiveTabs(layout);
    const QString once = layout.exportPerspectiveJson();
    const DockLayout again = DockPersistence::importFromJsonString(once, registry, resolver);
    check(again.exportPerspectiveJson() == once);

    // The operations must cope with whatever tree was read.
    layout.addPanel("p1", DockSide::center, {.zone = DropZone::center});
    layout.addPanel("g1", DockSide::center);
    layout.autoHide("p1");
    layout.unhideToSide("p1", DockSide::bottom);
    layout.addPanel("g1", DockSide::left, {.edgeFraction = 0.3, .zone = DropZone::left});
    checkActiveTabs(layout);
    check(!layout.exportPerspectiveJson().isEmpty());
  } catch (const DockLayoutJsonError& e) {
    check(*e.what() != '\0');
  } catch (const std::invalid_argument& e) {
    check(*e.what() != '\0');
  }
  return 0;
}
