// Collects the text of every log line written while it lives, for tests
// that check what was logged.
#ifndef TESTING_LOG_LINES_H_
#define TESTING_LOG_LINES_H_

#include <string>
#include <vector>

#include "base/log_sink.h"

namespace testing {

class LogLines : public LogSink {
 public:
  LogLines() { AddLogSink(this); }
  ~LogLines() override { RemoveLogSink(this); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  void Send(const Entry& e) override { lines.emplace_back(e.text, e.text_length); }

  std::vector<std::string> lines;
};

}  // namespace testing

#endif  // TESTING_LOG_LINES_H_
