/*
 * Drives DockLayout through a table of operation rows and a set of direct tests, checking the tree
 * text, the auto-hide strips with their extents, and the panel registry. Each table row builds a
 * layout over the shared test registry, either from a start tree or from the empty layout. It runs
 * its steps, then compares the root's treeText and, when given, hiddenText. The tree text writes
 * each split with its first child's fraction, and each container with its side, panel ids, active
 * index and group. The direct tests cover failures on unregistered ids, zone-to-side mapping,
 * default extents, depth-first search, tab clamping and registry order.
 */
#include "docking/model/dock_layout.h"
#include "docking/model/dock_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace oskro;
using namespace oskro::docktest;

namespace {

// One row: a start tree (none: an empty layout), the steps, the tree and, when
// given, the strips and extents that must result.
struct OperationCase {
  // Printed by PrintTo and used as the generated test name, so it must be unique and valid as a
  // gtest name.
  const char* name;
  // Null means the row begins from DockLayout::empty; otherwise the returned tree becomes the
  // root.
  std::function<DockNodePtr()> start;
  // Runs on the built layout; rows may assert inside it, as the remove rows do on removePanel's
  // result.
  std::function<void(DockLayout&)> steps;
  // Compared exactly, so ratios must match as treeText prints them, e.g. 0.6667 for two thirds.
  const char* tree;
  // Lists the left, right and bottom strips, then every stored extent; null skips the check
  // entirely.
  const char* hidden = nullptr;
};

// Lets gtest name a failing row instead of dumping the struct's bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class DockLayoutOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(DockLayoutOperations, GivesTheExpectedLayout) {
  const OperationCase& c = GetParam();
  auto registry = testRegistry();
  // Both ways use the same registry, so ids in start trees and in steps resolve alike.
  DockLayout layout = c.start ? DockLayout(registry, c.start()) : DockLayout::empty(registry);
  c.steps(layout);
  EXPECT_EQ(treeText(layout.root), QString::fromUtf8(c.tree));
  if (c.hidden) {
    EXPECT_EQ(hiddenText(layout), QString::fromUtf8(c.hidden));
  }
}

const auto kCenter = DockSide::center;
const auto kLeft = DockSide::left;
const auto kRight = DockSide::right;
const auto kBottom = DockSide::bottom;

DockNodePtr lonePanel() { return C(kCenter, {"p1"}); }

// Each expected tree is the whole layout after all steps, so a leftover or missing container fails
// the row.
const OperationCase kOperationCases[] = {
    // Centre panels without a group.
    {"FirstCentrePanelFillsTheEmptyContainer", nullptr,
     [](DockLayout& l) { l.addPanel("p1", kCenter); }, "C(center:p1@0)"},
    {"SecondCentrePanelSplitsToTheRight", nullptr,
     [](DockLayout& l) {
       l.addPanel("p1", kCenter);
       // Without a zone the second panel does not become a tab: it splits the lone container at
       // 0.5, new panel on the right.
       l.addPanel("p2", kCenter);
     },
     "H(0.5,C(center:p1@0),C(center:p2@0))"},
    {"ThirdCentrePanelSharesTheChainEqually", nullptr,
     [](DockLayout& l) {
       l.addPanel("p1", kCenter);
       l.addPanel("p2", kCenter);
       // p3 goes beside p1 in the first half and the outer ratio becomes 2/3, so each panel gets
       // 1/3 (0.6667 × 0.5 = 0.3333).
       l.addPanel("p3", kCenter);
     },
     "H(0.6667,H(0.5,C(center:p1@0),C(center:p3@0)),C(center:p2@0))"},
    {"CentreZoneOnAFilledContainerAddsATab", lonePanel,
     [](DockLayout& l) { l.addPanel("p2", kCenter, {.zone = DropZone::center}); },
     "C(center:p1,p2@1)"},
    {"TabbarZoneOnAFilledContainerAddsATab", lonePanel,
     [](DockLayout& l) { l.addPanel("p2", kCenter, {.zone = DropZone::tabbar}); },
     "C(center:p1,p2@1)"},
    {"NoneZoneOnAFilledContainerAddsATab", lonePanel,
     [](DockLayout& l) { l.addPanel("p2", kCenter, {.zone = DropZone::none}); },
     "C(center:p1,p2@1)"},
    {"CentrePanelIntoAnEmptyGroupedContainerClearsTheGroup",
     [] { return C(kCenter, {}, 0, "maps"); }, [](DockLayout& l) { l.addPanel("p1", kCenter); },
     "C(center:p1@0)"},

    // Edges.
    {"LeftEdgeAtHalf", lonePanel,
     [](DockLayout& l) { l.addPanel("l", kLeft, {.edgeFraction = 0.5, .zone = DropZone::left}); },
     "H(0.5,C(left:l@0),C(center:p1@0))"},
    {"RightEdgeAfterLeftKeepsTheInnerSplit", lonePanel,
     [](DockLayout& l) {
       l.addPanel("l", kLeft, {.edgeFraction = 0.5, .zone = DropZone::left});
       // The right edge wraps the whole earlier split: 0.4 for r leaves the outer ratio at 0.6,
       // and the inner 0.5 between l and p1 stays.
       l.addPanel("r", kRight, {.edgeFraction = 0.4, .zone = DropZone::right});
     },
     "H(0.6,H(0.5,C(left:l@0),C(center:p1@0)),C(right:r@0))"},
    {"BottomEdgeTakesItsFraction", lonePanel,
     [](DockLayout& l) { l.addPanel("b", kBottom, {.edgeFraction = 0.3, .zone = DropZone::bottom}); },
     "V(0.7,C(center:p1@0),C(bottom:b@0))"},
    {"TopZoneDocksAtTheBottomEdge", lonePanel,
     [](DockLayout& l) { l.addPanel("p2", kCenter, {.edgeFraction = 0.3, .zone = DropZone::top}); },
     "V(0.7,C(center:p1@0),C(bottom:p2@0))"},
    {"EdgeFractionAboveTheRangeIsClamped", lonePanel,
     [](DockLayout& l) { l.addPanel("l", kLeft, {.edgeFraction = 0.95, .zone = DropZone::left}); },
     "H(0.9,C(left:l@0),C(center:p1@0))"},
    {"EdgeFractionBelowTheRangeIsClamped", lonePanel,
     [](DockLayout& l) { l.addPanel("r", kRight, {.edgeFraction = 0.01, .zone = DropZone::right}); },
     "H(0.95,C(center:p1@0),C(right:r@0))"},
    {"EdgeFractionThatIsNotANumberTakesTheSmallestShare", lonePanel,
     [](DockLayout& l) {
       // NaN gives the smallest share, 0.05, the same floor the 0.01 row reaches as 0.95 for the
       // centre; the 0.95 row shows the ceiling of 0.9.
       l.addPanel("l", kLeft, {.edgeFraction = std::nan(""), .zone = DropZone::left});
     },
     "H(0.05,C(left:l@0),C(center:p1@0))"},
    {"LeftChainGivesEachPanelItsShare", lonePanel,
     [](DockLayout& l) {
       l.addPanel("l1", kLeft, {.edgeFraction = 0.3, .zone = DropZone::left});
       // l2 goes outermost at 0.3 and the inner ratio is rescaled so l1 also gets 0.3 of the
       // whole: 0.3 / (1 - 0.3) = 0.4286.
       l.addPanel("l2", kLeft, {.edgeFraction = 0.3, .zone = DropZone::left});
     },
     "H(0.3,C(left:l2@0),H(0.4286,C(left:l1@0),C(center:p1@0)))"},
    {"LeftChainShareIsClampedTo95Percent", lonePanel,
     [](DockLayout& l) {
       l.addPanel("l1", kLeft, {.edgeFraction = 0.5, .zone = DropZone::left});
       // The same rescale gives 0.5 / (1 - 0.5) = 1.0, clamped to 0.95, so l1 ends with 0.475 of
       // the width, not 0.5.
       l.addPanel("l2", kLeft, {.edgeFraction = 0.5, .zone = DropZone::left});
     },
     "H(0.5,C(left:l2@0),H(0.95,C(left:l1@0),C(center:p1@0)))"},
    {"RightChainGivesEachPanelItsShare", lonePanel,
     [](DockLayout& l) {
       l.addPanel("r1", kRight, {.edgeFraction = 0.25, .zone = DropZone::right});
       // Right chains count from the far side: r2 takes the last 0.25 (outer 0.75), and r1's 0.25
       // of the whole is 1/3 of that 0.75, leaving the centre 0.6667.
       l.addPanel("r2", kRight, {.edgeFraction = 0.25, .zone = DropZone::right});
     },
     "H(0.75,H(0.6667,C(center:p1@0),C(right:r1@0)),C(right:r2@0))"},
    {"BottomChainGivesEachPanelItsShare", lonePanel,
     [](DockLayout& l) {
       l.addPanel("b1", kBottom, {.edgeFraction = 0.2, .zone = DropZone::bottom});
       // The same on the vertical axis: b1's 0.2 within the remaining 0.8 is 0.25, so the inner
       // ratio is 0.75.
       l.addPanel("b2", kBottom, {.edgeFraction = 0.2, .zone = DropZone::bottom});
     },
     "V(0.8,V(0.75,C(center:p1@0),C(bottom:b1@0)),C(bottom:b2@0))"},
    {"EdgeWithoutFractionSharesTheAxisEvenly", lonePanel,
     [](DockLayout& l) {
       l.addPanel("l1", kLeft, {.zone = DropZone::left});
       // Without a fraction the panels on one axis share it evenly: l2 gets 1/3, then the inner
       // split halves the rest between l1 and p1.
       l.addPanel("l2", kLeft, {.zone = DropZone::left});
     },
     "H(0.3333,C(left:l2@0),H(0.5,C(left:l1@0),C(center:p1@0)))"},
    {"EdgeWithoutFractionAcrossAxesTakesHalf", lonePanel,
     [](DockLayout& l) {
       l.addPanel("l", kLeft, {.edgeFraction = 0.2, .zone = DropZone::left});
       // Without a fraction the bottom edge shares the vertical axis with the centre, so it takes
       // half the height, leaving the 0.2 left split intact above it.
       l.addPanel("b", kBottom, {.zone = DropZone::bottom});
     },
     "V(0.5,H(0.2,C(left:l@0),C(center:p1@0)),C(bottom:b@0))"},

    // Side containers made on first use.
    {"LeftWithoutZoneWrapsTheRoot", lonePanel, [](DockLayout& l) { l.addPanel("l", kLeft); },
     "H(0.22,C(left:l@0),C(center:p1@0))"},
    {"RightWithoutZoneWrapsTheRoot", lonePanel, [](DockLayout& l) { l.addPanel("r", kRight); },
     "H(0.78,C(center:p1@0),C(right:r@0))"},
    {"BottomWithoutZoneWrapsTheRoot", lonePanel, [](DockLayout& l) { l.addPanel("b", kBottom); },
     "V(0.65,C(center:p1@0),C(bottom:b@0))"},
    {"SecondLeftPanelJoinsTheLeftContainer", lonePanel,
     [](DockLayout& l) {
       // Without a zone a side container is made on first use with a default share: 0.22 for left
       // or right (0.78 for the centre) and 0.35 for bottom (0.65).
       l.addPanel("l1", kLeft);
       // The second left panel joins that container as the active tab (@1) instead of adding
       // another split.
       l.addPanel("l2", kLeft);
     },
     "H(0.22,C(left:l1,l2@1),C(center:p1@0))"},
    {"SideContainerOnASplitWithoutCentre",
     [] { return V(0.5, C(kBottom, {"b1"}), C(kRight, {"r1"})); },
     [](DockLayout& l) { l.ensureContainerForSide(kLeft); },
     "H(0.22,C(left:@0),V(0.7,C(center:@0),V(0.5,C(bottom:b1@0),C(right:r1@0))))"},
    {"SideContainerOnALoneContainerOfAnotherSide", [] { return C(kRight, {"r1"}); },
     [](DockLayout& l) { l.ensureContainerForSide(kLeft); },
     "H(0.22,C(left:@0),C(center:r1@0))"},
    {"CentreContainerIsFoundDepthFirst",
     [] { return H(0.5, C(kLeft, {"l1"}), H(0.5, C(kCenter, {"p1"}), C(kCenter, {"p2"}))); },
     [](DockLayout& l) { l.ensureContainerForSide(kCenter)->panelIds.append("p3"); },
     "H(0.5,C(left:l1@0),H(0.5,C(center:p1,p3@0),C(center:p2@0)))"},

    // Groups.
    {"GroupTakesTheEmptyCentreContainer", nullptr,
     [](DockLayout& l) {
       l.addPanel("g1", kCenter);
       // The expected text shows g1 and g2 in group maps: the first fills the empty layout's sole
       // container, and the second joins it as a tab.
       l.addPanel("g2", kCenter);
     },
     "C(center:g1,g2@1 g=maps)"},
    {"GroupGetsItsOwnContainerBesideAFilledCentre", lonePanel,
     [](DockLayout& l) {
       l.addPanel("g1", kCenter);
       // A grouped panel does not tab into an ungrouped filled centre: it splits off its own
       // container at 0.5, and the second member joins that one.
       l.addPanel("g2", kCenter);
     },
     "H(0.5,C(center:p1@0),C(center:g1,g2@1 g=maps))"},
    {"GroupWithCentreZoneGetsItsOwnContainer", lonePanel,
     [](DockLayout& l) {
       l.addPanel("g1", kCenter, {.zone = DropZone::center});
       // Centre and tabbar zones, which tab ungrouped panels into p1, still yield the group's own
       // container here.
       l.addPanel("g2", kCenter, {.zone = DropZone::tabbar});
     },
     "H(0.5,C(center:p1@0),C(center:g1,g2@1 g=maps))"},
    {"EmptyContainerOfAnotherGroupIsReused", [] { return C(kCenter, {}, 0, "other"); },
     [](DockLayout& l) { l.addPanel("g1", kCenter); }, "C(center:g1@0 g=maps)"},
    {"GroupBesideAnotherGroup", nullptr,
     [](DockLayout& l) {
       l.addPanel("h1", kCenter);
       l.addPanel("g1", kCenter);
       // The centre zone puts p1 as a tab into h1's container, whose group other stays, rather
       // than into the maps container added last.
       l.addPanel("p1", kCenter, {.zone = DropZone::center});
     },
     "H(0.5,C(center:h1,p1@1 g=other),C(center:g1@0 g=maps))"},

    // Moving.
    {"AddingADockedPanelMovesIt", lonePanel,
     [](DockLayout& l) {
       l.addPanel("p2", kCenter);
       // The docked p2 is taken from its place first; its emptied centre container stays, and the
       // left edge then wraps the whole tree at 0.3.
       l.addPanel("p2", kLeft, {.edgeFraction = 0.3, .zone = DropZone::left});
     },
     "H(0.3,C(left:p2@0),H(0.5,C(center:p1@0),C(center:@0)))"},
    {"AddingAnAutoHiddenPanelMovesIt", lonePanel,
     [](DockLayout& l) {
       l.autoHide("b", AutoSide::bottom);
       // Docking takes b off the bottom strip but keeps its stored extent of 280.
       l.addPanel("b", kCenter, {.zone = DropZone::center});
     },
     "C(center:p1,b@1)", "L[] R[] B[] {b:280}"},
    {"MovingTheOnlyCentrePanelRefillsItsContainer", lonePanel,
     [](DockLayout& l) { l.addPanel("p1", kCenter); }, "C(center:p1@0)"},

    // Removing and clamping.
    {"RemovingTheLastTabLeavesAnEmptyContainer",
     [] { return H(0.5, C(kLeft, {"l1"}), C(kCenter, {"p1"})); },
     [](DockLayout& l) { EXPECT_TRUE(l.removePanel("l1")); }, "H(0.5,C(left:@0),C(center:p1@0))"},
    {"RemovingTheActiveLastTabClamps", [] { return C(kCenter, {"p1", "p2", "p3"}, 2); },
     [](DockLayout& l) { EXPECT_TRUE(l.removePanel("p3")); }, "C(center:p1,p2@1)"},
    {"RemovingAnAbsentPanelChangesNothing", lonePanel,
     [](DockLayout& l) { EXPECT_FALSE(l.removePanel("p9")); }, "C(center:p1@0)"},
    {"RemovingTakesTheFirstOccurrenceInEachContainer",
     [] { return H(0.5, C(kCenter, {"p1", "p2", "p1"}, 2), C(kLeft, {"p1"})); },
     [](DockLayout& l) { EXPECT_TRUE(l.removePanel("p1")); },
     "H(0.5,C(center:p2,p1@1),C(left:@0))"},

    // Placing a new container beside an existing one.
    {"SplitAroundANestedContainerOnTop",
     [] { return H(0.22, C(kLeft, {"l1"}), C(kCenter, {"p1"})); },
     [](DockLayout& l) {
       // A top zone splits only the nested target vertically, new container first at 0.5; the
       // outer 0.22 left split is untouched.
       l.splitAroundExisting(containerOf(l, "p1"), ContainerNode::make({"p2"}, kCenter),
                             DropZone::top);
     },
     "H(0.22,C(left:l1@0),V(0.5,C(center:p2@0),C(center:p1@0)))"},
    {"SplitAroundTheRootAtTheBottom", lonePanel,
     [](DockLayout& l) {
       // When the target is the root the new split becomes the root; a bottom zone puts the new
       // container second.
       l.splitAroundExisting(containerOf(l, "p1"), ContainerNode::make({"p2"}, kCenter),
                             DropZone::bottom);
     },
     "V(0.5,C(center:p1@0),C(center:p2@0))"},
    {"SplitAroundOnTheLeftRebalancesTheChain",
     [] { return H(0.5, C(kCenter, {"p1"}), C(kCenter, {"p2"})); },
     [](DockLayout& l) {
       // Splitting p2's half puts p3 on its left, and the outer ratio moves from 0.5 to 1/3 so all
       // three get equal width.
       const auto placed = l.splitAroundExisting(
           containerOf(l, "p2"), ContainerNode::make({"p3"}, kCenter), DropZone::left);
       // The returned node is the container that now holds p3 in the tree.
       EXPECT_EQ(placed, containerOf(l, "p3"));
     },
     "H(0.3333,C(center:p1@0),H(0.5,C(center:p3@0),C(center:p2@0)))"},
    {"SplitAroundAnEmptyContainerReusesIt",
     [] { return H(0.3, C(kLeft, {"l1"}), C(kBottom, {}, 0, "other")); },
     [](DockLayout& l) {
       // An empty target is replaced in place: no split is made, the zone has no effect, and the
       // result takes the new container's centre side and maps group.
       l.splitAroundExisting(l.maybeGetSide(kBottom),
                             ContainerNode::make({"g1"}, kCenter, 0, "maps"), DropZone::left);
     },
     "H(0.3,C(left:l1@0),C(center:g1@0 g=maps))"},
    {"SplitAroundWithACentreZoneAddsTabs", [] { return C(kCenter, {"p1", "p2"}); },
     [](DockLayout& l) {
       // A centre zone appends the new container's panels as tabs of the target and activates the
       // last one (@2).
       l.splitAroundExisting(containerOf(l, "p1"), ContainerNode::make({"p3"}, kCenter),
                             DropZone::center);
     },
     "C(center:p1,p2,p3@2)"},

    // Collapsing.
    {"CollapseKeepsASplitOfTwoEmptyContainers",
     [] { return H(0.5, C(kCenter, {}), C(kLeft, {})); },
     [](DockLayout& l) { l.simplifyAfterMutation(); }, "H(0.5,C(center:@0),C(left:@0))"},
    {"CollapseDropsAnEmptyContainerBesideAFilledOne",
     [] { return V(0.3, H(0.5, C(kCenter, {}), C(kLeft, {"l1"})), C(kBottom, {"b1"})); },
     [](DockLayout& l) { l.simplifyAfterMutation(); }, "V(0.3,C(left:l1@0),C(bottom:b1@0))"},
    {"CollapseDropsAnEmptyContainerBesideASplit",
     [] { return H(0.5, V(0.5, C(kCenter, {"p1"}), C(kBottom, {"b1"})), C(kRight, {})); },
     [](DockLayout& l) { l.simplifyAfterMutation(); }, "V(0.5,C(center:p1@0),C(bottom:b1@0))"},

    // Auto-hide strips.
    {"AutoHideOfACentrePanelParksItLeft", [] { return C(kCenter, {"p1", "p2"}, 1); },
     [](DockLayout& l) { l.autoHide("p2"); }, "C(center:p1@0)", "L[p2] R[] B[] {p2:360}"},
    {"AutoHideFollowsTheHomeSide", lonePanel,
     [](DockLayout& l) {
       l.autoHide("r");
       l.autoHide("b");
       // Each panel goes to the strip its expected text shows: r right, b bottom, l left. Extents
       // take the strip default, 360 or 280, listed in hiding order.
       l.autoHide("l");
     },
     "C(center:p1@0)", "L[l] R[r] B[b] {r:360,b:280,l:360}"},
    {"AutoHideOnAGivenStrip", lonePanel, [](DockLayout& l) { l.autoHide("p1", AutoSide::bottom); },
     "C(center:@0)", "L[] R[] B[p1] {p1:280}"},
    {"AutoHideKeepsAStoredExtent", lonePanel,
     [](DockLayout& l) {
       l.setAutoHideExtent("p1", 123.5);
       // An extent stored before hiding, 123.5, wins over the bottom strip's 280 default.
       l.autoHide("p1", AutoSide::bottom);
     },
     "C(center:@0)", "L[] R[] B[p1] {p1:123.5}"},
    {"AutoHideTwiceListsThePanelOnce", lonePanel,
     [](DockLayout& l) {
       l.autoHide("p1");
       // A second hide neither duplicates the panel on its strip nor moves it.
       l.autoHide("p1");
     },
     "C(center:@0)", "L[p1] R[] B[] {p1:360}"},
    {"UnhideAppendsToTheSideContainer", [] { return C(kCenter, {"p1"}); },
     [](DockLayout& l) {
       l.autoHide("r");
       l.autoHide("r1");
       // r leaves the right strip for a new right container placed as on first use (centre at
       // 0.78); r1 stays hidden, and both extents remain.
       l.unhideToSide("r", kRight);
     },
     "H(0.78,C(center:p1@0),C(right:r@0))", "L[] R[r1] B[] {r:360,r1:360}"},
    {"UnhideMakesThePanelTheActiveTab", [] { return C(kCenter, {"p1", "p2"}); },
     [](DockLayout& l) {
       l.autoHide("p3");
       // The unhidden panel is appended to the centre container as the active tab (@2).
       l.unhideToSide("p3", kCenter);
     },
     "C(center:p1,p2,p3@2)", "L[] R[] B[] {p3:360}"},
    {"UnhideOfAPanelThatIsNotHiddenStillAppends", lonePanel,
     [](DockLayout& l) { l.unhideToSide("p2", kCenter); }, "C(center:p1,p2@1)"},
    {"MoveAutoHiddenGoesToTheEndOfTheStrip", lonePanel,
     [](DockLayout& l) {
       l.autoHide("b1");
       l.autoHide("b2");
       l.autoHide("l");
       l.moveAutoHidden("b1", AutoSide::bottom);
       // b1 moves behind b2 on its own strip; l moves to the right strip, and both extents stay
       // stored.
       l.moveAutoHidden("l", AutoSide::right);
     },
     "C(center:p1@0)", "L[] R[l] B[b2,b1] {b1:280,b2:280,l:360}"},
    {"MoveAutoHiddenOfADockedPanelDoesNothing", lonePanel,
     [](DockLayout& l) { l.moveAutoHidden("p1", AutoSide::right); }, "C(center:p1@0)",
     "L[] R[] B[] {}"},
    {"RemoveFromAutoHiddenKeepsTheExtent", lonePanel,
     [](DockLayout& l) {
       l.autoHide("b");
       l.removeFromAutoHidden("b");
       // Only the strip entry is dropped, so b's extent stays; an id on no strip is ignored.
       l.removeFromAutoHidden("zz");
     },
     "C(center:p1@0)", "L[] R[] B[] {b:280}"},

    // The docked home screen's default arrangement.
    {"DockedHomeDefault", nullptr,
     [](DockLayout& l) { l = dockedHomeDefault(l.registry); },
     "H(0.6,H(0.5,C(left:inputs@0),C(center:controllers@0)),C(right:maps@0))",
     "L[] R[] B[logger] {logger:280}"},
};

// Each instance is named after the row's name field, which is why names must be unique.
INSTANTIATE_TEST_SUITE_P(Table, DockLayoutOperations, ::testing::ValuesIn(kOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DockLayout, AddingAnUnregisteredPanelFailsAndChangesNothing) {
  auto registry = testRegistry();
  DockLayout layout = dockedHomeDefault(registry);
  // The exported JSON is a full snapshot, so any partial change before the failure shows up in the
  // final comparison.
  const QString before = layout.exportPerspectiveJson();
  try {
    layout.addPanel("ghost", DockSide::left, {.zone = DropZone::left});
    FAIL() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Panel \"ghost\" is not registered.");
  }
  EXPECT_EQ(layout.exportPerspectiveJson(), before);
  // A failed add must not record a side for the panel.
  EXPECT_FALSE(layout.panelSides.contains("ghost"));
}

TEST(DockLayout, AutoHideOfAnUnregisteredPanelFailsAfterTakingItOut) {
  // The constructor accepts a tree naming a panel the registry lacks.
  DockLayout layout(testRegistry(), C(DockSide::center, {"p1", "ghost"}, 1));
  try {
    layout.autoHide("ghost");
    FAIL() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown panel id: ghost");
  }
  // Unlike addPanel, autoHide has already taken ghost out of its container when the lookup fails,
  // and the active index drops from 1 to 0.
  EXPECT_EQ(treeText(layout.root), "C(center:p1@0)");
  EXPECT_EQ(hiddenText(layout), "L[] R[] B[] {}");
}

TEST(DockLayout, RecordsTheSideOfEachAddedPanel) {
  DockLayout layout = DockLayout::empty(testRegistry());
  layout.addPanel("p1", DockSide::center);
  layout.addPanel("p2", DockSide::center, {.zone = DropZone::top});
  layout.addPanel("r", DockSide::right, {.zone = DropZone::tabbar});
  EXPECT_EQ(layout.panelSides.value("p1"), DockSide::center);
  // A top zone overrides the given centre side and records bottom.
  EXPECT_EQ(layout.panelSides.value("p2"), DockSide::bottom);
  // A tabbar zone keeps the given side.
  EXPECT_EQ(layout.panelSides.value("r"), DockSide::right);
}

TEST(DockLayout, SideFromZone) {
  struct Row {
    std::optional<DropZone> zone;
    DockSide side;
    DockSide expected;
  };
  // Edge zones choose the side whatever side is passed, with top folding to bottom; centre,
  // tabbar, none and a missing zone return the passed side.
  const Row rows[] = {
      {DropZone::left, DockSide::right, DockSide::left},
      {DropZone::right, DockSide::left, DockSide::right},
      {DropZone::top, DockSide::center, DockSide::bottom},
      {DropZone::bottom, DockSide::left, DockSide::bottom},
      {DropZone::center, DockSide::left, DockSide::left},
      {DropZone::tabbar, DockSide::right, DockSide::right},
      {DropZone::none, DockSide::bottom, DockSide::bottom},
      {std::nullopt, DockSide::center, DockSide::center},
  };
  for (const auto& row : rows) {
    // The zone name, or "no zone", labels a failing row.
    EXPECT_EQ(DockLayout::sideFromZone(row.zone, row.side), row.expected)
        << (row.zone ? dropZoneName(*row.zone) : "no zone");
  }
}

TEST(DockLayout, ExtentsDefaultPerStripAndCanBeCleared) {
  DockLayout layout = DockLayout::empty(testRegistry());
  // With nothing stored the extent comes from the strip: 360 for left and right, 280 for bottom.
  EXPECT_EQ(layout.autoHideExtentFor("p1", AutoSide::left), 360.0);
  EXPECT_EQ(layout.autoHideExtentFor("p1", AutoSide::right), 360.0);
  EXPECT_EQ(layout.autoHideExtentFor("p1", AutoSide::bottom), 280.0);
  // Stored per panel, with no strip argument, so the bottom lookup now gives 512.
  layout.setAutoHideExtent("p1", 512);
  EXPECT_EQ(layout.autoHideExtentFor("p1", AutoSide::bottom), 512.0);
  layout.clearAutoHideExtent("p1");
  // Clearing an id with nothing stored has no effect and raises no failure.
  layout.clearAutoHideExtent("absent");
  EXPECT_EQ(layout.autoHideExtentFor("p1", AutoSide::bottom), 280.0);
}

TEST(DockLayout, FindsContainersAndParentsDepthFirst) {
  auto first = C(DockSide::center, {"g1"}, 0, "maps");
  auto second = C(DockSide::center, {"g2"}, 0, "maps");
  auto inner = V(0.5, first, C(DockSide::bottom, {"b1"}));
  DockLayout layout(testRegistry(), H(0.5, inner, second));
  // Both containers carry maps; first wins because the left subtree is searched before the right.
  EXPECT_EQ(layout.findContainerByGroup("maps"), first);
  EXPECT_EQ(layout.findContainerByGroup("none"), nullptr);
  EXPECT_EQ(layout.findParent(first), inner);
  // The root has no parent, so the answer is null rather than a failure.
  EXPECT_EQ(layout.findParent(layout.root), nullptr);
  QStringList order;
  layout.visitContainers([&](const ContainerNodePtr& c) { order << c->panelIds; });
  // The visit goes first child before second at every level: g1 and b1 under the inner split, then
  // g2.
  EXPECT_EQ(order, QStringList({"g1", "b1", "g2"}));
}

TEST(ContainerNode, ClampsAndActivates) {
  struct Row {
    QStringList ids;
    int active;
    int expected;
  };
  // An empty list yields 0 for any request, a negative index yields 0, and an index past the end
  // clamps to the last tab.
  const Row rows[] = {
      {{}, 3, 0}, {{}, -2, 0}, {{"a", "b"}, -1, 0}, {{"a", "b"}, 2, 1}, {{"a", "b"}, 1, 1},
  };
  for (const auto& row : rows) {
    ContainerNode node(row.ids, DockSide::center, row.active);
    EXPECT_EQ(node.activeIndex, row.expected) << row.ids.join(',').toStdString() << row.active;
  }
  ContainerNode node({"a", "b", "a"}, DockSide::center);
  node.activateById("b");
  EXPECT_EQ(node.activeIndex, 1);
  // With a duplicate id the first occurrence, index 0, is chosen.
  node.activateById("a");
  EXPECT_EQ(node.activeIndex, 0);
  // An unknown id leaves the active index where it was.
  node.activateById("zz");
  EXPECT_EQ(node.activeIndex, 0);
}

TEST(ContainerNode, KeepsItsOwnCopyOfTheList) {
  QStringList ids{"a"};
  ContainerNode node(ids, DockSide::center);
  ids.append("b");
  node.panelIds.append("c");
  EXPECT_EQ(node.panelIds, QStringList({"a", "c"}));
  EXPECT_EQ(ids, QStringList({"a", "b"}));
}

TEST(DockPanelRegistry, RegistersReplacesAndUnregistersInOrder) {
  DockPanelRegistry registry;
  registry.addAll({spec("a"), spec("b", DockSide::bottom), spec("c")});
  // Registering an existing id replaces its entry in place, so b keeps its position between a and
  // c.
  registry.registerPanel(DockPanelSpec{"b", "Bee", {}, DockSide::right, QStringLiteral("grp")});
  EXPECT_EQ(registry.ids(), (std::vector<QString>{"a", "b", "c"}));
  const DockPanelRuntime& b = registry.getById("b");
  EXPECT_EQ(b.title, "Bee");
  EXPECT_EQ(b.side, DockSide::right);
  EXPECT_EQ(b.groupId, QStringLiteral("grp"));

  // unregister returns the removed entry, so its title can still be read.
  const auto removed = registry.unregister("a");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->title, "A");
  // A second unregister of the same id returns an empty optional.
  EXPECT_FALSE(registry.unregister("a").has_value());
  EXPECT_FALSE(registry.has("a"));
  registry.registerPanel(spec("a"));
  // A re-registered id goes to the end of the order.
  EXPECT_EQ(registry.ids(), (std::vector<QString>{"b", "c", "a"}));
}

TEST(DockPanelRegistry, UnknownIdFailsWithItsText) {
  DockPanelRegistry registry;
  try {
    // An unknown id throws invalid_argument rather than returning an empty entry.
    registry.getById("nope");
    FAIL() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown panel id: nope");
  }
}

TEST(DockPanelRegistry, PlaceholderText) {
  // The text quotes the panel id as given.
  EXPECT_EQ(dockPlaceholderText("maps"), "Panel \"maps\" is not available.");
}

}  // namespace
