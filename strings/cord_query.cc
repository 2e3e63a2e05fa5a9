// The read-only side of Cord: comparison, byte access, contiguous views,
// export, hashes, memory accounting and the tree dump. Most operations try
// the Cord's first contiguous piece before walking it with a CordReader.
#include <string.h>

#include <ostream>
#include <string>

#include "base/logging.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/escaping.h"
#include "util/hash/fingerprint.h"
#include "util/hash/hash_to_32.h"
#include "util/hash/string_hash.h"
#include "util/vorl/inlined_vector.h"

using cord_internal::FlatData;
using cord_internal::kFlatClassSize;

namespace {

// The sign of memcmp over n bytes.
inline int my_memcmp(const char* a, const char* b, size_t n) {
  if (n == 0) return 0;
  const int r = memcmp(a, b, n);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

inline size_t Size(StringPiece p) { return static_cast<size_t>(p.size()); }

// Feeds bytes to a hasher, whose pieces are counted in 32 bits.
void AddToHasher(Hasher32* hasher, StringPiece bytes) {
  const char* p = bytes.data();
  size_t n = Size(bytes);
  constexpr size_t kPiece = size_t{1} << 30;
  while (n > kPiece) {
    hasher->AddString(p, static_cast<uint32>(kPiece));
    p += kPiece;
    n -= kPiece;
  }
  hasher->AddString(p, static_cast<uint32>(n));
}

}  // namespace

int Cord::ComparePrefix(StringPiece rhs, size_t size_to_compare) const {
  const char* r = rhs.data();
  size_t rhs_size = Size(rhs);
  size_t k = 0;
  StringPiece first;
  if (contents_.FindFlatStartPiece(&first)) {
    k = Size(first) < rhs_size ? Size(first) : rhs_size;
    if (k >= size_to_compare) return my_memcmp(first.data(), r, size_to_compare);
    const int c = my_memcmp(first.data(), r, k);
    if (c != 0) return c;
    if (k == size()) return k == rhs_size ? 0 : -1;
    if (k == rhs_size) return 1;
  }
  CordReader reader(*this);
  reader.Skip(k);
  r += k;
  rhs_size -= k;
  size_to_compare -= k;
  for (;;) {
    if (size_to_compare == 0) return 0;
    StringPiece fragment;
    if (!reader.ReadFragment(&fragment)) return -1;
    const size_t f = Size(fragment);
    const size_t n = f < rhs_size ? f : rhs_size;
    if (n >= size_to_compare) {
      return my_memcmp(fragment.data(), r, size_to_compare);
    }
    const int c = my_memcmp(fragment.data(), r, n);
    if (c != 0) return c;
    if (f == rhs_size) return reader.done() ? 0 : 1;
    if (f > rhs_size) return 1;
    r += n;
    rhs_size -= n;
    size_to_compare -= n;
  }
}

int Cord::ComparePrefix(const Cord& rhs, size_t size_to_compare) const {
  CordRep* const root = contents_.tree();
  if (root != nullptr && root == rhs.contents_.tree()) return 0;
  size_t k = 0;
  StringPiece left;
  StringPiece right;
  if (contents_.FindFlatStartPiece(&left) &&
      rhs.contents_.FindFlatStartPiece(&right)) {
    k = Size(left) < Size(right) ? Size(left) : Size(right);
    if (k >= size_to_compare) {
      return my_memcmp(left.data(), right.data(), size_to_compare);
    }
    const int c = my_memcmp(left.data(), right.data(), k);
    if (c != 0) return c;
    if (k == size()) return k == rhs.size() ? 0 : -1;
    if (k == rhs.size()) return 1;
  }
  CordReader left_reader(*this);
  CordReader right_reader(rhs);
  left_reader.Skip(k);
  right_reader.Skip(k);
  size_to_compare -= k;
  left.clear();
  right.clear();
  for (;;) {
    if (size_to_compare == 0) return 0;
    if (left.empty() && !left_reader.ReadFragment(&left)) {
      return right.empty() && right_reader.done() ? 0 : -1;
    }
    if (right.empty() && !right_reader.ReadFragment(&right)) return 1;
    const size_t n = Size(left) < Size(right) ? Size(left) : Size(right);
    if (n >= size_to_compare) {
      return my_memcmp(left.data(), right.data(), size_to_compare);
    }
    const int c = my_memcmp(left.data(), right.data(), n);
    if (c != 0) return c;
    left.remove_prefix(static_cast<stringpiece_ssize_type>(n));
    right.remove_prefix(static_cast<stringpiece_ssize_type>(n));
    size_to_compare -= n;
  }
}

bool operator==(const Cord& lhs, const Cord& rhs) {
  return lhs.size() == rhs.size() && lhs.ComparePrefix(rhs, lhs.size()) == 0;
}

char Cord::Get(size_t i) const {
  CHECK_GE(i, 0);
  CHECK_LT(i, size());
  CordRep* rep = contents_.tree();
  if (rep == nullptr) return contents_.data()[i];
  size_t offset = i;
  for (;;) {
    CHECK(rep);
    CHECK_LT(offset, rep->length);
    if (rep->tag >= FLAT) return FlatData(rep)[offset];
    if (rep->tag == EXTERNAL) return rep->external.base[offset];
    if (rep->tag == CONCAT) {
      if (offset < rep->concat.left->length) {
        rep = rep->concat.left;
      } else {
        offset -= rep->concat.left->length;
        rep = rep->concat.right;
      }
      continue;
    }
    CHECK_EQ(rep->tag, SUBSTRING);
    offset += rep->substring.start;
    rep = rep->substring.child;
  }
}

bool Cord::GetFlat(StringPiece* out) const {
  CordRep* root = contents_.tree();
  if (root == nullptr) {
    *out = StringPiece(contents_.data(), static_cast<stringpiece_ssize_type>(size()));
    return true;
  }
  return GetFlatAux(root, out);
}

bool Cord::GetFlatAux(CordRep* rep, StringPiece* out) {
  CHECK(rep != __null);
  const stringpiece_ssize_type length = static_cast<stringpiece_ssize_type>(rep->length);
  if (rep->tag >= FLAT) {
    *out = StringPiece(FlatData(rep), length);
    return true;
  }
  if (rep->tag == EXTERNAL) {
    *out = StringPiece(rep->external.base, length);
    return true;
  }
  if (rep->tag == SUBSTRING) {
    *out = StringPiece(cord_internal::LeafData(rep->substring.child) +
                           rep->substring.start,
                       length);
    return true;
  }
  return false;
}

void Cord::AppendTo(std::string* dst) const {
  const size_t n = size();
  if (n == 0) return;
  if (dst->capacity() < dst->size() + n) dst->reserve(dst->size() + n);
  StringPiece first;
  size_t done = 0;
  if (contents_.FindFlatStartPiece(&first)) {
    dst->append(first.data(), Size(first));
    done = Size(first);
    if (done == n) return;
  }
  CordReader reader(*this);
  reader.Skip(done);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) dst->append(fragment.data(), Size(fragment));
}

void Cord::CopyToArray(char* dst) const {
  const size_t n = size();
  if (n == 0) return;
  StringPiece first;
  size_t done = 0;
  if (contents_.FindFlatStartPiece(&first)) {
    memcpy(dst, first.data(), Size(first));
    done = Size(first);
    if (done == n) return;
  }
  CordReader reader(*this);
  reader.Skip(done);
  dst += done;
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) {
    memcpy(dst, fragment.data(), Size(fragment));
    dst += Size(fragment);
  }
}

std::ostream& operator<<(std::ostream& os, const Cord& cord) {
  CordReader reader(cord);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) os.write(fragment.data(), fragment.size());
  return os;
}

uint64 Cord::Fingerprint() const {
  CordRep* root = contents_.tree();
  if (root == nullptr) return ::Fingerprint(contents_.data(), size());
  if (root->tag >= FLAT || root->tag == EXTERNAL) {
    return ::Fingerprint(cord_internal::LeafData(root), root->length);
  }
  Hasher32 high(0);
  Hasher32 low(102072);
  CordReader reader(*this);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) {
    AddToHasher(&high, fragment);
    AddToHasher(&low, fragment);
  }
  return CombineFingerprintHalves(high.Result(), low.Result());
}

uint32 Cord::HashTo32() const {
  StringPiece flat;
  if (GetFlat(&flat)) return ::HashTo32(flat.data(), Size(flat));
  Hasher32 hasher(314159265);
  CordReader reader(*this);
  StringPiece fragment;
  while (reader.ReadFragment(&fragment)) AddToHasher(&hasher, fragment);
  return hasher.ResultNonReserved();
}

size_t Cord::MemoryUsage() const {
  size_t total = sizeof(Cord);
  const CordRep* rep = contents_.tree();
  if (rep == nullptr) return total;
  vorl::InlinedVector<const CordRep*, cord_internal::kInlineStackSlots> pending;
  for (;;) {
    if (rep->tag == CONCAT) {
      total += 32;
      pending.push_back(rep->concat.right);
      rep = rep->concat.left;
      continue;
    }
    if (rep->tag == SUBSTRING) {
      total += 32;
      rep = rep->substring.child;
      continue;
    }
    if (rep->tag >= FLAT && kFlatClassSize[rep->tag] != 0) {
      total += kFlatClassSize[rep->tag];
    } else if (rep->tag == EXTERNAL) {
      total += 32 + rep->length;
    } else {
      LOG(FATAL) << "Unknown rep tag: " << static_cast<int>(rep->tag);
    }
    if (pending.empty()) return total;
    rep = pending.back();
    pending.pop_back();
  }
}

void Cord::DumpTreeStructure(bool include_contents, std::ostream* os) const {
  CordRep* root = contents_.tree();
  if (root == nullptr) {
    *os << "inline [";
    if (include_contents) {
      *os << strings::CEscape(StringPiece(contents_.data(),
                                          static_cast<stringpiece_ssize_type>(size())));
    }
    *os << "]\n";
    return;
  }
  cord_internal::DumpNode(root, include_contents, os);
}
