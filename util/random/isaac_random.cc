#include "util/random/isaac_random.h"

#include <string.h>

#include "base/logging.h"
#include "util/random/memory_wipe.h"

const SecureRandom::Traits ISAACRandom::kTraits = {sizeof(ISAACRandom), 16,
                                                   1024, 2072};

namespace {

inline void Scramble(uint32& a, uint32& b, uint32& c, uint32& d, uint32& e,
                     uint32& f, uint32& g, uint32& h) {
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
}

}  // namespace

ISAACRandom::ISAACRandom() : ISAACRandom(SeedURandom()) {}

ISAACRandom::ISAACRandom(SeedNone) { memset(&context_, 0, sizeof(context_)); }

ISAACRandom::ISAACRandom(SeedURandom) {
  const bool succeed = SeedWithURandom();
  CHECK(succeed) << "Seeding from /dev/urandom failed.";
}

ISAACRandom::ISAACRandom(SeedRandom) {
  const bool succeed = SeedWithRandom();
  CHECK(succeed) << "Seeding from /dev/random failed.";
}

ISAACRandom::ISAACRandom(SeedString, StringPiece seed) {
  SeedGenerator(reinterpret_cast<const uint8*>(seed.data()),
                static_cast<int>(seed.size()));
}

ISAACRandom::ISAACRandom(SeedWeakRandomSources) { SeedWithWeakRandomSources(); }

ISAACRandom::~ISAACRandom() {
  random_internal::memory_wipe(&context_, sizeof(context_));
}

ISAACRandom* ISAACRandom::Clone() const {
  ISAACRandom* clone = new ISAACRandom(SeedNone());
  clone->context_ = context_;
  return clone;
}

void ISAACRandom::SeedGenerator(const uint8* seed, int len) {
  const int seedlength = len;
  CHECK(seedlength >= 0);
  // Safe: seedlength is known to be non-negative here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
  CHECK(seedlength <= sizeof(context_.rsl32));
#pragma GCC diagnostic pop
  memset(&context_, 0, sizeof(context_));
  memcpy(context_.rsl32, seed, seedlength);
  Init();
}

void ISAACRandom::Init() {
  uint32 a, b, c, d, e, f, g, h;
  a = b = c = d = e = f = g = h = 0x9E3779B9u;
  for (int i = 0; i < 4; ++i) Scramble(a, b, c, d, e, f, g, h);
  for (int pass = 0; pass < 2; ++pass) {
    const uint32* in = pass == 0 ? context_.rsl32 : context_.mem32;
    uint32* m = context_.mem32;
    for (int i = 0; i < 256; i += 8) {
      a += in[i];     b += in[i + 1]; c += in[i + 2]; d += in[i + 3];
      e += in[i + 4]; f += in[i + 5]; g += in[i + 6]; h += in[i + 7];
      Scramble(a, b, c, d, e, f, g, h);
      m[i] = a;     m[i + 1] = b; m[i + 2] = c; m[i + 3] = d;
      m[i + 4] = e; m[i + 5] = f; m[i + 6] = g; m[i + 7] = h;
    }
  }
}

void ISAACRandom::Cycle() {
  uint32* mm = context_.mem32;
  uint32* r = context_.rsl32;
  uint32 a = context_.a;
  uint32 b = context_.b + (++context_.c);
  auto step = [&](uint32 mixed, int i, int i2) {
    const uint32 x = mm[i];
    a = mixed + mm[i2];
    const uint32 y = mm[(x >> 2) & 255] + a + b;
    mm[i] = y;
    b = mm[(y >> 10) & 255] + x;
    r[i] = b;
  };
  for (int half = 0; half < 2; ++half) {
    const int base = half * 128;
    const int other = 128 - base;
    for (int i = 0; i < 128; i += 4) {
      step(a ^ (a << 13), base + i, other + i);
      step(a ^ (a >> 6), base + i + 1, other + i + 1);
      step(a ^ (a << 2), base + i + 2, other + i + 2);
      step(a ^ (a >> 16), base + i + 3, other + i + 3);
    }
  }
  context_.a = a;
  context_.b = b;
  context_.count = 256;
}

uint32 ISAACRandom::Rand32() {
  if (context_.count == 0) Cycle();
  return context_.rsl32[--context_.count];
}

uint8 ISAACRandom::Rand8() {
  if (context_.bytes_left == 0) {
    context_.byte_buffer = Rand32();
    context_.bytes_left = 3;
  } else {
    context_.byte_buffer >>= 8;
    --context_.bytes_left;
  }
  return static_cast<uint8>(context_.byte_buffer);
}

uint16 ISAACRandom::Rand16() {
  const uint16 high = Rand8();
  return static_cast<uint16>((high << 8) | Rand8());
}

uint64 ISAACRandom::Rand64() {
  const uint64 high = Rand32();
  return (high << 32) | Rand32();
}

void ISAACRandom::GetState(uint8* out) const {
  memcpy(out, &context_.count, 4);
  memcpy(out + 4, &context_.a, 4);
  memcpy(out + 8, &context_.b, 4);
  memcpy(out + 12, &context_.c, 4);
  memcpy(out + 16, context_.rsl32, 1024);
  memcpy(out + 1040, context_.mem32, 1024);
  memcpy(out + 2064, &context_.byte_buffer, 4);
  out[2068] = context_.bytes_left;
}

void ISAACRandom::SetState(const uint8* in) {
  memcpy(&context_.count, in, 4);
  memcpy(&context_.a, in + 4, 4);
  memcpy(&context_.b, in + 8, 4);
  memcpy(&context_.c, in + 12, 4);
  memcpy(context_.rsl32, in + 16, 1024);
  memcpy(context_.mem32, in + 1040, 1024);
  memcpy(&context_.byte_buffer, in + 2064, 4);
  context_.bytes_left = in[2068];
  // A count beyond the block would read past it.
  CHECK(context_.count <= 256) << ": ISAACRandom::SetState: bad result count";
  CHECK(context_.bytes_left <= 3) << ": ISAACRandom::SetState: bad byte count";
}
