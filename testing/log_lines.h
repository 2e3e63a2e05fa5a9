// Collects every log line written while it lives, from any thread, for
// tests that check what was logged:
//
//   testing::LogLines log;
//   DoSomethingThatWarns();
//   EXPECT_EQ(log.Count("disk full"), 1);
#ifndef TESTING_LOG_LINES_H_
#define TESTING_LOG_LINES_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"

namespace testing {

class LogLines : public LogSink {
 public:
  struct Line {
    int severity;
    std::string text;
  };

  LogLines() { AddLogSink(this); }
  ~LogLines() override { RemoveLogSink(this); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  void Send(const Entry& e) override {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back({e.severity, std::string(e.text, e.text_length)});
  }

  // The texts so far, in order.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> texts;
    for (const Line& l : lines_) texts.push_back(l.text);
    return texts;
  }

  // The lines so far with their severities.
  std::vector<Line> entries() const {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }

  // The texts, each followed by a newline.
  std::string Joined() const {
    std::string all;
    for (const std::string& l : lines()) all += l + "\n";
    return all;
  }

  // How many lines contain text.
  int Count(std::string_view text) const {
    int n = 0;
    for (const std::string& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }

  // The first line containing text, or "" (then *severity is untouched).
  std::string Find(std::string_view text, int* severity = nullptr) const {
    for (const Line& l : entries()) {
      if (l.text.find(text) == std::string::npos) continue;
      if (severity != nullptr) *severity = l.severity;
      return l.text;
    }
    return "";
  }

  // Whether some line starts with prefix.
  bool HasPrefix(std::string_view prefix) const {
    for (const std::string& l : lines()) {
      if (l.starts_with(prefix)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Line> lines_;  // guarded by mu_
};

}  // namespace testing

#endif  // TESTING_LOG_LINES_H_
