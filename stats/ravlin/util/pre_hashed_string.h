// Tag keys and values that carry their 64-bit hash. The stats context
// compares, hashes and sorts them far more often than it builds them, so
// all of that works on the hash alone: two texts with equal hashes are the
// same tag key or value.
//
//   PreHashedString key("method");            // owns "method", hashed once
//   PreHashedStringPiece view(key);           // views it, same hash
//   if (view == kMethod) ...                  // compares two uint64
//   std::sort(pairs.begin(), pairs.end(), FirstHashLessThan());
//
// The hash is util_hash::CairnHash64 of the bytes. The constructor that is
// given a hash verifies it and stops the process with "Hash mismatch: "
// when it does not belong to the text.
//
// Plain values without shared state.
#ifndef STATS_RAVLIN_UTIL_PRE_HASHED_STRING_H_
#define STATS_RAVLIN_UTIL_PRE_HASHED_STRING_H_

#include <stddef.h>

#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"
#include "util/hash/cairn_hash.h"

namespace stats_ravlin {
namespace util {
namespace internal {

// The hash of a tag text.
inline uint64 HashString64(StringPiece s) {
  return util_hash::CairnHash64(s.data(), static_cast<size_t>(s.size()));
}

// HashString64 of the empty text (a test checks the two agree). A constant,
// so that pre-hashed objects built by other static initialisers see it.
inline constexpr uint64 kEmptyHash = 0xc47b6e9e3a970ed3ULL;

class PreHashedBase {
 public:
  uint64 hash64() const { return hash64_; }

 protected:
  explicit PreHashedBase(uint64 hash64) : hash64_(hash64) {}

  uint64 hash64_;
};

}  // namespace internal

class PreHashedStringPiece;

class PreHashedString : public internal::PreHashedBase {
 public:
  PreHashedString() : PreHashedBase(internal::kEmptyHash) {}
  PreHashedString(StringPiece s)  // NOLINT: implicit by design
      : PreHashedBase(internal::HashString64(s)), str_(s.data(), s.size()) {}
  PreHashedString(const char* s)  // NOLINT: implicit by design
      : PreHashedString(StringPiece(s)) {}
  // Copies the text and takes the piece's hash without hashing again.
  explicit PreHashedString(const PreHashedStringPiece& piece);

  const std::string& AsString() const { return str_; }
  StringPiece AsStringPiece() const { return str_; }

 private:
  std::string str_;
};

class PreHashedStringPiece : public internal::PreHashedBase {
 public:
  PreHashedStringPiece() : PreHashedBase(internal::kEmptyHash) {}
  PreHashedStringPiece(StringPiece s)  // NOLINT: implicit by design
      : PreHashedBase(internal::HashString64(s)), piece_(s) {}
  PreHashedStringPiece(const char* s)  // NOLINT: implicit by design
      : PreHashedStringPiece(StringPiece(s)) {}
  PreHashedStringPiece(const PreHashedString& s)  // NOLINT: implicit by design
      : PreHashedBase(s.hash64()), piece_(s.AsStringPiece()) {}
  // Takes the given hash, then verifies it: fatal when it is not the
  // text's.
  PreHashedStringPiece(StringPiece s, uint64 hash64);

  const char* data() const { return piece_.data(); }
  size_t size() const { return static_cast<size_t>(piece_.size()); }
  StringPiece AsStringPiece() const { return piece_; }
  std::string ToString() const { return piece_.ToString(); }

 private:
  StringPiece piece_;
};

inline PreHashedString::PreHashedString(const PreHashedStringPiece& piece)
    : PreHashedBase(piece.hash64()), str_(piece.data(), piece.size()) {}

// Equality is equality of the hashes.
inline bool operator==(const internal::PreHashedBase& a, const internal::PreHashedBase& b) {
  return a.hash64() == b.hash64();
}
inline bool operator!=(const internal::PreHashedBase& a, const internal::PreHashedBase& b) {
  return a.hash64() != b.hash64();
}

// Hash-table functors; transparent, so that a table keyed by
// PreHashedString can be probed with a PreHashedStringPiece.
struct PreHashedStringHash {
  using is_transparent = void;
  size_t operator()(const internal::PreHashedBase& s) const { return s.hash64(); }
};
struct PreHashedStringEq {
  using is_transparent = void;
  bool operator()(const internal::PreHashedBase& a, const internal::PreHashedBase& b) const {
    return a.hash64() == b.hash64();
  }
};

// For tables keyed by 64-bit hashes computed already: a key is its own hash.
struct Hash64Identity {
  size_t operator()(uint64 hash) const { return hash; }
};

// Orders by hash as unsigned 64-bit numbers: any mix of PreHashedString,
// PreHashedStringPiece and UnsafeSharedString. Texts with equal hashes are
// equivalent.
struct HashLessThan {
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return a.hash64() < b.hash64();
  }
};

// HashLessThan of the pairs' first members.
struct FirstHashLessThan {
  template <typename P, typename Q>
  bool operator()(const P& p, const Q& q) const {
    return HashLessThan()(p.first, q.first);
  }
};

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_PRE_HASHED_STRING_H_
