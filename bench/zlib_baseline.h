// zlib as the baseline of the compressor benchmarks: a whole buffer
// compressed at a level, and uncompressed again to check a round trip.
#ifndef BENCH_ZLIB_BASELINE_H_
#define BENCH_ZLIB_BASELINE_H_

#include <stddef.h>

#include <string>

namespace bench {

// The zlib format of input at level (1 to 9).
std::string ZlibCompress(const std::string& input, int level);

// True when packed uncompresses to exactly input.
bool ZlibUncompressesTo(const std::string& packed, const std::string& input);

}  // namespace bench

#endif  // BENCH_ZLIB_BASELINE_H_
