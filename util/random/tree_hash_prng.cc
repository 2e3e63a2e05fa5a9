#include "util/random/tree_hash_prng.h"

#include "util/hash/mix.h"

TreeHashPRNG TreeHashPRNG::Create(uint64 seed) {
  uint32 a = static_cast<uint32>(seed) ^ 0x9E3779B9u;
  uint32 b = static_cast<uint32>(seed >> 32) ^ 0x7F4A7C13u;
  uint32 c = 0xBB19ADF0u;
  hash_internal::mix(a, b, c);
  return TreeHashPRNG(a, b, c);
}

TreeHashPRNG TreeHashPRNG::InternalFork(int x, int y, uint32 salt) const {
  uint32 a = a_ + static_cast<uint32>(x);
  uint32 b = b_ + static_cast<uint32>(y);
  uint32 c = c_ + salt;
  hash_internal::mix(a, b, c);
  return TreeHashPRNG(a, b, c);
}

TreeHashPRNG TreeHashPRNG::Fork(int i) const {
  return InternalFork(i, 0, 0xCED7C269u);
}

TreeHashPRNG TreeHashPRNG::Fork(int i, int j) const {
  return InternalFork(i, j, 0x31AA013Cu);
}

TreeHashPRNGRandom* TreeHashPRNG::NewRandom(int i) const {
  return new TreeHashPRNGRandom(InternalFork(i, 0, 0x7D85E2CBu));
}

uint32 TreeHashPRNG::Uniform32(int index) const {
  uint32 a = a_ + static_cast<uint32>(index);
  uint32 b = b_;
  uint32 c = c_ + 0xED9DDA0Eu;
  hash_internal::mix(a, b, c);
  return c;
}

uint64 TreeHashPRNG::Uniform64(int64 index) const {
  const uint64 u = static_cast<uint64>(index);
  uint32 a = a_ + static_cast<uint32>(u);
  uint32 b = b_ + static_cast<uint32>(u >> 32);
  uint32 c = c_ + 0x4DF8F899u;
  hash_internal::mix(a, b, c);
  return (static_cast<uint64>(a) << 32) + b;
}

TreeHashPRNGRandom* TreeHashPRNGRandom::Clone() const {
  return new TreeHashPRNGRandom(prng_, static_cast<uint32>(counter_));
}

uint8 TreeHashPRNGRandom::Rand8() {
  ++counter_;
  return static_cast<uint8>(prng_.Uniform32(static_cast<int>(counter_)));
}

uint16 TreeHashPRNGRandom::Rand16() {
  ++counter_;
  return static_cast<uint16>(prng_.Uniform32(static_cast<int>(counter_)));
}

uint32 TreeHashPRNGRandom::Rand32() {
  ++counter_;
  return prng_.Uniform32(static_cast<int>(counter_));
}

uint64 TreeHashPRNGRandom::Rand64() {
  ++counter_;
  return prng_.Uniform64(static_cast<int64>(counter_));
}
