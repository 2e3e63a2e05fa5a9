#include "base/graphcycles.h"

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "testing/test.h"

namespace base {
namespace {

// The same graph as plain edge sets, for checking reachability the slow way.
struct Model {
  std::set<std::pair<int, int>> edges;
  bool Reachable(int from, int to) const {
    std::vector<int> stack = {from};
    std::set<int> seen = {from};
    while (!stack.empty()) {
      const int n = stack.back();
      stack.pop_back();
      if (n == to) return true;
      for (const auto& [a, b] : edges) {
        if (a == n && seen.insert(b).second) stack.push_back(b);
      }
    }
    return false;
  }
  void RemoveNode(int node) {
    for (auto it = edges.begin(); it != edges.end();) {
      it = (it->first == node || it->second == node) ? edges.erase(it) : std::next(it);
    }
  }
};

TEST_CASE("an edge that would close a cycle is refused and leaves the graph unchanged") {
  GraphCycles g;
  const int a = g.NewNode(), b = g.NewNode(), c = g.NewNode();
  EXPECT_FALSE(g.InsertEdge(a, a));
  EXPECT(g.InsertEdge(b, a));  // against the creation order: ranks move
  EXPECT(g.InsertEdge(a, c));
  EXPECT(g.InsertEdge(a, c));  // present already
  EXPECT_FALSE(g.InsertEdge(c, b));
  EXPECT_FALSE(g.InsertEdge(a, b));
  EXPECT_FALSE(g.HasEdge(c, b));
  EXPECT_FALSE(g.HasEdge(a, b));
  EXPECT(g.HasEdge(b, a));
  EXPECT(g.IsReachable(b, c));
  EXPECT_FALSE(g.IsReachable(c, b));
  EXPECT(g.CheckInvariants());
  g.RemoveEdge(a, c);
  EXPECT(g.InsertEdge(c, b));
  EXPECT(g.CheckInvariants());
}

TEST_CASE("FindPath counts the nodes of a path and stores as many as asked") {
  GraphCycles g;
  int n[5];
  for (int& id : n) id = g.NewNode();
  for (int i = 0; i + 1 < 5; i++) REQUIRE(g.InsertEdge(n[i], n[i + 1]));
  int path[3] = {-7, -7, -7};
  EXPECT_EQ(g.FindPath(n[0], n[4], 3, path), 5);
  EXPECT_EQ(path[0], n[0]);
  EXPECT_EQ(path[1], n[1]);
  EXPECT_EQ(path[2], n[2]);
  EXPECT_EQ(g.FindPath(n[2], n[2], 1, path), 1);
  EXPECT_EQ(g.FindPath(n[4], n[0], 3, path), 0);
}

TEST_CASE("a removed node's id comes back without edges or data") {
  GraphCycles g;
  const int a = g.NewNode(), b = g.NewNode();
  int marker = 0;
  g.SetNodeData(b, &marker);
  EXPECT(g.GetNodeData(b) == &marker);
  REQUIRE(g.InsertEdge(a, b));
  g.RemoveNode(b);
  EXPECT_FALSE(g.HasEdge(a, b));
  const int again = g.NewNode();
  EXPECT_EQ(again, b);
  EXPECT(g.GetNodeData(again) == nullptr);
  EXPECT_FALSE(g.IsReachable(a, again));
  EXPECT(g.InsertEdge(again, a));
  EXPECT(g.CheckInvariants());
}

TEST_CASE("random insertions and removals agree with plain reachability and keep the order") {
  std::mt19937 rng(20261217);
  GraphCycles g;
  Model model;
  std::vector<int> live;
  for (int i = 0; i < 40; i++) live.push_back(g.NewNode());
  for (int step = 0; step < 4000; step++) {
    const int op = static_cast<int>(rng() % 100);
    if (op < 80) {
      const int x = live[rng() % live.size()];
      const int y = live[rng() % live.size()];
      const bool expected = x != y && !model.Reachable(y, x);
      CAPTURE(step);
      REQUIRE_EQ(g.InsertEdge(x, y), expected);
      if (expected) model.edges.insert({x, y});
    } else if (op < 90 && !model.edges.empty()) {
      auto it = model.edges.begin();
      std::advance(it, rng() % model.edges.size());
      g.RemoveEdge(it->first, it->second);
      model.edges.erase(it);
    } else {
      const size_t k = rng() % live.size();
      g.RemoveNode(live[k]);
      model.RemoveNode(live[k]);
      live[k] = g.NewNode();
    }
    if (step % 50 == 0) {
      REQUIRE(g.CheckInvariants());
      const int x = live[rng() % live.size()];
      const int y = live[rng() % live.size()];
      EXPECT_EQ(g.IsReachable(x, y), model.Reachable(x, y));
    }
  }
  EXPECT(g.CheckInvariants());
  for (const auto& [a, b] : model.edges) EXPECT(g.HasEdge(a, b));
}

TEST_CASE("a node with many successors and predecessors keeps them all") {
  GraphCycles g;
  const int hub = g.NewNode();
  std::vector<int> outs, ins;
  for (int i = 0; i < 100; i++) {
    outs.push_back(g.NewNode());
    ins.push_back(g.NewNode());
    REQUIRE(g.InsertEdge(hub, outs.back()));
    REQUIRE(g.InsertEdge(ins.back(), hub));
  }
  for (int i = 0; i < 100; i += 2) g.RemoveEdge(hub, outs[i]);
  for (int i = 0; i < 100; i++) {
    CAPTURE(i);
    EXPECT_EQ(g.HasEdge(hub, outs[i]), i % 2 == 1);
    EXPECT(g.HasEdge(ins[i], hub));
    EXPECT_EQ(g.InsertEdge(outs[i], ins[i]), i % 2 == 0);
  }
  EXPECT(g.CheckInvariants());
}

}  // namespace
}  // namespace base
