// Bit streams: BitEncoder writes bit fields, unary codes and Elias gamma
// codes into a caller's buffer, BitDecoder reads them back. Bits are packed
// least significant bit first: the first bit written is bit 0 of byte 0.
//
//   char buf[64] = {};
//   BitEncoder be(buf, sizeof buf);
//   be.PutGamma(1000);
//   be.PutBits(5, 3);
//   be.Flush(0);
//
//   BitDecoder bd(buf, sizeof buf);
//   uint32 v;
//   if (!bd.GetGamma(&v)) ...      // the input ended first
//
// Unary code of x >= 1: x - 1 one bits, then a zero bit. Gamma code of
// x >= 1, with k = floor(log2 x): the unary code of k + 1, then the k low
// bits of x as a field.
//
// The encoder writes whole 32-bit words while it works and the remaining
// whole bytes on Flush; a full buffer is a CHECK failure, so size it in
// whole 32-bit words. The decoder reads 64-bit words, or single bytes near
// the end, and reports the end of input as false. The gamma table is built
// and checked once at load time. Encoders and decoders belong to one thread.
#ifndef UTIL_CODING_BITCODER_H_
#define UTIL_CODING_BITCODER_H_

#include <assert.h>
#include <stddef.h>

#include <array>

#include "base/integral_types.h"
#include "base/macros.h"
#include "util/coding/coder.h"

class BitEncoder {
 public:
  BitEncoder(void* buffer, size_t size) : enc_(buffer, size), buf_(0), nbuf_(0) {}

  // Appends the low nbits bits of value, 0 <= nbits <= 32.
  void PutBits(uint32 value, int nbits);
  // Appends the unary code of x >= 1.
  void PutUnary(uint32 x);
  // Appends the gamma code of x >= 1; values up to 255 from the table.
  void PutGamma(uint32 x) {
    assert(x >= 1);
    if (x < 256) {
      PutBits(gamma_[x], gamma_[x] >> 24);
    } else {
      InternalPutGamma(x);
    }
  }
  // Appends the gamma code of x >= 1 without the table.
  void InternalPutGamma(uint32 x);
  // Pads the pending bits to a byte boundary with one bits (pad non-zero)
  // or zero bits, and writes them out.
  void Flush(int pad);
  // Bits written so far, pending ones included.
  uint64 Bits() const { return 8 * static_cast<uint64>(enc_.length()) + nbuf_; }

  // value & (2^nbits - 1), 0 <= nbits <= 64.
  static uint64 LowBits(uint64 value, int nbits) {
    assert(nbits >= 0 && nbits <= kBitsPerUwordT);
    return value & mask_[nbits];
  }
  // The low n bits of value in reverse order; 0 when n is 0.
  static uint32 ReverseBits(int n, uint32 value);
  // Writes '1' or '0' for bits 0 to n - 1 of value, then a terminating
  // zero byte, at text (n + 1 bytes); returns text.
  static char* UnparseLSBFirst(char* text, uint32 value, int n);
  // floor(log2 n) + 1, and 1 for 0.
  static int BitsRequired(uint32 n);
  static int BitsRequired64(uint64 n);
  // BitsRequired64(n) - 1: 0 for 0.
  static int FloorLogBase2(uint64 n) { return BitsRequired64(n) - 1; }

  // Builds the gamma table and tests the coder on itself; a failure is
  // fatal. Run once at load time.
  static void Initialize();

 private:
  static constexpr int kBitsPerUwordT = 64;

  static const std::array<uint64, 65> mask_;      // entry i = 2^i - 1
  static const std::array<uint8, 256> log2_table_;  // floor(log2 i); 0 for 0
  // For 1 <= x <= 255, (length << 24) | code: the gamma code of x in stream
  // order and its bit count. Filled by Initialize.
  static uint32 gamma_[256];

  Encoder enc_;
  uint32 buf_;  // pending output, oldest bit in bit 0
  int nbuf_;    // pending bits, 0 to 31 between calls

  DISALLOW_COPY_AND_ASSIGN(BitEncoder);
};

class BitDecoder {
 public:
  BitDecoder(const void* buffer, size_t size) { reset(buffer, size); }

  void reset(const void* buffer, size_t size) {
    dec_.reset(buffer, size);
    buf_ = 0;
    nbuf_ = 0;
  }

  // Reads an nbits-bit field, 0 <= nbits <= 32; false when the input ends
  // first.
  bool GetBits(int nbits, uint32* out);
  // Reads a unary code; false when the input ends before its zero bit, or
  // when the code is longer than PutUnary can write (2^32 - 1 bits).
  bool GetUnary(uint32* out);
  // Reads a gamma code; false when the input ends first, or when the code
  // is one the encoder cannot write (a value of 2^32 or more).
  bool GetGamma(uint32* out);

 private:
  // Replaces buf_ with the next 64 bits, or with what is left of the input.
  void Refill();

  Decoder dec_;
  uint64 buf_;  // input not yet consumed, next bit in bit 0
  int nbuf_;    // valid bits in buf_

  DISALLOW_COPY_AND_ASSIGN(BitDecoder);
};

#endif  // UTIL_CODING_BITCODER_H_
