// Inputs shared by the benchmarks: file contents, the system's license
// texts and reproducible random bytes.
#ifndef BENCH_INPUTS_H_
#define BENCH_INPUTS_H_

#include <stddef.h>

#include <string>

namespace bench {

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Every license text the system ships, concatenated in name order.
std::string LicenseTexts();

// n bytes from a fixed-seed generator, the same on every run; when n is not
// a multiple of 8 the last n % 8 bytes are zero.
std::string RandomBytes(size_t n);

}  // namespace bench

#endif  // BENCH_INPUTS_H_
