// GraphCycles: a directed graph that stays acyclic. Nodes are small ints;
// an edge that would close a cycle is refused. The nodes are kept in a
// topological order (a rank per node) that each insertion updates
// incrementally, touching only the nodes ranked between the edge's ends,
// so checking a new edge is cheap when the order already agrees with it.
// The lock-order checking of Mutex keeps one graph of all mutexes.
//
//   GraphCycles g;
//   int a = g.NewNode(), b = g.NewNode();
//   g.InsertEdge(a, b);      // true
//   g.InsertEdge(b, a);      // false: a -> b -> a; the graph is unchanged
//
// Memory comes from the low-level allocator, so the graph can be used
// inside the lock code. Not thread-safe: callers serialise all calls.
#ifndef BASE_GRAPHCYCLES_H_
#define BASE_GRAPHCYCLES_H_

namespace base {

class GraphCycles {
 public:
  GraphCycles();
  ~GraphCycles();
  GraphCycles(const GraphCycles&) = delete;
  GraphCycles& operator=(const GraphCycles&) = delete;

  // A node without edges; the id of a removed node is reused first.
  int NewNode();
  // Removes node and its edges.
  void RemoveNode(int node);
  // An opaque value kept with each node (null for a new node).
  void* GetNodeData(int node) const;
  void SetNodeData(int node, void* data);

  // Adds x -> y unless it would close a cycle (x == y included); false
  // when refused, the graph then being unchanged.
  bool InsertEdge(int x, int y);
  void RemoveEdge(int x, int y);
  bool HasEdge(int x, int y) const;

  // The number of nodes on a path from x to y (both counted), 0 when
  // there is none; the first max_path_len ids of the path go into path.
  int FindPath(int x, int y, int max_path_len, int path[]) const;
  bool IsReachable(int x, int y) const;

  // Fatal unless the internal order is consistent; returns true.
  bool CheckInvariants() const;

  struct Rep;

 private:
  Rep* rep_;
};

}  // namespace base

#endif  // BASE_GRAPHCYCLES_H_
