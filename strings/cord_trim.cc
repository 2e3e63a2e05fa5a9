// Removing bytes from either end of a Cord and taking sub-ranges. The
// surviving subtrees are shared; only the path down to a cut is rebuilt,
// the cut leaf becoming a SUBSTRING (or, for a sole owner's suffix cut,
// simply ending earlier).
#include <string.h>

#include "base/logging.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/cord_rep.h"
#include "util/vorl/inlined_vector.h"

namespace cord_internal {

namespace {

// A leaf's bytes [offset, offset + n) as a new SUBSTRING, looking through
// a SUBSTRING leaf to its child.
CordRep* SubstringOfLeaf(CordRep* leaf, size_t offset, size_t n) {
  if (leaf->tag == SUBSTRING) {
    offset += leaf->substring.start;
    leaf = leaf->substring.child;
  }
  return NewSubstring(Ref(leaf), offset, n);
}

// The work items of NewSubRange: a range of a node, or (node null) the
// marker that joins the two results on top of the result stack.
struct SubRange {
  CordRep* node;
  size_t pos;
  size_t n;
};

}  // namespace

CordRep* RemovePrefixFrom(CordRep* node, size_t n) {
  if (n >= node->length) return nullptr;
  if (n == 0) return Ref(node);
  vorl::InlinedVector<CordRep*, kInlineStackSlots> rhs_stack;
  while (node->tag == CONCAT) {
    CHECK_LE(n, node->length);
    if (n < node->concat.left->length) {
      rhs_stack.push_back(node->concat.right);
      node = node->concat.left;
    } else {
      n -= node->concat.left->length;
      node = node->concat.right;
    }
  }
  CHECK_LE(n, node->length);
  CordRep* result =
      n == 0 ? Ref(node) : SubstringOfLeaf(node, n, node->length - n);
  while (!rhs_stack.empty()) {
    result = Concat(result, Ref(rhs_stack.back()));
    rhs_stack.pop_back();
  }
  return result;
}

CordRep* RemoveSuffixFrom(CordRep* node, size_t n) {
  if (n >= node->length) return nullptr;
  if (n == 0) return Ref(node);
  vorl::InlinedVector<CordRep*, kInlineStackSlots> lhs_stack;
  // Whether every node on the path is ours alone, so the leaf may be cut
  // where it is.
  bool in_place = base::subtle::Acquire_Load(&node->refcount) == 1;
  while (node->tag == CONCAT) {
    CHECK_LE(n, node->length);
    if (n < node->concat.right->length) {
      lhs_stack.push_back(node->concat.left);
      node = node->concat.right;
    } else {
      n -= node->concat.right->length;
      node = node->concat.left;
    }
    in_place = in_place && base::subtle::Acquire_Load(&node->refcount) == 1;
  }
  CHECK_LE(n, node->length);
  CordRep* result;
  if (n == 0) {
    result = Ref(node);
  } else if (in_place && node->tag != EXTERNAL) {
    result = Ref(node);
    result->length -= n;
  } else {
    result = SubstringOfLeaf(node, 0, node->length - n);
  }
  while (!lhs_stack.empty()) {
    result = Concat(Ref(lhs_stack.back()), result);
    lhs_stack.pop_back();
  }
  return result;
}

CordRep* NewSubRange(CordRep* node, size_t pos, size_t n) {
  vorl::InlinedVector<SubRange, kInlineStackSlots> pending;
  vorl::InlinedVector<CordRep*, kInlineStackSlots> results;
  pending.push_back(SubRange{node, pos, n});
  while (!pending.empty()) {
    const SubRange range = pending.back();
    pending.pop_back();
    node = range.node;
    pos = range.pos;
    n = range.n;
    if (node == nullptr) {
      CHECK_GE(results.size(), 2);
      CordRep* right = results.back();
      results.pop_back();
      CordRep* left = results.back();
      results.pop_back();
      results.push_back(Concat(left, right));
    } else if (pos == 0 && n == node->length) {
      results.push_back(Ref(node));
    } else if (node->tag != CONCAT) {
      results.push_back(SubstringOfLeaf(node, pos, n));
    } else {
      const size_t left_length = node->concat.left->length;
      if (pos + n <= left_length) {
        pending.push_back(SubRange{node->concat.left, pos, n});
      } else if (pos >= left_length) {
        pending.push_back(SubRange{node->concat.right, pos - left_length, n});
      } else {
        // The left part is finished first, then the right, then joined.
        pending.push_back(SubRange{nullptr, 0, 0});
        pending.push_back(
            SubRange{node->concat.right, 0, n - (left_length - pos)});
        pending.push_back(SubRange{node->concat.left, pos, left_length - pos});
      }
    }
  }
  CHECK_EQ(results.size(), 1);
  return results[0];
}

}  // namespace cord_internal

using cord_internal::NewSubRange;
using cord_internal::RemovePrefixFrom;
using cord_internal::RemoveSuffixFrom;
using cord_internal::Unref;

void Cord::InlineRep::reduce_size(size_t n) {
  const size_t tag = this->tag();
  CHECK_LE(tag, N);
  CHECK_GE(tag, n);
  data_[N] = static_cast<char>(tag - n);
}

void Cord::InlineRep::remove_prefix(size_t n) {
  reduce_size(n);
  memmove(data_, data_ + n, tag());
}

void Cord::RemovePrefix(size_t n) {
  CHECK_GE(size(), n);
  CordRep* root = contents_.tree();
  if (root == nullptr) {
    contents_.remove_prefix(n);
    return;
  }
  CordRep* new_root = RemovePrefixFrom(root, n);
  Unref(root);
  contents_.set_tree(new_root);
}

void Cord::RemoveSuffix(size_t n) {
  CHECK_GE(size(), n);
  CordRep* root = contents_.tree();
  if (root == nullptr) {
    contents_.reduce_size(n);
    return;
  }
  CordRep* new_root = RemoveSuffixFrom(root, n);
  Unref(root);
  contents_.set_tree(new_root);
}

Cord Cord::Subcord(size_t pos, size_t new_size) const {
  const size_t total = size();
  if (pos > total) pos = total;
  if (new_size > total - pos) new_size = total - pos;
  Cord sub;
  CordRep* root = contents_.tree();
  if (root == nullptr) {
    sub.contents_.set_data(contents_.data() + pos, new_size);
  } else if (new_size <= InlineRep::N) {
    char bytes[InlineRep::N];
    CordReader reader(*this);
    reader.Skip(pos);
    reader.ReadN(new_size, bytes);
    sub.contents_.set_data(bytes, new_size);
  } else {
    sub.contents_.set_tree(NewSubRange(root, pos, new_size));
  }
  return sub;
}
