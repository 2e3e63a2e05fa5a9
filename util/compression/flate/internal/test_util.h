// Helpers shared by the tests of this directory.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_TEST_UTIL_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_TEST_UTIL_H_

#include <stdint.h>

#include <vector>

namespace util {
namespace compression {
namespace flate_testing {

// The canonical Huffman codes of code lengths indexed by symbol (0 for a
// symbol without a code), built independently of the code under test.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int count[16] = {0};
  for (int l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {0};
  uint32_t code = 0;
  for (int l = 1; l < 16; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  }
  return codes;
}

}  // namespace flate_testing
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_TEST_UTIL_H_
