// The CRC family: cyclic redundancy checks of any degree from 8 to 128 bits
// with any generator polynomial, through one interface.
//
//   const CRC* crc = CRC::Default(64, 0);     // shared; never delete it
//   uint64 lo, hi;
//   crc->Empty(&lo, &hi);
//   crc->Extend(&lo, &hi, data, length);      // lo now holds the CRC
//
// Every CRC of the family is reflected (least significant bit first). A
// polynomial of degree d, x^d + c(d-1) x^(d-1) + ... + c0, is the d-bit
// number whose bit d-1-i is c(i) (the x^d term is implicit): the CRC-32
// polynomial 0x04C11DB7 is 0xEDB88320 here. A CRC value of degree d is a
// d-bit number in the same order. Values and polynomials travel as two
// 64-bit halves, lo (bits 0-63) and hi (bits 64-127); engines of degree up
// to 64 never read hi and only their Empty writes it, so their other
// callers may pass a null hi. There is no inversion before or after: the
// CRC of the empty string is the polynomial itself, and a value is the
// plain remainder (CRC32C in util/hash/crc32c.h adds the usual
// conditioning).
//
// Engines are immutable once built and may be used from any number of
// threads at once. Default and Standard hand out one shared engine per
// (polynomial, window length), built on first request; New builds a
// private one. On processors with SSE4.2 the CRC-32C polynomial gets the
// engine that uses the processor's CRC32 instruction; values never depend
// on the engine.
#ifndef UTIL_HASH_CRC_H_
#define UTIL_HASH_CRC_H_

#include <stddef.h>

#include "base/integral_types.h"

class CRC {
 public:
  // Published polynomials, for Standard: each name gives the degree and
  // the polynomial in its usual (non-reflected) form.
  enum CRCName {
    CRC8_07 = 0,
    CRC8_8D = 1,
    CRC8_31 = 2,
    CRC8_D5 = 3,
    CRC8_1D = 4,
    CRC10_233 = 5,
    CRC11_385 = 6,
    CRC12_80F = 7,
    CRC15_4599 = 8,
    CRC16_1021 = 9,
    CRC16_3D65 = 10,
    CRC16_8005 = 11,
    CRC24_864CFB = 12,
    CRC30_2030B9C7 = 13,
    CRC32_04C11DB7 = 14,  // CRC-32 (IEEE 802.3)
    CRC32_1EDC6F41 = 15,  // CRC-32C
    CRC32_741B8CD7 = 16,
    CRC64_1B = 17,
    CRC64_42F0E1EBA9EA3693 = 18,
  };

  // A polynomial in the representation above.
  struct Poly {
    uint64 lo;
    uint64 hi;
    int degree;
  };

  // Destroying an engine that Default or Standard handed out is fatal.
  virtual ~CRC();

  // The shared engine for the default polynomial of degree (8 to 128,
  // CHECKed) with Roll windows of roll_length bytes. The same pair always
  // gives the same engine.
  static CRC* Default(int degree, size_t roll_length);

  // The shared engine for a named polynomial; a name outside the list is
  // fatal.
  static CRC* Standard(CRCName name, size_t roll_length);

  // A new engine for any polynomial of degree 8 to 128 (lo and hi not both
  // 0, CHECKed), owned by the caller.
  static CRC* New(uint64 lo, uint64 hi, int degree, size_t roll_length);

  // Stores the CRC of the empty string (the polynomial) in *lo and *hi.
  virtual void Empty(uint64* lo, uint64* hi) const = 0;

  // Extends the value over the length (>= 0) bytes at bytes.
  virtual void Extend(uint64* lo, uint64* hi, const void* bytes,
                      int64 length) const = 0;

  // Extends the value over length (>= 0) zero bytes in time logarithmic
  // in length: with it the CRC of A followed by B follows from the CRCs of
  // A and of B.
  virtual void ExtendByZeroes(uint64* lo, uint64* hi, int64 length) const = 0;

  // A reversible transform of values, for CRCs stored inside data that is
  // itself checksummed: Unscramble(Scramble(v)) == v.
  virtual void Scramble(uint64* lo, uint64* hi) const = 0;
  virtual void Unscramble(uint64* lo, uint64* hi) const = 0;

  // For a value that is the CRC, from Empty, of a window of roll_length
  // bytes whose first byte is o: makes it the CRC, from Empty, of the
  // window without o and with i appended.
  virtual void Roll(uint64* lo, uint64* hi, uint8 o, uint8 i) const = 0;

 protected:
  CRC() = default;
  CRC(const CRC&) = delete;
  CRC& operator=(const CRC&) = delete;
};

#endif  // UTIL_HASH_CRC_H_
