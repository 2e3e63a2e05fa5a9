// Logging once start-up has parsed the flags: every case runs InitTavrel in
// a child process with its own command line.
#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

#include "base/init_tavrel.h"
#include "base/log_destination.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/raw_logging.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

// Runs InitTavrel with the given flags (after the program name), then body,
// in a child. Log files go to a scratch directory.
template <typename F>
testing::ChildResult AfterStartUp(std::vector<std::string> flags, F body) {
  testing::TempDir log_dir;
  flags.push_back("--log_dir=" + log_dir.path());
  return testing::RunInChild([&] {
    std::vector<char*> argv;
    std::string program = "logging_start_up_test";
    argv.push_back(program.data());
    for (std::string& f : flags) argv.push_back(f.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    char** args = argv.data();
    InitTavrelExceptChangeRootAndUser("", &argc, &args, true);
    body();
  });
}

// Prints every write on stdout.
class PrintingLogger : public base::Logger {
 public:
  explicit PrintingLogger(const char* name) : name_(name) {}
  void Write(bool force_flush, time_t, const char* message, int length) override {
    printf("%s(%d):%.*s", name_, force_flush, length, message);
    if (length == 0) printf("\n");
    fflush(stdout);
  }
  void Flush() override {}
  uint32 LogSize() override { return 0; }

 private:
  const char* name_;
};

TEST_CASE("after start-up raw lines below the stderr threshold are dropped") {
  struct Row {
    std::vector<std::string> flags;
    bool warning_written;
  };
  const Row rows[] = {
      {{"--silent_init"}, false},
      {{"--silent_init", "--alsologtostderr"}, true},
      {{"--silent_init", "--logtostderr"}, true},
      {{"--silent_init", "--stderrthreshold=1"}, true},
  };
  for (const Row& row : rows) {
    CAPTURE(row.flags.size());
    CAPTURE(row.flags.back());
    testing::ChildResult r = AfterStartUp(row.flags, [] {
      RAW_LOG(WARNING, "raw warning");
      RAW_LOG(ERROR, "raw error");
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT_EQ(r.err.find("] RAW: raw warning\n") != std::string::npos, row.warning_written);
    EXPECT(r.err.find("] RAW: raw error\n") != std::string::npos);
    EXPECT_EQ(r.err.find("Logging before InitTavrel"), std::string::npos);
  }
}

TEST_CASE("after start-up lines go to the loggers and reach stderr by threshold") {
  testing::ChildResult r = AfterStartUp({"--silent_init"}, [] {
    static PrintingLogger info("info"), error("error");
    base::SetLogger(base_logging::INFO, &info);
    base::SetLogger(base_logging::ERROR, &error);
    LOG(INFO) << "i";      // the INFO logger only
    LOG(WARNING) << "w";   // the INFO logger and the WARNING file
    LOG(ERROR) << "e";     // both loggers, flushed, and stderr by threshold
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  // INFO lines are buffered (logbuflevel 0), higher ones flushed at once.
  EXPECT(r.out.find("info(0):I") != std::string::npos);
  EXPECT(r.out.find("] i\n") != std::string::npos);
  EXPECT(r.out.find("info(1):W") != std::string::npos);
  EXPECT(r.out.find("error(1):E") != std::string::npos);
  EXPECT(r.out.find("info(1):E") != std::string::npos);
  EXPECT_EQ(r.err.find("] i\n"), std::string::npos);
  EXPECT_EQ(r.err.find("] w\n"), std::string::npos);
  EXPECT(r.err.find("] e\n") != std::string::npos);
}

TEST_CASE("logtostderr keeps lines away from the loggers") {
  testing::ChildResult r = AfterStartUp({"--silent_init", "--logtostderr"}, [] {
    static PrintingLogger info("info");
    base::SetLogger(base_logging::INFO, &info);
    LOG(WARNING) << "w";
    printf("only stderr: %d", base_logging::OnlyLogToStderr());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "only stderr: 1");
  EXPECT(r.err.find("] w\n") != std::string::npos);
}

TEST_CASE("log_backtrace_at puts a stack trace in front of the line at that position") {
  const int line = __LINE__ + 5;
  testing::ChildResult r = AfterStartUp(
      {"--silent_init", "--stderrthreshold=1",
       "--log_backtrace_at=logging_start_up_test.cc:" + std::to_string(line)},
      [] {
        LOG(WARNING) << "here";
        LOG(WARNING) << "not here";
      });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const size_t here = r.err.find("]  (stacktrace:\n    @ ");
  REQUIRE(here != std::string::npos);
  EXPECT(r.err.find(") here\n", here) != std::string::npos);
  EXPECT(r.err.find("] not here\n") != std::string::npos);
}

}  // namespace
