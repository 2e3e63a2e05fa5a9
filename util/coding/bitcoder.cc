#include "util/coding/bitcoder.h"

#include <string.h>

#include "base/logging.h"
#include "util/coding/bits.h"

namespace {

constexpr std::array<uint64, 65> MakeMasks() {
  std::array<uint64, 65> m{};
  for (int i = 0; i < 64; ++i) m[i] = (uint64{1} << i) - 1;
  m[64] = ~uint64{0};
  return m;
}

constexpr std::array<uint8, 256> MakeLog2Table() {
  std::array<uint8, 256> t{};
  for (int i = 2; i < 256; ++i) t[i] = t[i / 2] + 1;
  return t;
}

}  // namespace

constinit const std::array<uint64, 65> BitEncoder::mask_ = MakeMasks();
constinit const std::array<uint8, 256> BitEncoder::log2_table_ =
    MakeLog2Table();
uint32 BitEncoder::gamma_[256];

void BitEncoder::PutBits(uint32 value, int nbits) {
  assert(nbits >= 0 && nbits <= 32);
  const uint32 bits = static_cast<uint32>(LowBits(value, nbits));
  const int old_nbuf = nbuf_;
  // Bits that do not fit the pending word are dropped here and carried
  // into the next one below.
  buf_ |= static_cast<uint32>(uint64{bits} << old_nbuf);
  nbuf_ += nbits;
  if (nbuf_ >= 32) {
    enc_.put32(buf_);
    nbuf_ -= 32;
    buf_ = (nbuf_ == 0 || old_nbuf == 0) ? 0 : bits >> (32 - old_nbuf);
  }
  assert(LowBits(buf_, nbuf_) == buf_);
}

void BitEncoder::PutUnary(uint32 x) {
  assert(x >= 1);
  if (nbuf_ + uint64{x} <= 32) {
    buf_ |= static_cast<uint32>(((uint64{1} << (x - 1)) - 1) << nbuf_);
    nbuf_ += x;
  } else {
    // Fill the pending word with ones, then whole words of ones, then the
    // rest (the zero included) stays pending.
    enc_.put32(buf_ | static_cast<uint32>(~uint64{0} << nbuf_));
    uint64 r = uint64{x} + nbuf_ - 32;
    while (r > 32) {
      enc_.put32(0xFFFFFFFF);
      r -= 32;
    }
    buf_ = static_cast<uint32>((uint64{1} << (r - 1)) - 1);
    nbuf_ = static_cast<int>(r);
  }
  if (nbuf_ == 32) {
    enc_.put32(buf_);
    buf_ = 0;
    nbuf_ = 0;
  }
}

void BitEncoder::InternalPutGamma(uint32 x) {
  assert(x >= 1);
  int k = 0;
  uint32 rest = x;
  while (rest > 255) {
    k += 8;
    rest >>= 8;
  }
  k += log2_table_[rest];
  PutUnary(k + 1);
  PutBits(x - (uint32{1} << k), k);
}

void BitEncoder::Flush(int pad) {
  const int pad_bits = (8 - nbuf_ % 8) % 8;
  if (pad != 0 && pad_bits != 0) {
    buf_ |= static_cast<uint32>(((uint64{1} << pad_bits) - 1) << nbuf_);
  }
  nbuf_ += pad_bits;
  assert(nbuf_ % 8 == 0);
  while (nbuf_ > 0) {
    enc_.put8(static_cast<unsigned char>(buf_));
    buf_ = static_cast<uint32>(uint64{buf_} >> 8);
    nbuf_ -= 8;
  }
}

uint32 BitEncoder::ReverseBits(int n, uint32 value) {
  if (n == 0) return 0;
  return ::Bits::ReverseBits32(value) >> (32 - n);
}

char* BitEncoder::UnparseLSBFirst(char* text, uint32 value, int n) {
  for (int i = 0; i < n; ++i) text[i] = ((value >> i) & 1) ? '1' : '0';
  text[n] = '\0';
  return text;
}

int BitEncoder::BitsRequired(uint32 n) {
  return n == 0 ? 1 : ::Bits::Log2FloorNonZero(n) + 1;
}

int BitEncoder::BitsRequired64(uint64 n) {
  if (n < (uint64{1} << 32)) return BitsRequired(static_cast<uint32>(n));
  return BitsRequired(static_cast<uint32>(n >> 32)) + 32;
}

void BitEncoder::Initialize() {
  for (uint32 x = 1; x < 256; ++x) {
    unsigned char buffer[8];
    memset(buffer, 0, sizeof buffer);
    BitEncoder be(buffer, sizeof buffer);
    be.InternalPutGamma(x);
    const int length = static_cast<int>(be.Bits());
    be.PutBits(0, 32);  // pushes the pending bits out as a word
    BitDecoder bd(buffer, sizeof buffer);
    uint32 value;
    CHECK(bd.GetBits(length, &value));
    CHECK((value & 0xffffff) == value);
    gamma_[x] = (static_cast<uint32>(length) << 24) | value;
  }

  // Every table code must read back as its value.
  unsigned char buffer[2048];
  memset(buffer, 0, sizeof buffer);
  BitEncoder be(buffer, sizeof buffer);
  for (uint32 i = 1; i < 256; ++i) be.PutGamma(i);
  be.Flush(0);
  BitDecoder bd(buffer, sizeof buffer);
  for (uint32 i = 1; i < 256; ++i) {
    uint32 v;
    CHECK(bd.GetGamma(&v));
    CHECK(v == i);
  }
}

// Builds the gamma table when the library is loaded.
class BitCoderIntializer {
 public:
  BitCoderIntializer() { BitEncoder::Initialize(); }
};
static BitCoderIntializer bcinit;

void BitDecoder::Refill() {
  if (dec_.avail() >= 8) {
    buf_ = dec_.getword();
    nbuf_ = 64;
  } else {
    buf_ = 0;
    nbuf_ = 0;
    while (dec_.avail() > 0) {
      buf_ |= uint64{dec_.get8()} << nbuf_;
      nbuf_ += 8;
    }
  }
}

bool BitDecoder::GetBits(int nbits, uint32* out) {
  CHECK_GE(nbits, 0);
  CHECK_LE(nbits, 32);
  if (nbuf_ >= nbits) {
    *out = static_cast<uint32>(BitEncoder::LowBits(buf_, nbits));
    buf_ >>= nbits;
    nbuf_ -= nbits;
  } else {
    const int need = nbits - nbuf_;
    const uint64 saved = buf_;
    Refill();
    if (nbuf_ < need) return false;
    *out = static_cast<uint32>(saved |
                               (BitEncoder::LowBits(buf_, need) << (nbits - need)));
    buf_ >>= need;
    nbuf_ -= need;
  }
  assert(buf_ == BitEncoder::LowBits(buf_, nbuf_));
  return true;
}

bool BitDecoder::GetUnary(uint32* out) {
  uint64 sum = 0;
  int z = find_rightmost_zero_index(buf_);
  // Bits above nbuf_ are zero, so z >= nbuf_ means every valid bit is a
  // one: count them and load more.
  while (z >= nbuf_) {
    Refill();
    if (nbuf_ == 0) return false;
    sum += z;
    z = find_rightmost_zero_index(buf_);
  }
  buf_ >>= z;
  buf_ >>= 1;
  nbuf_ -= z + 1;
  // Longer runs than PutUnary can write do not fit the result.
  const uint64 x = z + sum + 1;
  if (x > 0xFFFFFFFF) return false;
  *out = static_cast<uint32>(x);
  return true;
}

bool BitDecoder::GetGamma(uint32* out) {
  uint32 u;
  if (!GetUnary(&u)) return false;
  // The longest code the encoder writes has 31 value bits.
  if (u > 32) return false;
  uint32 v;
  if (!GetBits(u - 1, &v)) return false;
  *out = v + (uint32{1} << (u - 1));
  return true;
}
