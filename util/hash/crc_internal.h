// The engines behind the CRC interface (util/hash/crc.h). Callers use CRC;
// this header is for the CRC sources and for tests and benchmarks that
// check or measure one engine directly.
//
// Three table engines cover the degrees: CRC32 (8 to 32), CRC64 (33 to 64)
// and CRC128 (65 to 128). CRC32Accelerated serves the CRC-32C polynomial
// with the processor's CRC32 instruction when the processor has SSE4.2.
// All engines give the same values as the one-byte-at-a-time definition.
#ifndef UTIL_HASH_CRC_INTERNAL_H_
#define UTIL_HASH_CRC_INTERNAL_H_

#include <emmintrin.h>
#include <stddef.h>

#include "base/int128.h"
#include "base/integral_types.h"
#include "util/hash/crc.h"

// A 128-bit value held in one SSE2 register, for the 128-bit tables.
class CrcUint128 {
 public:
  CrcUint128() : v_(_mm_setzero_si128()) {}
  CrcUint128(uint64 hi, uint64 lo)
      : v_(_mm_set_epi64x(static_cast<int64>(hi), static_cast<int64>(lo))) {}
  explicit CrcUint128(uint32 x) : v_(_mm_cvtsi32_si128(static_cast<int>(x))) {}
  explicit CrcUint128(uint64 x)
      : v_(_mm_cvtsi64_si128(static_cast<int64>(x))) {}
  explicit CrcUint128(const uint128& x)
      : CrcUint128(Uint128High64(x), Uint128Low64(x)) {}

  CrcUint128 operator^(const CrcUint128& b) const {
    return CrcUint128(_mm_xor_si128(v_, b.v_));
  }
  CrcUint128& operator^=(const CrcUint128& b) {
    v_ = _mm_xor_si128(v_, b.v_);
    return *this;
  }

  // Logical shift right by 0 to 127 bits. Whole-byte amounts stay in the
  // register; others go through uint128.
  CrcUint128 operator>>(int n) const {
    switch (n) {
      case 0: return *this;
      case 8: return CrcUint128(_mm_srli_si128(v_, 1));
      case 16: return CrcUint128(_mm_srli_si128(v_, 2));
      case 24: return CrcUint128(_mm_srli_si128(v_, 3));
      case 32: return CrcUint128(_mm_srli_si128(v_, 4));
      case 40: return CrcUint128(_mm_srli_si128(v_, 5));
      case 48: return CrcUint128(_mm_srli_si128(v_, 6));
      case 56: return CrcUint128(_mm_srli_si128(v_, 7));
      case 64: return CrcUint128(_mm_srli_si128(v_, 8));
      default: return CrcUint128(CrcUint128ToUint128(*this) >> n);
    }
  }

  // The low 32 bits, without a trip through memory.
  uint32 Low32() const { return static_cast<uint32>(_mm_cvtsi128_si32(v_)); }

  friend uint64 CrcUint128Low64(const CrcUint128& x) {
    return static_cast<uint64>(_mm_cvtsi128_si64(x.v_));
  }
  friend uint64 CrcUint128High64(const CrcUint128& x) {
    return static_cast<uint64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x.v_, x.v_)));
  }
  friend uint128 CrcUint128ToUint128(const CrcUint128& x) {
    return uint128(CrcUint128High64(x), CrcUint128Low64(x));
  }

 private:
  explicit CrcUint128(__m128i v) : v_(v) {}

  __m128i v_;
};

// The state and table builders the engines share.
class CRCImpl : public CRC {
 public:
  // Fatal for a shared instance ("!this->is_default_").
  ~CRCImpl() override;

  void Empty(uint64* lo, uint64* hi) const override;

  // Builds the engine's tables; called once, by NewInternal.
  virtual void InitTables() = 0;

  // A new engine for the polynomial: CRC32Accelerated when
  // CanAccelerateCRC allows it, else the table engine of the degree.
  static CRC* NewInternal(uint64 lo, uint64 hi, int degree,
                          size_t roll_length);

  // As NewInternal, but always the table engine of the degree, even for
  // CRC-32C on a processor with SSE4.2: for tests and benchmarks that
  // check or measure the table engine on such a processor.
  static CRC* NewTableEngine(uint64 lo, uint64 hi, int degree,
                             size_t roll_length);

  // Fills word_size tables t[0..word_size-1]: table 0 is the byte table
  // whose entry 128 is last; entry 128 of each further table is entry 1 of
  // the one before, multiplied by x. With last = poly and word_size 1 this
  // is the byte table T0.
  static void FillWordTable(const uint128& poly, const uint128& last,
                            int word_size, uint128 (*t)[256]);

  // Fills t[0] with (x^(2048 * 16^i))^k mod poly at entry 15 i + k - 1,
  // for i = 0..13, k = 1..15: the multipliers of ExtendByZeroes. Returns
  // the count (210).
  static int FillZeroesTable(const uint128& poly, int degree,
                             uint128 (*t)[256]);

  // Fills t[0] with the table of Roll for crc's window length; crc's
  // Empty, Extend and ExtendByZeroes must work already.
  static void FillRollTable(const CRCImpl* crc, uint128 (*t)[256]);

 protected:
  CRCImpl() = default;

 private:
  static CRCImpl* Build(uint64 lo, uint64 hi, int degree, size_t roll_length,
                        bool accelerate);

 public:
  // Set by Build before InitTables runs; is_default_ and next_ change only
  // while a shared instance is created, under the lock of the lists.
  bool is_default_ = false;   // a shared instance, never destroyed
  CRCImpl* next_ = nullptr;   // next shared instance of its list
  size_t roll_length_ = 0;    // window length of Roll, in bytes
  int degree_ = 0;            // 8 to 128
  int scramble_rotate_ = 0;   // degree / 2 + 1
  uint128 poly_;              // the polynomial; Empty's value
};

// *a = (*a) * b mod poly, bit by bit.
void PolyMultiply(uint128* a, uint128 b, const uint128& poly, int degree);

// True when the polynomial is CRC-32C and the processor has SSE4.2 (asked
// once per process).
bool CanAccelerateCRC(uint64 lo, uint64 hi, int degree);

// Degrees 8 to 32.
class CRC32 : public CRCImpl {
 public:
  void Extend(uint64* lo, uint64* hi, const void* bytes,
              int64 length) const override;
  void ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const override;
  void Scramble(uint64* lo, uint64* hi) const override;
  void Unscramble(uint64* lo, uint64* hi) const override;
  void Roll(uint64* lo, uint64* hi, uint8 o, uint8 i) const override;
  void InitTables() override;

 protected:
  // v * b mod P.
  uint32 Multiply(uint32 v, uint32 b) const;

  uint32 table0_[256];         // one byte
  uint32 roll_table_[256];     // a byte leaving the Roll window
  uint32 zeroes_[256];         // 210 used: multipliers for runs of zeroes
  uint32 word_table_[4][256];  // byte k of a word, 12 + k bytes ahead
};

// Degrees 33 to 64.
class CRC64 : public CRCImpl {
 public:
  void Extend(uint64* lo, uint64* hi, const void* bytes,
              int64 length) const override;
  void ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const override;
  void Scramble(uint64* lo, uint64* hi) const override;
  void Unscramble(uint64* lo, uint64* hi) const override;
  void Roll(uint64* lo, uint64* hi, uint8 o, uint8 i) const override;
  void InitTables() override;

 private:
  uint64 Multiply(uint64 v, uint64 b) const;

  uint64 table0_[256];
  uint64 roll_table_[256];
  uint64 zeroes_[256];
  uint64 word_table_[8][256];  // byte k of a word, 24 + k bytes ahead
};

// Degrees 65 to 128.
class CRC128 : public CRCImpl {
 public:
  void Extend(uint64* lo, uint64* hi, const void* bytes,
              int64 length) const override;
  void ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const override;
  void Scramble(uint64* lo, uint64* hi) const override;
  void Unscramble(uint64* lo, uint64* hi) const override;
  void Roll(uint64* lo, uint64* hi, uint8 o, uint8 i) const override;
  void InitTables() override;

 private:
  CrcUint128 table0_[256];
  CrcUint128 roll_table_[256];
  uint128 zeroes_[256];
  CrcUint128 word_table_[4][256];
};

// CRC-32C with the SSE4.2 CRC32 instruction: three interleaved streams,
// whose partial CRCs are combined through the skip tables (a 32-bit value
// times x^(8 B) for the stream length B in bytes).
class CRC32Accelerated : public CRC32 {
 public:
  void Extend(uint64* lo, uint64* hi, const void* bytes,
              int64 length) const override;
  void InitTables() override;

 private:
  uint32 skip_table_5440_[8][16];
  uint32 skip_table_1360_[8][16];
  uint32 skip_table_336_[8][16];
};

#endif  // UTIL_HASH_CRC_INTERNAL_H_
