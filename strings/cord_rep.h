// The node layer beneath Cord (strings/cord.h): the reference-counted tree
// nodes a Cord's bytes live in, and the operations that build, join, cut
// and release trees. Cord's own files and tests use it; other code works
// with Cord.
//
// A node is one of four kinds, told apart by its tag:
//   CONCAT     two children, left bytes then right bytes;
//   EXTERNAL   bytes owned by someone else, given back through a releaser
//              when the node dies;
//   SUBSTRING  a range of one FLAT or EXTERNAL child;
//   FLAT       the bytes themselves, right after a 13-byte header; every
//              tag from FLAT up is a flat, the tag naming its size class.
//
// Ownership: every CordRep* handed to or returned by these functions
// carries one reference unless said otherwise. A node is changed in place
// only while every reference count on the path from the Cord's root down
// to it is 1; shared nodes are never written, so different threads may
// read, copy and drop Cords sharing nodes at the same time. Nothing here
// recurses: deep trees are walked with explicit stacks.
#ifndef STRINGS_CORD_REP_H_
#define STRINGS_CORD_REP_H_

#include <stddef.h>

#include <iosfwd>

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "strings/stringpiece.h"

enum CordRepKind {
  CONCAT = 0,
  EXTERNAL = 1,
  SUBSTRING = 2,
  FLAT = 3,
};

// Gives back the bytes of an EXTERNAL node: called once, with the node's
// bytes and its argument, by whichever thread drops the last reference.
typedef void (*CordReleaser)(StringPiece data, void* arg);

struct CordRep {
  size_t length;     // bytes the node stands for
  Atomic32 refcount; // owners; 1 when created; changed atomically
  uint8 tag;         // CordRepKind, or a flat's size class
  uint8 depth;       // CONCAT: 1 + the deeper child's depth. A flat's bytes
                     // begin here.
  union {
    struct {
      CordRep* left;
      CordRep* right;
    } concat;
    struct {
      const char* base;
      CordReleaser releaser;
      void* arg;
    } external;
    struct {
      size_t start;    // into child, which is a FLAT or an EXTERNAL node
      CordRep* child;
    } substring;
  };
};

namespace cord_internal {

// A flat's header: length, reference count and tag, packed.
inline constexpr size_t kFlatHeaderSize = 13;
// The capacity of the largest flat class; no flat holds more.
inline constexpr size_t kMaxFlatSize = 4083;
// The inline slots of the explicit stacks that walk trees.
inline constexpr int kInlineStackSlots = 47;

// Allocation size of each flat tag (0 for the tags that are not flats).
extern const uint16 kFlatClassSize[256];

// The byte capacity of a flat tag; tag must be at least FLAT.
size_t FlatArraySize(uint8 tag);

inline char* FlatData(CordRep* rep) {
  return reinterpret_cast<char*>(rep) + kFlatHeaderSize;
}
inline const char* FlatData(const CordRep* rep) {
  return reinterpret_cast<const char*>(rep) + kFlatHeaderSize;
}

// The bytes of a FLAT or EXTERNAL node.
inline const char* LeafData(const CordRep* rep) {
  return rep->tag >= FLAT ? FlatData(rep) : rep->external.base;
}

// A new reference to rep (which may be null); returns rep.
inline CordRep* Ref(CordRep* rep) {
  if (rep != nullptr) base::subtle::NoBarrier_AtomicIncrement(&rep->refcount, 1);
  return rep;
}

// Drops one reference; the last one frees the node and, in turn, the
// children it was the last owner of.
void UnrefSlow(CordRep* rep);
inline void Unref(CordRep* rep) {
  if (rep != nullptr) UnrefSlow(rep);
}

inline int Depth(const CordRep* rep) {
  return rep->tag == CONCAT ? rep->depth : 0;
}

// A flat of the smallest class holding min(n, kMaxFlatSize) bytes, its
// length set to the whole capacity (callers set what they filled).
CordRep* NewFlat(size_t n);

// A tree of flats holding the n bytes at data, or null for n = 0. Each
// flat of fewer than kMaxFlatSize bytes asks for alloc_hint spare bytes.
CordRep* NewTree(const char* data, size_t n, size_t alloc_hint);

// An EXTERNAL node over data (not empty), released with releaser(data, arg).
CordRep* NewExternal(StringPiece data, void* arg, CordReleaser releaser);

// Bytes [offset, offset + n) of child, which must be a FLAT or EXTERNAL
// node; consumes the reference to child. Null for n = 0.
CordRep* NewSubstring(CordRep* child, size_t offset, size_t n);

// Copies as many of the *n bytes at *data as fit after a sole-owned flat's
// bytes; advances *data and lowers *n by that count, which it returns. A
// shared flat takes nothing.
size_t TryInPlaceAppend(CordRep* dst, const char** data, size_t* n);

// For a sole-owned flat with spare room: lengthens it by up to max_length
// bytes at once and returns the new bytes in *region and *size, for the
// caller to fill. False for any other node.
bool TryGetAppendRegion(CordRep* rep, char** region, size_t* size,
                        size_t max_length);

// Joining (tree balancing). Both consume their arguments' references.
// RawConcat skips the balance test; an empty side is dropped and the other
// returned unchanged.
CordRep* RawConcat(CordRep* left, CordRep* right);
CordRep* Concat(CordRep* left, CordRep* right);
// Whether a root is shallow enough for its length.
bool IsRootBalanced(const CordRep* node);
// A balanced tree of node's bytes, reusing its balanced subtrees; node's
// reference is not consumed.
CordRep* Rebalance(CordRep* node);
// Joins the n (> 0) trees at nodes, in order, pairwise.
CordRep* MakeBalancedTree(CordRep** nodes, int n);

// Cutting. The results carry a new reference (null when nothing remains);
// node's own reference stays with the caller.
CordRep* RemovePrefixFrom(CordRep* node, size_t n);
CordRep* RemoveSuffixFrom(CordRep* node, size_t n);
// Bytes [pos, pos + n) of node, sharing every whole subtree in range.
CordRep* NewSubRange(CordRep* node, size_t pos, size_t n);

// Checks node's own invariants (not its children's) and returns it. A
// broken node is reported at ERROR with a dump of its tree, then fatal.
CordRep* VerifyTree(CordRep* node);

// Writes one line per node of the tree under rep (see
// Cord::DumpTreeStructure).
void DumpNode(const CordRep* rep, bool include_contents, std::ostream* os);

}  // namespace cord_internal

#endif  // STRINGS_CORD_REP_H_
