// CRC32C: the system's everyday 32-bit checksum, the CRC-32C of RFC 3720
// (initial value and final XOR all ones), with what checksums of data
// written in pieces need: extension over more bytes or over zero bytes,
// concatenation of two checksums, and a reversible scrambling for
// checksums stored inside checksummed data.
//
//   uint32 crc = CRC32C::Compute(header, header_len);
//   crc = CRC32C::Extend(crc, body, body_len);
//   CRC32C::Concat(crc_a, crc_b, len_b) == CRC32C::Compute(a b)
//
// One shared engine of the CRC family does the work: the SSE4.2 engine on
// processors that have the instruction, the table engine otherwise, with
// identical values. The "crc32c" module initializer sets it up. All members
// are static, reentrant and callable from any thread.
#ifndef UTIL_HASH_CRC32C_H_
#define UTIL_HASH_CRC32C_H_

#include <atomic>

#include "base/integral_types.h"
#include "base/macros.h"
#include "util/hash/crc.h"

void tavrel_init_module_crc32c();

class CRC32C {
 public:
  CRC32C() = delete;

  // The conditioning value, XORed in before and after the engine's work.
  static constexpr uint32 kCRC32Xor = 0xFFFFFFFF;

  // The CRC-32C of the length (>= 0) bytes at data.
  static uint32 Compute(const void* data, int64 length) {
    return Extend(0, data, length);
  }

  // Given the CRC-32C of some bytes A, that of A followed by the length
  // bytes at data.
  static uint32 Extend(uint32 crc, const void* data, int64 length) {
    uint64 v = crc ^ kCRC32Xor;
    Engine()->Extend(&v, nullptr, data, length);
    return static_cast<uint32>(v) ^ kCRC32Xor;
  }

  // Given the CRC-32C of A, that of A followed by length zero bytes, in
  // time logarithmic in length.
  static uint32 ExtendByZeroes(uint32 crc, int64 length);

  // Given the CRC-32C of A and of B (length_b bytes), that of A followed
  // by B.
  static uint32 Concat(uint32 crc_a, uint32 crc_b, int64 length_b);

  // Unscramble(Scramble(crc)) == crc for every crc.
  static uint32 Scramble(uint32 crc);
  static uint32 Unscramble(uint32 crc);

 private:
  friend void ::tavrel_init_module_crc32c();

  static const CRC* Engine() {
    const CRC* engine = crc_engine.load(std::memory_order_acquire);
    return PREDICT_TRUE(engine != nullptr) ? engine : SlowEngine();
  }
  // The engine for a call made before the module initializer has run.
  static const CRC* SlowEngine();

  // CRC::Standard(CRC32_1EDC6F41, 0); null until first needed.
  static std::atomic<const CRC*> crc_engine;
};

#endif  // UTIL_HASH_CRC32C_H_
