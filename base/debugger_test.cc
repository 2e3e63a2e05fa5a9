#include "base/debugger.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/failure_flags.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

// Runs body in a child that first prints its process id on a line of its
// own; the debugger commands' output follows on stdout.
testing::ChildResult RunPrintingPid(const std::function<void()>& body) {
  return testing::RunInChild([&] {
    printf("%d\n", getpid());
    fflush(stdout);
    body();
  });
}

std::string PidLine(const testing::ChildResult& r) { return r.out.substr(0, r.out.find('\n')); }

}  // namespace

TEST_CASE("debugger command tokens expand to the process id, executable, invoker and percent") {
  const testing::ChildResult r = RunPrintingPid([] {
    InvokeDebuggerWithCommand("Invoker",
                              "echo %p %f %w 100%% INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0");
  });
  const std::string pid = PidLine(r);
  EXPECT_EQ(r.out, pid + "\n" + pid + " /proc/" + pid + "/exe Invoker 100% "
                       "INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0\n");
}

TEST_CASE("a bad debugger token ends the command's child with status 1") {
  const struct {
    const char* command;
    const char* message;
  } cases[] = {
      {"echo %q INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0", "Unknown token '%q'\n"},
      {"echo INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0 %", "Unexpected trailing '%'\n"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.command);
    const testing::ChildResult r = testing::RunInChild([&] {
      // Wait for the command's child here, to see its status.
      InvokeDebuggerWithCommand("t", c.command);
      int status = 0;
      const pid_t child = wait(&status);
      printf("%d %d %d", child > 0, WIFEXITED(status), WEXITSTATUS(status));
    });
    EXPECT_EQ(r.out, "1 1 1");
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_CASE("InvokeDebugger uses debugger_command for any invoker, the environment only for failures") {
  const testing::ChildResult r = RunPrintingPid([] {
    setenv("TAVREL_DEBUG_ON_FAILURE", "echo INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0 env", 1);
    InvokeDebugger("InitTavrel");
    wait(nullptr);
    // Another text equal to the handler's name is another invoker.
    const std::string copy = kFailureSignalHandlerName;
    InvokeDebugger(copy.c_str());
    wait(nullptr);
    InvokeDebugger(kFailureSignalHandlerName);
    wait(nullptr);
    FLAGS_debugger_command = "echo INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0 flag %w";
    InvokeDebugger("InitTavrel");
    wait(nullptr);
  });
  const std::string pid = PidLine(r);
  EXPECT_EQ(r.out, pid + "\nINVOKE_DEBUGGER_WAIT_FOR_ATTACH=0 env /proc/" + pid + "/exe " + pid +
                       "\nINVOKE_DEBUGGER_WAIT_FOR_ATTACH=0 flag InitTavrel\n");
  EXPECT_DEATH(InvokeDebugger(nullptr), "Check failed: invoker_name != NULL ");
}

TEST_CASE("without a terminal the invoker stops itself until the debugger continues it") {
  testing::TempDir tmp;
  const std::string record = tmp.File("record");
  // A recording debugger: notes its arguments, waits until the invoker has
  // stopped, continues it and ends.
  const std::string script = tmp.File("debugger.sh");
  FILE* f = fopen(script.c_str(), "w");
  REQUIRE(f != nullptr);
  fprintf(f,
          "echo \"$@\" > %s\n"
          "while ! grep -q '^State:.T' /proc/$1/status; do sleep 0.01; done\n"
          "kill -CONT $1\n",
          record.c_str());
  fclose(f);
  const testing::ChildResult r = testing::RunInChild([&] {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    FLAGS_debugger_command = "/bin/sh " + script + " %p %w";
    InvokeDebugger("InitTavrel");
    printf("continued");
  }, 30);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0 && r.out == "continued"), r.Describe());
  if (r.skipped) return;  // no debugger wrote the record
  const std::string args = testing::ReadFileOrDie(record);
  EXPECT(args.find(" InitTavrel\n") != std::string::npos);
}

TEST_CASE("IsDebuggerAttached tells whether a tracer is attached, whatever the process name") {
  // The name's length moves "TracerPid:" through the file.
  for (const char* name : {"a", "base_test", "fifteen_chars__"}) {
    CAPTURE(name);
    const testing::ChildResult r = testing::RunInChild([&] {
      prctl(PR_SET_NAME, name);
      printf("%d", IsDebuggerAttached());
    });
    EXPECT_EQ(r.out, "0");
  }
  const pid_t child = fork();
  REQUIRE(child >= 0);
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    _exit(IsDebuggerAttached() ? 0 : 1);
  }
  int status = 0;
  REQUIRE(waitpid(child, &status, 0) == child);
  EXPECT(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
