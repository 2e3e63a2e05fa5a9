// Test support for Cords: trees of chosen shapes and leaf kinds, built
// through the node layer and installed in a Cord by CordTestPeer (a friend
// of Cord that only tests define).
#ifndef STRINGS_CORD_TEST_UTIL_H_
#define STRINGS_CORD_TEST_UTIL_H_

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"
#include "strings/cord.h"
#include "strings/cord_rep.h"
#include "strings/stringpiece.h"

class CordTestPeer {
 public:
  // The Cord's root, or null for an inline value.
  static CordRep* Root(const Cord& c) { return c.contents_.tree(); }
  // A Cord that takes over root's reference.
  static Cord FromTree(CordRep* root) {
    Cord c;
    c.contents_.set_tree(root);
    return c;
  }
};

namespace cord_testing {

inline size_t Size(StringPiece s) { return static_cast<size_t>(s.size()); }

// A flat holding exactly s (at most kMaxFlatSize bytes).
inline CordRep* MakeFlat(StringPiece s) {
  CHECK_LE(Size(s), cord_internal::kMaxFlatSize);
  CordRep* flat = cord_internal::NewFlat(Size(s));
  if (!s.empty()) memcpy(cord_internal::FlatData(flat), s.data(), Size(s));
  flat->length = Size(s);
  return flat;
}

inline void DeleteStringReleaser(StringPiece, void* arg) {
  delete static_cast<std::string*>(arg);
}

// An EXTERNAL node over a private copy of s.
inline CordRep* MakeExternal(StringPiece s) {
  std::string* copy = new std::string(s.data(), Size(s));
  return cord_internal::NewExternal(*copy, copy, DeleteStringReleaser);
}

// A SUBSTRING of a flat (an external node when long) that has other bytes on both sides of s.
inline CordRep* MakeSubstring(StringPiece s) {
  const std::string padded = "<<" + std::string(s.data(), Size(s)) + ">>";
  CordRep* child = padded.size() <= cord_internal::kMaxFlatSize
                       ? MakeFlat(padded)
                       : MakeExternal(padded);
  return cord_internal::NewSubstring(child, 2, Size(s));
}

enum class Shape { kLeftDeep, kRightDeep, kBalanced };

// A Cord of bytes cut into leaves of the given sizes (the last leaf takes
// what is left), of the kinds flat, external and substring in turn,
// joined in the given shape without rebalancing.
inline Cord MakeCord(StringPiece bytes, const std::vector<size_t>& sizes,
                     Shape shape) {
  std::vector<CordRep*> leaves;
  size_t pos = 0;
  for (size_t i = 0; pos < Size(bytes); ++i) {
    size_t n = i < sizes.size() ? sizes[i] : Size(bytes) - pos;
    if (n == 0 || n > Size(bytes) - pos) n = Size(bytes) - pos;
    const StringPiece piece = bytes.substr(pos, n);
    switch (i % 3) {
      case 0:
        leaves.push_back(Size(piece) <= cord_internal::kMaxFlatSize
                             ? MakeFlat(piece)
                             : MakeExternal(piece));
        break;
      case 1:
        leaves.push_back(MakeExternal(piece));
        break;
      default:
        leaves.push_back(MakeSubstring(piece));
        break;
    }
    pos += n;
  }
  if (leaves.empty()) return Cord();
  CordRep* root = nullptr;
  switch (shape) {
    case Shape::kLeftDeep:
      for (CordRep* leaf : leaves) root = cord_internal::RawConcat(root, leaf);
      break;
    case Shape::kRightDeep:
      for (size_t i = leaves.size(); i > 0; --i) {
        root = cord_internal::RawConcat(leaves[i - 1], root);
      }
      break;
    case Shape::kBalanced:
      root = cord_internal::MakeBalancedTree(leaves.data(),
                                             static_cast<int>(leaves.size()));
      break;
  }
  return CordTestPeer::FromTree(root);
}

// A Cord of the given fragments, each its own flat, joined left to right.
inline Cord Fragments(const std::vector<std::string>& pieces) {
  CordRep* root = nullptr;
  for (const std::string& piece : pieces) {
    root = cord_internal::RawConcat(root, MakeFlat(piece));
  }
  return CordTestPeer::FromTree(root);
}

// The same bytes held in many ways: built from the bytes, one external or
// substring leaf, and trees of mixed leaves of several sizes in each shape.
inline std::vector<Cord> AllShapes(StringPiece bytes) {
  std::vector<Cord> out;
  out.push_back(Cord(bytes));
  if (bytes.empty()) return out;
  out.push_back(CordTestPeer::FromTree(MakeExternal(bytes)));
  out.push_back(CordTestPeer::FromTree(MakeSubstring(bytes)));
  const std::vector<std::vector<size_t>> splits = {
      {1}, {3, 5}, {7, 1, 2}, {13}, {64}, {1, 63, 2}, {100, 28}};
  for (const std::vector<size_t>& sizes : splits) {
    std::vector<size_t> repeated;
    while (repeated.size() < 64) {
      repeated.insert(repeated.end(), sizes.begin(), sizes.end());
    }
    for (Shape shape : {Shape::kLeftDeep, Shape::kRightDeep, Shape::kBalanced}) {
      out.push_back(MakeCord(bytes, repeated, shape));
    }
  }
  return out;
}

// Bytes 0, 1, 2, ... (mod 251, so that no period of 256 lines up with
// block sizes).
inline std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

inline std::string Dump(const Cord& c, bool include_contents = false) {
  std::ostringstream os;
  c.DumpTreeStructure(include_contents, &os);
  return os.str();
}

// The leaves of a Cord's tree, in order, as their kind and length
// ("FLAT:19", "EXTERNAL:3", "SUBSTRING:5", or "INLINE:n").
inline std::vector<std::string> Leaves(const Cord& c) {
  std::vector<std::string> out;
  CordRep* root = CordTestPeer::Root(c);
  if (root == nullptr) {
    out.push_back("INLINE:" + std::to_string(c.size()));
    return out;
  }
  std::vector<CordRep*> stack = {root};
  while (!stack.empty()) {
    CordRep* rep = stack.back();
    stack.pop_back();
    if (rep->tag == CONCAT) {
      stack.push_back(rep->concat.right);
      stack.push_back(rep->concat.left);
      continue;
    }
    const char* kind = rep->tag == EXTERNAL    ? "EXTERNAL:"
                       : rep->tag == SUBSTRING ? "SUBSTRING:"
                                               : "FLAT:";
    out.push_back(kind + std::to_string(rep->length));
  }
  return out;
}

}  // namespace cord_testing

#endif  // STRINGS_CORD_TEST_UTIL_H_
