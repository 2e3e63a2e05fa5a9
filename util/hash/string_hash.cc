#include "util/hash/string_hash.h"

#include <string.h>

#include "base/logging.h"
#include "util/hash/mix.h"

namespace {

const uint32 kGoldenRatio = 0x9e3779b9;
const uint32 kFingerprintLowSeed = 102072;

// The little-endian word at p with each of its lower three bytes taken as
// a signed byte, modulo 2^32.
inline uint32 SignedByteWordAt(const char* p) {
  uint32 w;
  memcpy(&w, p, sizeof w);
  return w - ((w << 1) & 0x01010100);
}

inline uint32 Byte(const char* p, int i) {
  return static_cast<uint8>(p[i]);
}

// Adds the left (< 12) bytes at s to the state. Whole 4-byte words use the
// signed-byte load, partial ones unsigned bytes; the low byte of c is left
// to the length, which the caller has added.
inline void AddTail(const char* s, size_t left, uint32& a, uint32& b,
                    uint32& c) {
  switch (left) {
    case 11:
      c += Byte(s, 10) << 24;
      [[fallthrough]];
    case 10:
      c += Byte(s, 9) << 16;
      [[fallthrough]];
    case 9:
      c += Byte(s, 8) << 8;
      [[fallthrough]];
    case 8:
      b += SignedByteWordAt(s + 4);
      a += SignedByteWordAt(s);
      break;
    case 7:
      b += Byte(s, 6) << 16;
      [[fallthrough]];
    case 6:
      b += Byte(s, 5) << 8;
      [[fallthrough]];
    case 5:
      b += Byte(s, 4);
      [[fallthrough]];
    case 4:
      a += SignedByteWordAt(s);
      break;
    case 3:
      a += Byte(s, 2) << 16;
      [[fallthrough]];
    case 2:
      a += Byte(s, 1) << 8;
      [[fallthrough]];
    case 1:
      a += Byte(s, 0);
      break;
    case 0:
      break;
  }
}

}  // namespace

uint32 Hash32StringWithSeed(const char* s, size_t len, uint32 seed) {
  uint32 a = kGoldenRatio;
  uint32 b = kGoldenRatio;
  uint32 c = seed;
  size_t left = len;
  for (; left >= 12; left -= 12, s += 12) {
    a += SignedByteWordAt(s);
    b += SignedByteWordAt(s + 4);
    c += SignedByteWordAt(s + 8);
    hash_internal::mix(a, b, c);
  }
  c += static_cast<uint32>(len);
  AddTail(s, left, a, b, c);
  hash_internal::mix(a, b, c);
  return c;
}

namespace {

inline uint64 Word64At(const char* p) {
  uint64 w;
  memcpy(&w, p, sizeof w);
  return w;  // the machine is little-endian
}

inline uint64 Byte64(const char* p, int i) { return static_cast<uint8>(p[i]); }

constexpr uint64 kGoldenRatio64 = 0xe08c1d668b756f82ull;

// Adds the r (< 24) bytes at s to the state; the low byte of c is left to
// the length, which the caller has added.
inline void AddTail64(const char* s, int r, uint64& a, uint64& b, uint64& c) {
  if (r >= 17) {
    for (int i = 0; i <= r - 17; i++) c += Byte64(s, 16 + i) << (8 * (i + 1));
  }
  if (r >= 16) {
    b += Word64At(s + 8);
    a += Word64At(s);
  } else if (r >= 9) {
    for (int i = 0; i <= r - 9; i++) b += Byte64(s, 8 + i) << (8 * i);
    a += Word64At(s);
  } else if (r == 8) {
    a += Word64At(s);
  } else {
    for (int i = 0; i < r; i++) a += Byte64(s, i) << (8 * i);
  }
}

}  // namespace

uint64 Hash64StringWithSeed(const char* s, size_t len, uint64 seed) {
  uint64 a = kGoldenRatio64;
  uint64 b = kGoldenRatio64;
  uint64 c = seed;
  size_t left = len;
  for (; left >= 24; left -= 24, s += 24) {
    a += Word64At(s);
    b += Word64At(s + 8);
    c += Word64At(s + 16);
    hash_internal::mix(a, b, c);
  }
  c += len;
  AddTail64(s, static_cast<int>(left), a, b, c);
  hash_internal::mix(a, b, c);
  return c;
}

void Hasher32::Reset(uint32 seed) {
  a_ = kGoldenRatio;
  b_ = kGoldenRatio;
  c_ = seed;
  used_ = 0;
  total_ = 0;
  done_ = false;
}

void Hasher32::AddString(const char* s, uint32 len) {
  CHECK(!done_) << "Hasher32::AddString after Result()";
  if (len == 0) return;
  total_ += len;
  if (used_ > 0) {
    if (used_ + len < 12) {
      memcpy(buffer_ + used_, s, len);
      used_ += len;
      return;
    }
    const uint32 take = 12 - used_;
    memcpy(buffer_ + used_, s, take);
    s += take;
    len -= take;
    a_ += SignedByteWordAt(buffer_);
    b_ += SignedByteWordAt(buffer_ + 4);
    c_ += SignedByteWordAt(buffer_ + 8);
    hash_internal::mix(a_, b_, c_);
    used_ = 0;
  }
  uint32 a = a_, b = b_, c = c_;
  for (; len >= 12; len -= 12, s += 12) {
    a += SignedByteWordAt(s);
    b += SignedByteWordAt(s + 4);
    c += SignedByteWordAt(s + 8);
    hash_internal::mix(a, b, c);
  }
  a_ = a;
  b_ = b;
  c_ = c;
  if (len > 0) memcpy(buffer_, s, len);
  used_ = len;
}

uint32 Hasher32::Result() {
  if (!done_) {
    c_ += total_;
    AddTail(buffer_, used_, a_, b_, c_);
    hash_internal::mix(a_, b_, c_);
    done_ = true;
  }
  return c_;
}

void Hasher64::Reset(uint64 seed) {
  a_ = kGoldenRatio64;
  b_ = kGoldenRatio64;
  c_ = seed;
  used_ = 0;
  total_ = 0;
  done_ = false;
}

void Hasher64::AddString(const char* s, uint32 len) {
  CHECK(!done_) << "Hasher64::AddString after Result()";
  if (len == 0) return;
  total_ += len;
  if (used_ > 0) {
    if (used_ + len < 24) {
      memcpy(buffer_ + used_, s, len);
      used_ += len;
      return;
    }
    const uint32 take = 24 - used_;
    memcpy(buffer_ + used_, s, take);
    s += take;
    len -= take;
    a_ += Word64At(buffer_);
    b_ += Word64At(buffer_ + 8);
    c_ += Word64At(buffer_ + 16);
    hash_internal::mix(a_, b_, c_);
    used_ = 0;
  }
  uint64 a = a_, b = b_, c = c_;
  for (; len >= 24; len -= 24, s += 24) {
    a += Word64At(s);
    b += Word64At(s + 8);
    c += Word64At(s + 16);
    hash_internal::mix(a, b, c);
  }
  a_ = a;
  b_ = b;
  c_ = c;
  if (len > 0) memcpy(buffer_, s, len);
  used_ = len;
}

uint64 Hasher64::Result() {
  if (!done_) {
    c_ += total_;
    AddTail64(buffer_, static_cast<int>(used_), a_, b_, c_);
    hash_internal::mix(a_, b_, c_);
    done_ = true;
  }
  return c_;
}

uint64 FingerprintReferenceImplementation(const char* s, size_t len) {
  return CombineFingerprintHalves(Hash32StringWithSeed(s, len, 0),
                                  Hash32StringWithSeed(s, len,
                                                       kFingerprintLowSeed));
}

uint64 FingerprintInterleavedImplementation(const char* s, size_t len) {
  // The two hashes start alike except for c; each 12-byte group is loaded
  // once and added to both states.
  uint32 a1 = kGoldenRatio, b1 = kGoldenRatio, c1 = 0;
  uint32 a2 = kGoldenRatio, b2 = kGoldenRatio, c2 = kFingerprintLowSeed;
  size_t left = len;
  for (; left >= 12; left -= 12, s += 12) {
    const uint32 w0 = SignedByteWordAt(s);
    const uint32 w1 = SignedByteWordAt(s + 4);
    const uint32 w2 = SignedByteWordAt(s + 8);
    a1 += w0; b1 += w1; c1 += w2;
    a2 += w0; b2 += w1; c2 += w2;
    hash_internal::mix(a1, b1, c1);
    hash_internal::mix(a2, b2, c2);
  }
  c1 += static_cast<uint32>(len);
  c2 += static_cast<uint32>(len);
  AddTail(s, left, a1, b1, c1);
  AddTail(s, left, a2, b2, c2);
  hash_internal::mix(a1, b1, c1);
  hash_internal::mix(a2, b2, c2);
  return CombineFingerprintHalves(c1, c2);
}
