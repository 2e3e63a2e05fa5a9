#include "util/hash/crc32c.h"

#include "base/tavrel_initializer.h"

std::atomic<const CRC*> CRC32C::crc_engine{nullptr};

const CRC* CRC32C::SlowEngine() {
  // The shared engine is built once whoever asks; storing it again is
  // harmless.
  const CRC* engine = CRC::Standard(CRC::CRC32_1EDC6F41, 0);
  crc_engine.store(engine, std::memory_order_release);
  return engine;
}

uint32 CRC32C::ExtendByZeroes(uint32 crc, int64 length) {
  uint64 v = crc ^ kCRC32Xor;
  Engine()->ExtendByZeroes(&v, nullptr, length);
  return static_cast<uint32>(v) ^ kCRC32Xor;
}

uint32 CRC32C::Concat(uint32 crc_a, uint32 crc_b, int64 length_b) {
  // The conditioning of A and of B cancels: A B's checksum is A's moved
  // over |B| zero bytes, XOR B's.
  uint64 v = crc_a;
  Engine()->ExtendByZeroes(&v, nullptr, length_b);
  return static_cast<uint32>(v) ^ crc_b;
}

uint32 CRC32C::Scramble(uint32 crc) {
  uint64 v = crc;
  Engine()->Scramble(&v, nullptr);
  return static_cast<uint32>(v);
}

uint32 CRC32C::Unscramble(uint32 crc) {
  uint64 v = crc;
  Engine()->Unscramble(&v, nullptr);
  return static_cast<uint32>(v);
}

REGISTER_MODULE_INITIALIZER(crc32c, {
  CRC32C::crc_engine.store(CRC::Standard(CRC::CRC32_1EDC6F41, 0),
                           std::memory_order_release);
});
