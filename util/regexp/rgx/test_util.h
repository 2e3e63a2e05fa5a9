// Helpers shared by the tests of this directory: compiling a pattern to a
// program and collecting log lines.
#ifndef UTIL_REGEXP_RGX_TEST_UTIL_H_
#define UTIL_REGEXP_RGX_TEST_UTIL_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log_sink.h"
#include "testing/test.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"

namespace rgx {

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

// Collects the log lines written while it lives.
class LogLines : public LogSink {
 public:
  LogLines() { AddLogSink(this); }
  ~LogLines() override { RemoveLogSink(this); }
  void Send(const Entry& e) override {
    lines.push_back({e.severity, std::string(e.text, e.text_length)});
  }
  // The number of lines containing text.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.second.find(text) != std::string::npos;
    return n;
  }
  // The first line containing text, or "".
  std::string Find(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.second.find(text) != std::string::npos) return l.second;
    }
    return "";
  }
  std::vector<std::pair<int, std::string>> lines;
};

}  // namespace rgx

#endif  // UTIL_REGEXP_RGX_TEST_UTIL_H_
