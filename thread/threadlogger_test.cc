#include "thread/threadlogger.h"

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/tavrel_initializer.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/thread_name_test_util.h"

DECLARE_bool(threaded_logging);
DECLARE_int32(logbuflevel);

// Runs the "threadlogger" module initialiser, once per process.
static void RunThreadloggerInitializer() { REQUIRE_MODULE_INITIALIZED(threadlogger); }

namespace threadlogger {
namespace {

// Records what reaches it; flushing is slow.
class SlowLogger : public base::Logger {
 public:
  void Write(bool, time_t, const char* message, int message_length) override {
    MutexLock l(&mu_);
    lines_.emplace_back(message, message_length);
  }
  void Flush() override {
    usleep(200000);
    MutexLock l(&mu_);
    ++flushes_;
  }
  uint32 LogSize() override { return 77; }

  std::vector<std::string> lines() {
    MutexLock l(&mu_);
    return lines_;
  }
  int flushes() {
    MutexLock l(&mu_);
    return flushes_;
  }

 private:
  Mutex mu_;
  std::vector<std::string> lines_;
  int flushes_ = 0;
};

// Runs body in a child process, which must end normally.
void InChild(const std::function<void()>& body) {
  const testing::ChildResult r = testing::RunInChild(body);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("Flush returns once the logging thread has flushed, after earlier messages") {
  InChild([] {
    EnableThreadedLogging(0);
    SlowLogger slow;
    ThreadLogWrapper w(&slow);
    w.Write(false, 1, "one\n", 4);
    w.Write(false, 2, "two\n", 4);
    w.Flush();
    CHECK(slow.flushes() == 1);
    CHECK(slow.lines() == std::vector<std::string>({"one\n", "two\n"}));
    CHECK(w.LogSize() == 77);
  });
}

TEST_CASE("a message is cut to 524288 bytes, and messages keep their order across threads") {
  InChild([] {
    EnableThreadedLogging(0);
    SlowLogger slow;
    ThreadLogWrapper w(&slow);
    std::string big(600000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    w.Write(false, 1, big.data(), static_cast<int>(big.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&w, t] {
        for (int i = 0; i < 500; ++i) {
          const std::string line = std::to_string(t) + ":" + std::to_string(i);
          w.Write(false, 1, line.data(), static_cast<int>(line.size()));
        }
      });
    }
    for (auto& t : threads) t.join();
    w.Flush();
    const std::vector<std::string> lines = slow.lines();
    CHECK(lines.size() == 2001);
    CHECK(lines[0] == big.substr(0, 524288));
    int next[4] = {0, 0, 0, 0};
    for (size_t i = 1; i < lines.size(); ++i) {
      const int t = lines[i][0] - '0';
      CHECK(lines[i] == std::to_string(t) + ":" + std::to_string(next[t]));
      ++next[t];
    }
  });
}

TEST_CASE("the module initialiser wraps the severities up to logbuflevel") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_logbuflevel = 2;
    RunThreadloggerInitializer();
    for (int s = 0; s < 4; ++s) {
      const bool wrapped = dynamic_cast<ThreadLogWrapper*>(base::GetLogger(s)) != nullptr;
      CHECK(wrapped == (s <= 2));
    }
    // The thread names itself once it runs.
    for (int i = 0; i < 200 && !thread_testing::ProcessHasThreadNamed("Logger"); ++i) {
      usleep(10000);
    }
    CHECK(thread_testing::ProcessHasThreadNamed("Logger"));
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_NE(r.err.find("Enabling threaded logging for severity ERROR"), std::string::npos);
}

TEST_CASE("with threaded_logging off at start-up no logging thread exists") {
  InChild([] {
    FLAGS_threaded_logging = false;
    RunThreadloggerInitializer();
    usleep(100000);  // a started thread would have named itself by now
    CHECK(!thread_testing::ProcessHasThreadNamed("Logger"));
    CHECK(dynamic_cast<ThreadLogWrapper*>(base::GetLogger(0)) == nullptr);
  });
}

TEST_CASE("a negative message length is fatal") {
  EXPECT_DEATH(
      {
        EnableThreadedLogging(0);
        SlowLogger slow;
        ThreadLogWrapper w(&slow);
        w.Write(false, 0, "", -1);
      },
      "Check failed: message_len >= 0");
}

}  // namespace
}  // namespace threadlogger
