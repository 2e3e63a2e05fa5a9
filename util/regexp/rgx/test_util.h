// Helpers shared by the tests of this directory: compiling a pattern to a
// program, and the log-line collector.
#ifndef UTIL_REGEXP_RGX_TEST_UTIL_H_
#define UTIL_REGEXP_RGX_TEST_UTIL_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {

using ::testing::LogLines;

// The program of pattern, or null when compiling fails; parsing must work.
inline std::unique_ptr<Prog> CompilePattern(const std::string& pattern, int64 max_mem,
                                            bool reversed = false,
                                            Regexp::ParseFlags flags = Regexp::LikePerl) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  REQUIRE_MESSAGE(re != nullptr, status.Text());
  Prog* prog = reversed ? re->CompileToReverseProg(max_mem) : re->CompileToProg(max_mem);
  re->Decref();
  return std::unique_ptr<Prog>(prog);
}

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_TEST_UTIL_H_
