// Test support: tag strings written readably, with "[02]", "[03]" and other
// "[hh]" for the bytes of those hexadecimal values. Test code only.
#ifndef STATS_RAVLIN_UTIL_TAG_TEXT_TEST_UTIL_H_
#define STATS_RAVLIN_UTIL_TAG_TEXT_TEST_UTIL_H_

#include <cstdlib>
#include <string>

namespace stats_ravlin {
namespace util {
namespace testing {

inline std::string T(const std::string& readable) {
  std::string out;
  for (size_t i = 0; i < readable.size(); ++i) {
    if (readable[i] == '[' && i + 3 < readable.size() && readable[i + 3] == ']') {
      out.push_back(static_cast<char>(std::strtol(readable.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(readable[i]);
    }
  }
  return out;
}

}  // namespace testing
}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_TAG_TEXT_TEST_UTIL_H_
