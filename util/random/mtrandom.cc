#include "util/random/mtrandom.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "util/coding/endian.h"
#include "util/random/memory_wipe.h"

const uint32 MTRandom::kMatrix[2] = {0, 0x9908B0DFu};

MTRandom::~MTRandom() {
  random_internal::memory_wipe(&context_, sizeof(context_));
}

void MTRandom::Reset(uint32 seed) {
  memset(&context_, 0, sizeof(context_));
  InitSeed(seed);
}

void MTRandom::Reset(StringPiece seed_str) {
  CHECK(seed_str.length() > 0)
      << ": MTRandom can not be initialized with an empty string";
  memset(&context_, 0, sizeof(context_));
  const size_t num_words = (seed_str.length() + 3) / 4;
  std::vector<uint32> words(num_words, 0);
  memcpy(words.data(), seed_str.data(), seed_str.length());
  for (uint32& w : words) w = LittleEndian::ToHost32(w);
  InitArray(words.data(), static_cast<int>(num_words));
  random_internal::memory_wipe(words.data(), num_words * sizeof(uint32));
}

void MTRandom::Reset(const uint32* words, int num_words) {
  CHECK(num_words == kMTNumWords)
      << ": MTRandom must be initialized with a buffer of size " << kMTNumWords;
  memset(&context_, 0, sizeof(context_));
  InitRaw(words, num_words);
}

void MTRandom::Reset() {
  memset(&context_, 0, sizeof(context_));
  uint8 buffer[128];
  memset(buffer, 0, sizeof(buffer));
  const int n = RandomBase::WeakSeed(buffer, sizeof(buffer));
  uint32 key[32];
  memcpy(key, buffer, sizeof(key));
  InitArray(key, (n + 3) / 4);
  random_internal::memory_wipe(buffer, sizeof(buffer));
  random_internal::memory_wipe(key, sizeof(key));
}

void MTRandom::Reset(const MTContext& context) { context_ = context; }

MTRandom* MTRandom::Clone() const { return new MTRandom(context_); }

void MTRandom::InitSeed(uint32 seed) {
  uint32* mt = context_.mt;
  context_.byte_buffer = 0;
  mt[0] = seed;
  for (int i = 1; i < kMTNumWords; ++i) {
    mt[i] = 1664525u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<uint32>(i);
  }
  context_.next_index = kMTNumWords;
}

void MTRandom::InitArray(const uint32* key, int seed_length) {
  CHECK(seed_length > 0);
  uint32* mt = context_.mt;
  mt[0] = 19650218u;
  for (int i = 1; i < kMTNumWords; ++i) {
    mt[i] =
        1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<uint32>(i);
  }
  int i = 1;
  int j = 0;
  for (int k = std::max(kMTNumWords, seed_length); k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] +
            static_cast<uint32>(j);
    ++i;
    ++j;
    if (i >= kMTNumWords) {
      mt[0] = mt[kMTNumWords - 1];
      i = 1;
    }
    if (j >= seed_length) j = 0;
  }
  for (int k = kMTNumWords - 1; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) -
            static_cast<uint32>(i);
    ++i;
    if (i >= kMTNumWords) {
      mt[0] = mt[kMTNumWords - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;
  context_.byte_buffer = 0;
  context_.next_index = kMTNumWords;
}

void MTRandom::InitRaw(const uint32* words, int num_words) {
  CHECK(num_words == kMTNumWords) << ": InitRaw num_words mismatch.";
  memcpy(context_.mt, words, sizeof(context_.mt));
  context_.next_index = kMTNumWords;
}

void MTRandom::Cycle() {
  uint32* mt = context_.mt;
  for (int k = 0; k < kMTNumWords; ++k) {
    const uint32 next = mt[(k + 1) % kMTNumWords];
    const uint32 y = (mt[k] & 0x80000000u) | (next & 0x7FFFFFFFu);
    mt[k] = mt[(k + 397) % kMTNumWords] ^ (y >> 1) ^ kMatrix[next & 1];
  }
  context_.next_index = 0;
}

uint32 MTRandom::Rand32() {
  if (context_.next_index > kMTNumWords - 1) Cycle();
  uint32 y = context_.mt[context_.next_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint8 MTRandom::Rand8() {
  if (context_.bytes_left == 0) {
    context_.byte_buffer = Rand32();
    context_.bytes_left = 3;
  } else {
    context_.byte_buffer >>= 8;
    --context_.bytes_left;
  }
  return static_cast<uint8>(context_.byte_buffer);
}

uint16 MTRandom::Rand16() {
  const uint16 high = Rand8();
  return static_cast<uint16>((high << 8) | Rand8());
}

uint64 MTRandom::Rand64() {
  const uint64 high = Rand32();
  return (high << 32) | Rand32();
}
