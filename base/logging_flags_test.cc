// The logging flags with their load-time defaults, and the start-up and
// FATAL paths that use the status file and the event buffer.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/eventbuf.h"
#include "base/init_tavrel.h"
#include "base/logging.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

const char* const kLogFlagNames[] = {
    "logtostderr", "alsologtostderr", "threaded_logging", "stderrthreshold",
    "log_prefix", "minloglevel", "logbuflevel", "logbufsecs",
    "alsologtoemail", "logemaillevel", "logmailer", "log_dir",
    "log_link", "max_log_size", "status_messages_to_status_file",
    "stop_logging_if_full_disk", "log_backtrace_at", "v", "vlog_burst",
    "vmodule",
};

const char kPrintVariable[] = "QUARROW_PRINT_LOGGING_FLAGS";

// Also run by the cases below in a freshly started copy of this binary,
// whose flags took their defaults from the environment it was given: with
// the print variable set it prints each flag's type and default.
TEST_CASE("every logging flag is registered") {
  const bool print = getenv(kPrintVariable) != nullptr;
  for (const char* name : kLogFlagNames) {
    CAPTURE(name);
    CommandLineFlagInfo info;
    const bool found = GetCommandLineFlagInfo(name, &info);
    EXPECT(found);
    if (!print) continue;
    if (found) {
      printf("%s:%s:%s\n", name, info.type.c_str(), info.default_value.c_str());
    } else {
      printf("%s missing\n", name);
    }
  }
}

// The helper's lines, from a new process with the given environment
// (besides PATH and the print switch, nothing).
std::string FlagsWithEnvironment(const std::vector<std::string>& environment) {
  testing::ChildResult r = testing::RunInChild([&] {
    std::vector<std::string> env = environment;
    env.push_back(std::string(kPrintVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "base_test";
    char filter[] = "--test-case=every logging flag is registered";
    char quiet[] = "--minimal";
    char* argv[] = {program, filter, quiet, nullptr};
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  });
  std::string lines;
  size_t start = 0;
  while (start < r.out.size()) {
    const size_t end = r.out.find('\n', start);
    const std::string line = r.out.substr(start, end - start);
    for (const char* name : kLogFlagNames) {
      if (line.rfind(std::string(name) + ":", 0) == 0 || line == std::string(name) + " missing") {
        lines += line + "\n";
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST_CASE("the logging flags and their defaults") {
  EXPECT_EQ(FlagsWithEnvironment({}),
            "logtostderr:bool:false\n"
            "alsologtostderr:bool:false\n"
            "threaded_logging:bool:true\n"
            "stderrthreshold:int32:2\n"
            "log_prefix:bool:true\n"
            "minloglevel:int32:0\n"
            "logbuflevel:int32:0\n"
            "logbufsecs:int32:30\n"
            "alsologtoemail:string:\n"
            "logemaillevel:int32:999\n"
            "logmailer:string:/bin/mail\n"
            "log_dir:string:\n"
            "log_link:string:\n"
            "max_log_size:int32:1800\n"
            "status_messages_to_status_file:bool:false\n"
            "stop_logging_if_full_disk:bool:false\n"
            "log_backtrace_at:string:\n"
            "v:int32:0\n"
            "vlog_burst:uint64:0\n"
            "vmodule:string:\n");
}

TEST_CASE("the environment sets the defaults of five logging flags") {
  struct Row {
    std::vector<std::string> environment;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {{"VOSK_TASK_HANDLE=cell/job/3"}, {"stderrthreshold:int32:3"}},
      {{"VOSK_TASK_HANDLE="}, {"stderrthreshold:int32:3"}},
      {{"TAVREL_MAX_LOG_MB=10"}, {"max_log_size:int32:10"}},
      {{"TAVREL_LOGTOSTDERR=true", "TAVREL_ALSOLOGTOSTDERR=1"},
       {"logtostderr:bool:true", "alsologtostderr:bool:true"}},
      {{"TAVREL_LOG_DIR=/var/x", "TEST_TMPDIR=/var/y"}, {"log_dir:string:/var/x"}},
      {{"TAVREL_LOG_DIR=", "TEST_TMPDIR=/var/y"}, {"log_dir:string:/var/y"}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.environment.front());
    const std::string lines = FlagsWithEnvironment(row.environment);
    for (const std::string& line : row.expected) {
      CAPTURE(line);
      EXPECT_NE(lines.find(line + "\n"), std::string::npos);
    }
  }
}

TEST_CASE("the first FATAL line becomes the task status") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    LOG(FATAL) << "out of widgets";
  });
  EXPECT(r.died());
  if (r.skipped) return;  // no child wrote the file
  const std::string status = testing::ReadFileOrDie(dir.File("STATUS"));
  EXPECT_EQ(status.rfind("F", 0), 0u);
  EXPECT_NE(status.find("] out of widgets\n"), std::string::npos);
}

TEST_CASE("start-up makes the global event buffer when event_buffer_size is set") {
  testing::TempDir dir;
  struct Row {
    const char* flag;
    bool buffer;
  };
  const Row rows[] = {{"--event_buffer_size=5", true}, {"--event_buffer_size=0", false}};
  for (const Row& row : rows) {
    CAPTURE(row.flag);
    testing::ChildResult r = testing::RunInChild([&] {
      std::vector<std::string> args = {"prog", "--log_dir=" + dir.path(), row.flag};
      testing::Args argv(args);
      InitTavrelExceptChangeRootAndUser("", argv.argc(), argv.argv(), true);
      printf("%d", ShowGlobalEventbuffer() != "(no event buffer)");
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT_EQ(r.out, row.buffer ? "1" : "0");
  }
}

}  // namespace
