// Varints and bit codes. Every varint parser (with a limit, without one,
// backward) agrees on where each varint of the input
// ends and what it holds, and the shortest encoding of that value is no
// longer; the two-value form decodes its own encodings. The bit decoder
// reads fields, unary and gamma codes as the encoder writes them: what it
// accepts, written again, is exactly the bits it read.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "util/coding/bitcoder.h"
#include "util/coding/varint.h"

namespace {

void CheckVarints(const std::string& bytes) {
  // Room past the end for the parsers that read without a limit.
  std::string padded = bytes + std::string(Varint::kMax64, '\0');
  const char* const base = padded.data();
  const char* const limit = base + bytes.size();
  const char* p = base;
  while (p < limit) {
    uint32 v32 = 0, w32 = 0;
    uint64 v64 = 0, w64 = 0;
    const char* end32 = Varint::Parse32WithLimit(p, limit, &v32);
    const char* end64 = Varint::Parse64WithLimit(p, limit, &v64);
    const char* free32 = Varint::Parse32(p, &w32);
    const char* free64 = Varint::Parse64(p, &w64);
    if (end32 != nullptr) {
      CHECK(end32 == free32);
      CHECK_EQ(v32, w32);
      CHECK(end64 == end32);
      CHECK_EQ(v64, v32);
      CHECK_LE(Varint::Length32(v32), end32 - p);
      char buf[Varint::kMax32];
      CHECK_EQ(Varint::Encode32(buf, v32) - buf, Varint::Length32(v32));
    } else if (free32 != nullptr) {
      CHECK_GT(free32, limit);  // the only reason for the limited form to fail
    }
    if (end64 == nullptr) break;
    CHECK(end64 == free64);
    CHECK_EQ(v64, w64);
    CHECK_LE(Varint::Length64(v64), end64 - p);
    // Backward from its end, the first varint of the input starts at the
    // input's start.
    if (p == base) {
      uint64 back = 0;
      CHECK(Varint::Parse64BackwardSlow(end64, base, &back) == base);
      CHECK_EQ(back, v64);
    }
    p = end64;
  }

  // The two-value decoder takes encodings of two or more bytes.
  uint32 a = 0, b = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) >= 0x80 &&
      Varint::DecodeTwo32ValuesSlow(base, &a, &b) != nullptr) {
    std::string again;
    Varint::EncodeTwo32Values(&again, a, b);
    if (again.size() >= 2) {
      uint32 a2 = 0, b2 = 0;
      CHECK(Varint::DecodeTwo32ValuesSlow(again.data(), &a2, &b2) ==
            again.data() + again.size());
      CHECK_EQ(a2, a);
      CHECK_EQ(b2, b);
    } else {
      CHECK_LT(a, 16u);
      CHECK_LT(b, 16u);
    }
  }
}

// True when the first n bits (lowest first in each byte) of x and y agree.
bool SameBits(const std::string& x, const std::string& y, uint64 n) {
  for (uint64 i = 0; i < n; ++i) {
    const int bx = (static_cast<unsigned char>(x[i / 8]) >> (i % 8)) & 1;
    const int by = (static_cast<unsigned char>(y[i / 8]) >> (i % 8)) & 1;
    if (bx != by) return false;
  }
  return true;
}

void CheckBits(const std::string& ops, const std::string& bits) {
  BitDecoder decoder(bits.data(), bits.size());
  std::string written(bits.size() + 16, '\0');
  BitEncoder encoder(&written[0], written.size());
  for (const char op : ops) {
    uint32 value = 0;
    const int kind = static_cast<unsigned char>(op) % 3;
    if (kind == 0) {
      const int n = static_cast<unsigned char>(op) / 3 % 33;
      if (!decoder.GetBits(n, &value)) break;
      encoder.PutBits(value, n);
    } else if (kind == 1) {
      if (!decoder.GetUnary(&value)) break;
      CHECK_GE(value, 1u);
      encoder.PutUnary(value);
    } else {
      if (!decoder.GetGamma(&value)) break;
      CHECK_GE(value, 1u);
      encoder.PutGamma(value);
    }
  }
  const uint64 n = encoder.Bits();
  CHECK_LE(n, 8 * bits.size());
  encoder.Flush(0);
  CHECK(SameBits(written, bits, n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider provider(data, size);
  const std::string ops = provider.ConsumeRandomLengthString(64);
  const std::string rest = provider.ConsumeRemainingBytesAsString();
  CheckVarints(rest);
  CheckBits(ops, rest);
  return 0;
}
