// Varint parsing through a Decoder, beside memcpy of the same bytes.
#include <string.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/harness.h"
#include "util/coding/coder.h"

namespace {

constexpr size_t kStreamBytes = 64 << 20;

// Values of uniformly chosen bit widths 0 to 64, so that every varint
// length from 1 to 10 bytes appears, in an unpredictable order.
std::vector<unsigned char> MixedVarints(uint64* count) {
  std::vector<unsigned char> out(kStreamBytes + Varint::kMax64);
  Encoder e(out.data(), out.size());
  std::mt19937_64 rng(20240601);
  *count = 0;
  while (e.length() < kStreamBytes) {
    const int width = static_cast<int>(rng() % 65);
    const uint64 v = width == 0 ? 0 : rng() >> (64 - width);
    e.put_varint64(v);
    ++*count;
  }
  out.resize(e.length());
  return out;
}

}  // namespace

int main() {
  uint64 count;
  const std::vector<unsigned char> stream = MixedVarints(&count);
  std::vector<unsigned char> copy(stream.size());
  printf("%zu bytes, %llu varints, %.2f bytes each\n", stream.size(),
         static_cast<unsigned long long>(count),
         static_cast<double>(stream.size()) / count);

  bench::Options options;
  options.repetitions = 7;
  options.min_repetition_ms = 200;
  bench::Compare(
      "Decoder::get_varint64, 64 MiB mixed lengths",
      static_cast<int64_t>(stream.size()),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          Decoder d(stream.data(), stream.size());
          uint64 v, sum = 0;
          while (d.get_varint64(&v)) sum += v;
          bench::DoNotOptimize(sum);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(copy.data(), stream.data(), stream.size());
          bench::ClobberMemory();
        }
      },
      options);
  return 0;
}
