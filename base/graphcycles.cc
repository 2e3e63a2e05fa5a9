#include "base/graphcycles.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "base/low_level_alloc.h"
#include "base/raw_logging.h"

namespace base {

namespace {

// A vector of trivially copyable values: the first 8 inline, then a
// low-level allocation that doubles when full.
template <typename T>
class Vec {
 public:
  Vec() { Init(); }
  ~Vec() { Discard(); }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;

  void clear() {
    Discard();
    Init();
  }
  bool empty() const { return size_ == 0; }
  uint32_t size() const { return size_; }
  T* begin() { return ptr_; }
  T* end() { return ptr_ + size_; }
  const T& operator[](uint32_t i) const { return ptr_[i]; }
  T& operator[](uint32_t i) { return ptr_[i]; }
  const T& back() const { return ptr_[size_ - 1]; }
  void pop_back() { size_--; }
  void push_back(const T& v) {
    if (size_ == capacity_) Grow(size_ + 1);
    ptr_[size_++] = v;
  }
  void resize(uint32_t n) {
    if (n > capacity_) Grow(n);
    size_ = n;
  }
  void fill(const T& v) {
    for (uint32_t i = 0; i < size_; i++) ptr_[i] = v;
  }
  // Takes src's contents, leaving src empty.
  void MoveFrom(Vec<T>* src) {
    if (src->ptr_ == src->space_) {
      resize(src->size_);
      memcpy(static_cast<void*>(ptr_), src->ptr_, src->size_ * sizeof(T));
    } else {
      Discard();
      ptr_ = src->ptr_;
      size_ = src->size_;
      capacity_ = src->capacity_;
      src->Init();
    }
  }

 private:
  void Init() {
    ptr_ = space_;
    size_ = 0;
    capacity_ = kInline;
  }
  void Discard() {
    if (ptr_ != space_) LowLevelAlloc::Free(ptr_);
  }
  void Grow(uint32_t n) {
    while (capacity_ < n) capacity_ *= 2;
    T* copy = static_cast<T*>(LowLevelAlloc::Alloc(capacity_ * sizeof(T)));
    memcpy(static_cast<void*>(copy), ptr_, size_ * sizeof(T));
    Discard();
    ptr_ = copy;
  }

  static constexpr uint32_t kInline = 8;
  T* ptr_;
  T space_[kInline];
  uint32_t size_;
  uint32_t capacity_;
};

// A set of non-negative ints: open addressing with linear probing over a
// power-of-two table; -1 marks an empty slot and -2 a deleted one.
class NodeSet {
 public:
  NodeSet() { Init(); }

  void clear() { Init(); }
  bool contains(int32_t v) const { return table_[FindIndex(v)] == v; }
  // False when v was present already.
  bool insert(int32_t v) {
    const uint32_t i = FindIndex(v);
    if (table_[i] == v) return false;
    if (table_[i] == kEmpty) occupied_++;
    table_[i] = v;
    // Live and deleted slots together up to three quarters of the table.
    if (occupied_ >= table_.size() - table_.size() / 4) Grow();
    return true;
  }
  void erase(int32_t v) {
    const uint32_t i = FindIndex(v);
    if (table_[i] == v) table_[i] = kDeleted;
  }
  // Iteration: cursor starts at 0; each call gives the next element.
  bool Next(uint32_t* cursor, int32_t* elem) const {
    while (*cursor < table_.size()) {
      const int32_t v = table_[(*cursor)++];
      if (v >= 0) {
        *elem = v;
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr int32_t kEmpty = -1;
  static constexpr int32_t kDeleted = -2;

  // The slot holding v, else the first deleted slot on its probe path,
  // else the empty slot that ends it.
  uint32_t FindIndex(int32_t v) const {
    const uint32_t mask = table_.size() - 1;
    uint32_t i = (static_cast<uint32_t>(v) * 41) & mask;
    int64_t deleted_index = -1;
    for (;;) {
      const int32_t e = table_[i];
      if (e == v) return i;
      if (e == kEmpty) return deleted_index >= 0 ? static_cast<uint32_t>(deleted_index) : i;
      if (e == kDeleted && deleted_index < 0) deleted_index = i;
      i = (i + 1) & mask;
    }
  }
  void Init() {
    table_.clear();
    table_.resize(8);
    table_.fill(kEmpty);
    occupied_ = 0;
  }
  void Grow() {
    Vec<int32_t> copy;
    copy.MoveFrom(&table_);
    occupied_ = 0;
    table_.resize(copy.size() * 2);
    table_.fill(kEmpty);
    for (const int32_t e : copy) {
      if (e >= 0) insert(e);
    }
  }

  Vec<int32_t> table_;
  uint32_t occupied_;  // live and deleted slots
};

#define FOR_EACH_NODE(set, elem) \
  for (uint32_t cursor_ = 0; (set).Next(&cursor_, &(elem));)

struct Node {
  int32_t rank;  // position in the topological order
  bool visited;  // scratch mark of one search
  void* data;
  NodeSet in;   // predecessors
  NodeSet out;  // successors
};

}  // namespace

struct GraphCycles::Rep {
  Vec<Node*> nodes;
  Vec<int32_t> free_nodes;  // ids of removed nodes, reused last first
  // Scratch space of one insertion.
  Vec<int32_t> deltaf;   // forward_set
  Vec<int32_t> deltab;   // backward_set
  Vec<int32_t> list;     // reorder_nodes
  Vec<int32_t> merged;   // reorder_ranks
  Vec<int32_t> stack;    // work_stack
};

namespace {

// Depth-first from n over successors ranked below upper_bound; false when
// it reaches a node of rank upper_bound (the edge's source).
bool ForwardDFS(GraphCycles::Rep* r, int32_t n, int32_t upper_bound) {
  r->deltaf.clear();
  r->stack.clear();
  r->stack.push_back(n);
  while (!r->stack.empty()) {
    n = r->stack.back();
    r->stack.pop_back();
    Node* nn = r->nodes[n];
    if (nn->visited) continue;
    nn->visited = true;
    r->deltaf.push_back(n);
    int32_t w;
    FOR_EACH_NODE(nn->out, w) {
      Node* nw = r->nodes[w];
      if (nw->rank == upper_bound) return false;
      if (!nw->visited && nw->rank < upper_bound) r->stack.push_back(w);
    }
  }
  return true;
}

// Depth-first from n over predecessors ranked above lower_bound.
void BackwardDFS(GraphCycles::Rep* r, int32_t n, int32_t lower_bound) {
  r->deltab.clear();
  r->stack.clear();
  r->stack.push_back(n);
  while (!r->stack.empty()) {
    n = r->stack.back();
    r->stack.pop_back();
    Node* nn = r->nodes[n];
    if (nn->visited) continue;
    nn->visited = true;
    r->deltab.push_back(n);
    int32_t w;
    FOR_EACH_NODE(nn->in, w) {
      Node* nw = r->nodes[w];
      if (!nw->visited && lower_bound < nw->rank) r->stack.push_back(w);
    }
  }
}

void SortByRank(const Vec<Node*>& nodes, Vec<int32_t>* delta) {
  std::sort(delta->begin(), delta->end(),
            [&nodes](int32_t a, int32_t b) { return nodes[a]->rank < nodes[b]->rank; });
}

// Appends the nodes of src to dst, replacing each entry of src by its
// node's rank and clearing its mark.
void MoveToList(GraphCycles::Rep* r, Vec<int32_t>* src, Vec<int32_t>* dst) {
  for (int32_t& v : *src) {
    const int32_t w = v;
    v = r->nodes[w]->rank;
    r->nodes[w]->visited = false;
    dst->push_back(w);
  }
}

// Gives the predecessors of the edge's source, then the successors of its
// target, the ranks they hold between them in ascending order.
void Reorder(GraphCycles::Rep* r) {
  SortByRank(r->nodes, &r->deltab);
  SortByRank(r->nodes, &r->deltaf);
  r->list.clear();
  MoveToList(r, &r->deltab, &r->list);
  MoveToList(r, &r->deltaf, &r->list);
  r->merged.resize(r->deltab.size() + r->deltaf.size());
  std::merge(r->deltab.begin(), r->deltab.end(), r->deltaf.begin(), r->deltaf.end(),
             r->merged.begin());
  for (uint32_t i = 0; i < r->list.size(); i++) r->nodes[r->list[i]]->rank = r->merged[i];
}

void ClearVisitedBits(GraphCycles::Rep* r, const Vec<int32_t>& nodes) {
  for (uint32_t i = 0; i < nodes.size(); i++) r->nodes[nodes[i]]->visited = false;
}

}  // namespace

GraphCycles::GraphCycles() {
  rep_ = new (LowLevelAlloc::Alloc(sizeof(Rep))) Rep;
}

GraphCycles::~GraphCycles() {
  for (Node* node : rep_->nodes) {
    node->~Node();
    LowLevelAlloc::Free(node);
  }
  rep_->~Rep();
  LowLevelAlloc::Free(rep_);
}

int GraphCycles::NewNode() {
  if (rep_->free_nodes.empty()) {
    Node* n = new (LowLevelAlloc::Alloc(sizeof(Node))) Node;
    n->visited = false;
    n->data = nullptr;
    n->rank = static_cast<int32_t>(rep_->nodes.size());
    rep_->nodes.push_back(n);
    return n->rank;
  }
  // Reused nodes keep their rank, so ranks stay distinct.
  const int32_t r = rep_->free_nodes.back();
  rep_->free_nodes.pop_back();
  rep_->nodes[r]->data = nullptr;
  return r;
}

void GraphCycles::RemoveNode(int node) {
  Node* x = rep_->nodes[node];
  int32_t w;
  FOR_EACH_NODE(x->out, w) { rep_->nodes[w]->in.erase(node); }
  FOR_EACH_NODE(x->in, w) { rep_->nodes[w]->out.erase(node); }
  x->in.clear();
  x->out.clear();
  rep_->free_nodes.push_back(node);
}

void* GraphCycles::GetNodeData(int node) const { return rep_->nodes[node]->data; }

void GraphCycles::SetNodeData(int node, void* data) { rep_->nodes[node]->data = data; }

bool GraphCycles::HasEdge(int x, int y) const { return rep_->nodes[x]->out.contains(y); }

void GraphCycles::RemoveEdge(int x, int y) {
  rep_->nodes[x]->out.erase(y);
  rep_->nodes[y]->in.erase(x);
}

bool GraphCycles::InsertEdge(int x, int y) {
  if (x == y) return false;
  Rep* r = rep_;
  Node* nx = r->nodes[x];
  if (!nx->out.insert(y)) return true;  // already there
  Node* ny = r->nodes[y];
  ny->in.insert(x);
  if (nx->rank <= ny->rank) return true;  // the order still holds
  if (!ForwardDFS(r, y, nx->rank)) {
    // y reaches x: the edge would close a cycle.
    nx->out.erase(y);
    ny->in.erase(x);
    ClearVisitedBits(r, r->deltaf);
    return false;
  }
  BackwardDFS(r, x, ny->rank);
  Reorder(r);
  return true;
}

int GraphCycles::FindPath(int x, int y, int max_path_len, int path[]) const {
  Vec<int32_t> stack;
  NodeSet seen;
  int path_len = 0;
  stack.push_back(x);
  while (!stack.empty()) {
    const int32_t n = stack.back();
    stack.pop_back();
    if (n < 0) {
      path_len--;  // leaving node -(n + 1)
      continue;
    }
    if (path_len < max_path_len) path[path_len] = n;
    path_len++;
    stack.push_back(-1);
    if (n == y) return path_len;
    int32_t w;
    FOR_EACH_NODE(rep_->nodes[n]->out, w) {
      if (seen.insert(w)) stack.push_back(w);
    }
  }
  return 0;
}

bool GraphCycles::IsReachable(int x, int y) const { return FindPath(x, y, 0, nullptr) > 0; }

bool GraphCycles::CheckInvariants() const {
  Rep* r = rep_;
  NodeSet ranks;
  for (uint32_t x = 0; x < r->nodes.size(); x++) {
    Node* nx = r->nodes[x];
    if (nx->visited) RAW_LOG(FATAL, "Did not clear visited marker on node %u", x);
    if (!ranks.insert(nx->rank)) RAW_LOG(FATAL, "Duplicate occurrence of rank %d", nx->rank);
    int32_t y;
    FOR_EACH_NODE(nx->out, y) {
      Node* ny = r->nodes[y];
      if (nx->rank >= ny->rank) {
        RAW_LOG(FATAL, "Edge %u->%d has bad rank assignment %d->%d", x, y, nx->rank, ny->rank);
      }
    }
  }
  return true;
}

}  // namespace base
