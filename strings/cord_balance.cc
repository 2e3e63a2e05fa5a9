// Joining Cord trees while keeping them shallow.
//
// A CONCAT root deeper than 15 must be at least as long as the Fibonacci
// number min_length[depth / 2]; one that is not is rebuilt from its largest
// balanced subtrees, gathered in a forest whose slot i holds a tree with a
// length in [min_length[i], min_length[i + 1]). The subtrees are reused
// whole; no byte is copied.
#include <stdlib.h>

#include <vector>

#include "base/logging.h"
#include "strings/cord_rep.h"
#include "util/vorl/inlined_vector.h"

namespace cord_internal {

namespace {

constexpr int kMinLengthSize = 47;

struct MinLengthTable {
  uint64 v[kMinLengthSize];
  constexpr MinLengthTable() : v() {
    v[0] = 1;
    v[1] = 2;
    for (int i = 2; i < kMinLengthSize - 1; ++i) v[i] = v[i - 1] + v[i - 2];
    v[kMinLengthSize - 1] = ~uint64{0};  // no length reaches it
  }
};
constexpr MinLengthTable kMinLength;
const uint64* const min_length = kMinLength.v;

typedef vorl::InlinedVector<CordRep*, kMinLengthSize> CordForest;

void InitForest(CordForest* forest, size_t length) {
  for (int i = 0; i < kMinLengthSize; ++i) {
    forest->push_back(nullptr);
    if (length < min_length[i]) return;
  }
  LOG(FATAL) << "Cord is too large: " << length;
}

void InsertForestNodesCheckNode(CordRep* node) {
  CHECK_NE(node->length, 0);
  if (node->tag == CONCAT) {
    CHECK(node->concat.left != NULL);
    CHECK(node->concat.right != NULL);
    CHECK_EQ(node->length,
             node->concat.left->length + node->concat.right->length);
  }
}

void AddToForest(CordForest* forest, CordRep* node) {
  CordForest& slots = *forest;
  size_t i = 0;
  CordRep* sum = nullptr;
  // Gather every smaller tree; they hold earlier bytes.
  while (node->length > min_length[i + 1]) {
    if (slots[i] != nullptr) {
      sum = sum == nullptr ? slots[i] : RawConcat(slots[i], sum);
      slots[i] = nullptr;
    }
    ++i;
  }
  // The old tree keeps its own reference to node.
  Ref(node);
  sum = sum == nullptr ? node : RawConcat(sum, node);
  while (sum->length >= min_length[i]) {
    if (slots[i] != nullptr) {
      sum = RawConcat(slots[i], sum);
      slots[i] = nullptr;
    }
    ++i;
  }
  slots[i == 0 ? 0 : i - 1] = sum;
}

// Adds node's bytes to the forest in order, as its balanced subtrees.
void InsertForestNodes(CordForest* forest, CordRep* node) {
  std::vector<CordRep*> stack;
  stack.push_back(node);
  while (!stack.empty()) {
    node = stack.back();
    stack.pop_back();
    InsertForestNodesCheckNode(node);
    if (node->tag != CONCAT ||
        (node->depth < kMinLengthSize && node->length >= min_length[node->depth])) {
      AddToForest(forest, node);
    } else {
      stack.push_back(node->concat.right);
      stack.push_back(node->concat.left);
    }
  }
}

CordRep* ConcatForestNodes(CordForest* forest, size_t length) {
  CordForest& slots = *forest;
  CordRep* sum = nullptr;
  for (int i = 0; length > 0; ++i) {
    CHECK_LT(i, kMinLengthSize);
    if (slots[i] != nullptr) {
      sum = sum == nullptr ? slots[i] : RawConcat(slots[i], sum);
      length -= slots[i]->length;
    }
  }
  CHECK(sum != NULL);
  return sum;
}

}  // namespace

CordRep* RawConcat(CordRep* left, CordRep* right) {
  if (left == nullptr || left->length == 0) {
    Unref(left);
    return right;
  }
  if (right == nullptr || right->length == 0) {
    Unref(right);
    return left;
  }
  CordRep* rep = static_cast<CordRep*>(malloc(sizeof(CordRep)));
  CHECK(rep != nullptr) << "out of memory for a concat node";
  rep->length = left->length + right->length;
  rep->refcount = 1;
  rep->tag = CONCAT;
  const int depth = 1 + (Depth(left) > Depth(right) ? Depth(left) : Depth(right));
  rep->depth = static_cast<uint8>(depth < 255 ? depth : 255);
  rep->concat.left = left;
  rep->concat.right = right;
  return rep;
}

CordRep* Concat(CordRep* left, CordRep* right) {
  CordRep* rep = RawConcat(left, right);
  if (rep == nullptr || IsRootBalanced(rep)) return VerifyTree(rep);
  CordRep* balanced = Rebalance(rep);
  Unref(rep);
  return VerifyTree(balanced);
}

bool IsRootBalanced(const CordRep* node) {
  if (node->tag != CONCAT || node->depth <= 15) return true;
  if (node->depth >= kMinLengthSize + 1) return false;
  return node->length >= min_length[node->depth / 2];
}

CordRep* Rebalance(CordRep* node) {
  CHECK_EQ(node->tag, static_cast<uint8>(CONCAT));
  if (node->length == 0) return nullptr;
  CordForest forest;
  InitForest(&forest, node->length);
  InsertForestNodes(&forest, node);
  return ConcatForestNodes(&forest, node->length);
}

CordRep* MakeBalancedTree(CordRep** nodes, int n) {
  CHECK_GT(n, 0);
  while (n > 1) {
    int k = 0;
    for (int i = 0; i + 1 < n; i += 2) nodes[k++] = Concat(nodes[i], nodes[i + 1]);
    if (n % 2 == 1) nodes[k++] = nodes[n - 1];
    n = k;
  }
  return nodes[0];
}

}  // namespace cord_internal
