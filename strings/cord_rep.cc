// Node allocation, release, the per-node check and the tree dump.
#include "strings/cord_rep.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iostream>
#include <ostream>
#include <string>

#include "base/atomic_refcount.h"
#include "base/logging.h"
#include "strings/escaping.h"
#include "util/vorl/fixedarray.h"
#include "util/vorl/inlined_vector.h"

namespace cord_internal {

constexpr uint16 kFlatClassSize[256] = {
    0,    0,    0,    32,   48,   64,   80,   96,   128,  160,  192,
    224,  256,  320,  384,  448,  512,  640,  768,  1024, 1280, 1536,
    2048, 2304, 2560, 3072, 3328, 4096,
};

namespace {

static_assert(offsetof(CordRep, depth) == kFlatHeaderSize,
              "a flat's bytes follow its 13-byte header");

// kFlatTagFor[i]: the smallest flat tag whose class holds 16 * i bytes.
// Every class size is a multiple of 16, so a flat for n bytes, which
// needs n + 13, is kFlatTagFor[(n + 13 + 15) / 16].
constexpr int kFlatTagIndexes = 4096 / 16 + 1;

struct FlatTagTable {
  uint8 tag[kFlatTagIndexes];
  constexpr FlatTagTable() : tag() {
    int t = FLAT;
    for (int i = 0; i < kFlatTagIndexes; ++i) {
      while (kFlatClassSize[t] < 16 * i) ++t;
      tag[i] = static_cast<uint8>(t);
    }
  }
};
constexpr FlatTagTable kFlatTagFor;

// Drops the caller's reference; true when it was the last one. A count of
// exactly 1 is not decremented: the caller is then the only owner.
inline bool DropReference(CordRep* rep) {
  const Atomic32 refcount = base::subtle::Acquire_Load(&rep->refcount);
  CHECK_GT(refcount, 0);
  if (refcount == 1) return true;
  return !base::RefCountDec(&rep->refcount);
}

void ReportError(CordRep* node) {
  LOG(ERROR) << "Error at node " << static_cast<const void*>(node) << " in:";
  DumpNode(node, true, &std::cout);
  std::cout.flush();
}

}  // namespace

size_t FlatArraySize(uint8 tag) {
  CHECK_GE(tag, FLAT);
  const size_t class_size = kFlatClassSize[tag];
  return class_size == 0 ? 0 : class_size - kFlatHeaderSize;
}

CordRep* NewFlat(size_t n) {
  if (n > kMaxFlatSize) n = kMaxFlatSize;
  const uint8 tag = kFlatTagFor.tag[(n + kFlatHeaderSize + 15) / 16];
  CHECK_NE(FlatArraySize(tag), 0) << ": bad tag " << static_cast<int>(tag)
                                  << " for length " << n;
  CordRep* rep = static_cast<CordRep*>(malloc(kFlatClassSize[tag]));
  CHECK(rep != nullptr) << "out of memory for a flat of " << n << " bytes";
  rep->refcount = 1;
  rep->tag = tag;
  rep->length = kFlatClassSize[tag] - kFlatHeaderSize;
  return rep;
}

CordRep* NewTree(const char* data, size_t n, size_t alloc_hint) {
  if (n == 0) return nullptr;
  const size_t chunks = (n - 1) / kMaxFlatSize + 1;
  FixedArray<CordRep*> flats(chunks);
  for (size_t i = 0; i < chunks; ++i) {
    const size_t len = n < kMaxFlatSize ? n : kMaxFlatSize;
    CordRep* flat = NewFlat(len + alloc_hint);
    memcpy(FlatData(flat), data, len);
    flat->length = len;
    flats[i] = VerifyTree(flat);
    data += len;
    n -= len;
  }
  return MakeBalancedTree(flats.data(), static_cast<int>(chunks));
}

CordRep* NewExternal(StringPiece data, void* arg, CordReleaser releaser) {
  CordRep* rep = static_cast<CordRep*>(malloc(sizeof(CordRep)));
  CHECK(rep != nullptr) << "out of memory for an external node";
  rep->length = static_cast<size_t>(data.size());
  rep->refcount = 1;
  rep->tag = EXTERNAL;
  rep->external.base = data.data();
  rep->external.releaser = releaser;
  rep->external.arg = arg;
  return VerifyTree(rep);
}

CordRep* NewSubstring(CordRep* child, size_t offset, size_t n) {
  if (n == 0) {
    Unref(child);
    return nullptr;
  }
  const size_t length = n;
  CHECK_LE(offset + length, child->length);
  CordRep* rep = static_cast<CordRep*>(malloc(sizeof(CordRep)));
  CHECK(rep != nullptr) << "out of memory for a substring node";
  rep->length = n;
  rep->refcount = 1;
  rep->tag = SUBSTRING;
  rep->substring.start = offset;
  rep->substring.child = child;
  return VerifyTree(rep);
}

size_t TryInPlaceAppend(CordRep* dst, const char** data, size_t* n) {
  CHECK_GE(dst->tag, FLAT);
  if (base::subtle::Acquire_Load(&dst->refcount) != 1) return 0;
  const size_t room = FlatArraySize(dst->tag) - dst->length;
  const size_t k = *n < room ? *n : room;
  if (k == 0) return 0;
  memcpy(FlatData(dst) + dst->length, *data, k);
  dst->length += k;
  *data += k;
  *n -= k;
  return k;
}

bool TryGetAppendRegion(CordRep* rep, char** region, size_t* size,
                        size_t max_length) {
  if (rep->tag < FLAT) return false;
  const size_t capacity = FlatArraySize(rep->tag);
  if (rep->length >= capacity ||
      base::subtle::Acquire_Load(&rep->refcount) != 1) {
    return false;
  }
  const size_t room = capacity - rep->length;
  *size = max_length < room ? max_length : room;
  *region = FlatData(rep) + rep->length;
  rep->length += *size;
  return true;
}

void UnrefSlow(CordRep* rep) {
  CHECK(rep != __null);
  if (!DropReference(rep)) return;
  // The nodes whose last reference this call holds, still to be freed.
  vorl::InlinedVector<CordRep*, kInlineStackSlots> pending;
  for (;;) {
    switch (rep->tag) {
      case CONCAT:
        pending.push_back(rep->concat.right);
        pending.push_back(rep->concat.left);
        break;
      case SUBSTRING:
        pending.push_back(rep->substring.child);
        break;
      case EXTERNAL:
        rep->external.releaser(StringPiece(rep->external.base, rep->length),
                               rep->external.arg);
        break;
      default:
        break;
    }
    free(rep);
    do {
      if (pending.empty()) return;
      rep = pending.back();
      pending.pop_back();
    } while (!DropReference(rep));
  }
}

CordRep* VerifyTree(CordRep* node) {
  if (node == nullptr) return node;
  switch (node->tag) {
    case CONCAT:
      if (PREDICT_FALSE(node->concat.left == nullptr ||
                        node->concat.right == nullptr ||
                        node->length != node->concat.left->length +
                                            node->concat.right->length)) {
        ReportError(node);
        CHECK(node->concat.left != NULL);
        CHECK(node->concat.right != NULL);
        CHECK_EQ(node->length,
                 node->concat.left->length + node->concat.right->length);
      }
      break;
    case EXTERNAL:
      if (PREDICT_FALSE(node->external.base == nullptr)) {
        ReportError(node);
        CHECK(node->external.base != NULL);
      }
      break;
    case SUBSTRING:
      if (PREDICT_FALSE(
              node->substring.start >= node->substring.child->length ||
              node->substring.start + node->length >
                  node->substring.child->length)) {
        ReportError(node);
        CHECK_LT(node->substring.start, node->substring.child->length);
        CHECK_LE(node->substring.start + node->length,
                 node->substring.child->length);
      }
      break;
    default:
      if (PREDICT_FALSE(node->length > FlatArraySize(node->tag))) {
        ReportError(node);
        CHECK_LE(node->length, FlatArraySize(node->tag));
      }
      break;
  }
  return node;
}

void DumpNode(const CordRep* rep, bool include_contents, std::ostream* os) {
  vorl::InlinedVector<const CordRep*, kInlineStackSlots> stack;
  vorl::InlinedVector<int, kInlineStackSlots> indents;
  int indent = 0;
  for (;;) {
    char head[64];
    if (rep == nullptr) {  // only in a broken tree being reported
      *os << "NULL\n";
    } else {
      snprintf(head, sizeof head, "%3d %7zu [",
               static_cast<int>(base::subtle::NoBarrier_Load(&rep->refcount)),
               rep->length);
      *os << head;
      if (include_contents) *os << static_cast<const void*>(rep);
      *os << "] " << (IsRootBalanced(rep) ? 'b' : 'u') << " "
          << std::string(static_cast<size_t>(indent), ' ');
      if (rep->tag == CONCAT) {
        *os << "CONCAT depth=" << Depth(rep) << "\n";
        ++indent;
        stack.push_back(rep->concat.right);
        indents.push_back(indent);
        rep = rep->concat.left;
        continue;
      }
      if (rep->tag == SUBSTRING) {
        *os << "SUBSTRING @ " << rep->substring.start << "\n";
        ++indent;
        rep = rep->substring.child;
        continue;
      }
      if (rep->tag == EXTERNAL) {
        *os << "EXTERNAL [";
        if (include_contents && rep->external.base != nullptr) {
          *os << strings::CEscape(StringPiece(rep->external.base, rep->length));
        }
        *os << "]\n";
      } else {
        const size_t capacity = FlatArraySize(rep->tag);
        *os << "FLAT cap=" << capacity << " [";
        if (include_contents) {
          // A broken flat being reported may claim more than it holds.
          const size_t shown = rep->length < capacity ? rep->length : capacity;
          *os << strings::CEscape(StringPiece(FlatData(rep), shown));
        }
        *os << "]\n";
      }
    }
    if (stack.empty()) break;
    rep = stack.back();
    stack.pop_back();
    indent = indents.back();
    indents.pop_back();
  }
  CHECK(indents.empty());
}

}  // namespace cord_internal
