/*
 * Checks the scene walker by running walk over small hand-built trees with a visitor that logs
 * each callback, then comparing the logs against expected sequences. The dot helper builds a leaf
 * identified by its x, and the group helper builds a group identified by its transform's e term,
 * so every log entry names the node it came from. The tests cover drawing order with enter and
 * leave around each group's children, outside-in transform composition, and skipped children when
 * enter refuses a group. They also cover which clip pointers and opacities reach the visitor, and
 * a tree nested far deeper than recursion could walk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/builders.hpp"
#include "core/walk.hpp"

using namespace veltrano::core;

namespace {

// The leaf is a vertical segment at x, and Recorder labels it by truncating that x to int, so
// tests use whole numbers to keep labels distinct.
Node dot(double x) {
  return Node{PathNode{{PathSeg::move_to({x, 0}), PathSeg::line_to({x, 1})}, {}, {}, {}}};
}

// Tests give each group a distinct whole-number e term, because Recorder's log uses it as the
// group's label.
Node group(Affine transform, std::vector<Node> children, std::optional<ClipPath> clip = {}) {
  Group g;
  g.transform = transform;
  g.children = std::move(children);
  g.clip = std::move(clip);
  return Node{std::move(g)};
}

// Writes every visit as text: leaves by their x, groups by their transform's e.
class Recorder final : public SceneVisitor {
 public:
  // One entry per callback, in the order the walker made the calls.
  std::vector<std::string> visits;
  // The composed transform each leaf received, in visit order.
  std::vector<Affine> leaf_transforms;
  // The composed transform each entered group reported, including groups that enter then refuses.
  std::vector<Affine> entered_transforms;
  std::vector<bool> finite;
  std::vector<const ClipPath*> clips;
  std::vector<float> opacities;
  // When set, enter refuses every group whose entry is not finite, which is how tests hide
  // subtrees.
  bool enter_finite_only = false;

  // std::get throws if a leaf holds anything but a PathNode, so only dot leaves may reach this
  // visitor.
  void leaf(const Node& node, const Affine& transform) override {
    const auto& path = std::get<PathNode>(node.payload);
    visits.push_back("leaf " + std::to_string(int(path.path[0].pts[0].x)));
    leaf_transforms.push_back(transform);
  }
  // Records everything the walker hands over before deciding; the return value alone decides
  // whether the children are visited.
  bool enter(const GroupEntry& entry) override {
    visits.push_back("enter " + std::to_string(int(entry.group.transform.e)));
    entered_transforms.push_back(entry.transform);
    finite.push_back(entry.finite);
    clips.push_back(entry.clip);
    opacities.push_back(entry.opacity);
    return !enter_finite_only || entry.finite;
  }
  void leave(const Group& group) override {
    visits.push_back("leave " + std::to_string(int(group.transform.e)));
  }
};

}  // namespace

// The empty group 30 still gets an enter and a leave, and group 20's whole bracket sits between
// leaf 2 and leaf 4.
TEST(Walk, VisitsInDrawingOrderWithEnterAndLeaveAroundChildren) {
  const std::vector<Node> nodes = {
      dot(1), group({1, 0, 0, 1, 10, 0}, {dot(2), group({1, 0, 0, 1, 20, 0}, {dot(3)}), dot(4)}),
      group({1, 0, 0, 1, 30, 0}, {}), dot(5)};
  Recorder recorder;
  walk(nodes, {}, recorder);
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{"leaf 1", "enter 10", "leaf 2", "enter 20", "leaf 3",
                                      "leave 20", "leaf 4", "leave 10", "enter 30", "leave 30",
                                      "leaf 5"}));
}

// A top-level leaf gets the page transform unchanged, and each group's transform is applied inside
// its parent's.
TEST(Walk, ComposesNestedTransformsOutsideIn) {
  const Affine page{2, 0, 0, 2, 0, 0};
  const Affine outer{0, 1, -1, 0, 5, 7};  // a quarter turn, then a shift
  const Affine inner{3, 0, 0, 0.5, 1, 2};
  const std::vector<Node> nodes = {dot(1), group(outer, {dot(2), group(inner, {dot(3)}), dot(4)})};
  Recorder recorder;
  walk(nodes, page, recorder);
  const Affine at_outer = page.then_inside(outer);
  const Affine at_inner = at_outer.then_inside(inner);
  EXPECT_EQ(recorder.leaf_transforms, (std::vector<Affine>{page, at_outer, at_inner, at_outer}));
  EXPECT_EQ(recorder.entered_transforms, (std::vector<Affine>{at_outer, at_inner}));
  // The innermost point (1, 1): scaled by inner, shifted, turned, shifted, doubled.
  const Point p = at_inner.apply({1, 1});
  // The inner transform maps (1, 1) to (4, 2.5), the outer one maps that to (2.5, 11), and the
  // page doubles it to (5, 22).
  EXPECT_DOUBLE_EQ(p.x, 2 * (-(0.5 + 2) + 5));
  EXPECT_DOUBLE_EQ(p.y, 2 * ((3 + 1) + 7));
}

// A NaN in a, or an infinity in f, makes the entry non-finite; refused groups show no leaf and no
// leave, while their accepted parent 4 still gets its leave.
TEST(Walk, GroupsRefusedOnEntryHideTheirChildren) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Node> nodes = {group({nan, 0, 0, 1, 1, 0}, {dot(1)}),
                                   group({1, 0, 0, 1, 2, 0}, {dot(2)}),
                                   group({1, 0, 0, 1, 3, inf}, {dot(3)}),
                                   group({1, 0, 0, 1, 4, 0},
                                         {group({1, 0, 0, 1, 5, -inf}, {dot(5)})})};
  Recorder recorder;
  recorder.enter_finite_only = true;
  walk(nodes, {}, recorder);
  EXPECT_EQ(recorder.visits,
            (std::vector<std::string>{"enter 1", "enter 2", "leaf 2", "leave 2", "enter 3",
                                      "enter 4", "enter 5", "leave 4"}));
  EXPECT_EQ(recorder.finite, (std::vector<bool>{false, true, false, true, false}));
}

// The clip reaches the visitor only when its path has a drawing segment after a move and every
// coordinate is finite and fits a float.
TEST(Walk, ClipIsHandedOnlyWhenThePathRulesGiveAPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Path path;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {rect_path(0, 0, 2, 2), true},
      {{PathSeg::move_to({0, 0}), PathSeg::line_to({1, 1})}, true},
      {{}, false},
      {{PathSeg::move_to({0, 0})}, false},
      {{PathSeg::move_to({0, 0}), PathSeg::move_to({1, 1})}, false},
      {{PathSeg::move_to({nan, 0}), PathSeg::line_to({1, 1})}, false},
      {{PathSeg::move_to({0, 0}), PathSeg::line_to({1e39, 1})}, false},  // beyond f32
  };
  for (const Case& c : cases) {
    const std::vector<Node> nodes = {group({}, {}, ClipPath{c.path, FillRule::EvenOdd})};
    Recorder recorder;
    walk(nodes, {}, recorder);
    ASSERT_EQ(recorder.clips.size(), 1u);
    // The expected pointer is the group's own stored clip, so the visitor receives that address
    // rather than a copy.
    const ClipPath* own = &*std::get<Group>(nodes[0].payload).clip;
    EXPECT_EQ(recorder.clips[0], c.drawn ? own : nullptr) << c.path.size() << " elements";
  }
  // A group without a clip reports nullptr.
  Recorder unclipped;
  walk(std::vector<Node>{group({}, {})}, {}, unclipped);
  EXPECT_EQ(unclipped.clips, (std::vector<const ClipPath*>{nullptr}));
}

// Opacities are clamped to the range 0 to 1; infinities clamp to the nearer end, and NaN becomes
// 1.
TEST(Walk, OpacityIsHandedWithinZeroAndOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, float>> cases = {
      {0.25f, 0.25f}, {0, 0}, {1, 1}, {1.5f, 1}, {inf, 1}, {-0.5f, 0}, {-inf, 0}, {nan, 1}};
  std::vector<Node> nodes;
  for (const auto& [given, handed] : cases) {
    Group g;
    g.opacity = given;
    nodes.push_back(Node{std::move(g)});
  }
  Recorder recorder;
  walk(nodes, {}, recorder);
  ASSERT_EQ(recorder.opacities.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(recorder.opacities[i], cases[i].second) << "given " << cases[i].first;
  }
}

// 300,000 levels would overflow the call stack if walk recursed per level, so this passes only if
// the walk is iterative.
TEST(Walk, GroupsNestedFarDeeperThanAStackHoldsAreWalked) {
  constexpr int depth = 300'000;
  Node tree = dot(7);
  for (int i = 0; i < depth; ++i) {
    Group g;
    // Each level shifts by 1 in y, so the leaf's composed f equals depth only if every level's
    // transform was applied.
    g.transform = {1, 0, 0, 1, 0, 1};
    g.children.push_back(std::move(tree));
    tree = Node{std::move(g)};
  }
  class Counter final : public SceneVisitor {
   public:
    int entered = 0, left = 0;
    Affine deepest;
    void leaf(const Node&, const Affine& t) override { deepest = t; }
    bool enter(const GroupEntry&) override { return ++entered, true; }
    void leave(const Group&) override { ++left; }
  } counter;
  // walk takes a span, and a single root is passed as a span of one node.
  walk(std::span(&tree, 1), {}, counter);
  EXPECT_EQ(counter.entered, depth);
  EXPECT_EQ(counter.left, depth);
  EXPECT_EQ(counter.deepest.f, double(depth));
  // Unnest iteratively: the tree's own destructor would recurse as deep as it nests.
  while (auto* g = std::get_if<Group>(&tree.payload)) {
    // The child is moved out before assigning to tree, because that assignment destroys the group
    // that owns it.
    Node child = std::move(g->children.front());
    tree = std::move(child);
  }
}
