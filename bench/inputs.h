// Inputs shared by the benchmarks: file contents, the system's license
// texts, reproducible random bytes and values.
#ifndef BENCH_INPUTS_H_
#define BENCH_INPUTS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace bench {

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Every license text the system ships, concatenated in name order.
std::string LicenseTexts();

// n bytes from a fixed-seed generator, the same on every run; when n is not
// a multiple of 8 the last n % 8 bytes are zero.
std::string RandomBytes(size_t n);

// A reproducible sequence of well-mixed 64-bit values (splitmix64).
class Values {
 public:
  explicit Values(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

}  // namespace bench

#endif  // BENCH_INPUTS_H_
