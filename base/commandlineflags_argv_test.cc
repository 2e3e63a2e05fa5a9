#include "base/commandlineflags_argv.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags_exit.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Runs body in a child and expects it to return normally; the saved
// command line is process state that each test starts afresh.
void InChild(const std::function<void()>& body) {
  const testing::ChildResult r = testing::RunInChild(body);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

#define CHILD_EXPECT(condition)                    \
  do {                                             \
    if (!(condition)) {                            \
      fprintf(stderr, "failed: %s\n", #condition); \
      _exit(10);                                   \
    }                                              \
  } while (0)

TEST_CASE("before any record the program is UNKNOWN with an empty line") {
  InChild([] {
    CHILD_EXPECT(std::string(ProgramInvocationShortName()) == "UNKNOWN");
    CHILD_EXPECT(std::string(ProgramInvocationName()) == "UNKNOWN");
    CHILD_EXPECT(std::string(GetArgv0()) == "UNKNOWN");
    CHILD_EXPECT(std::string(GetArgv()).empty());
    CHILD_EXPECT(GetArgvs().empty());
    CHILD_EXPECT(GetArgvSum() == 0);
  });
}

TEST_CASE("ResetArgv keeps copies, the joined line and its byte sum") {
  InChild([] {
    std::vector<std::string> texts = {"/usr/bin/prog", "a", "b"};
    const char* argv[] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
    ResetArgv(3, argv);
    texts.assign(3, "overwritten");  // the saved line owns its copies
    CHILD_EXPECT(std::string(GetArgv()) == "/usr/bin/prog a b");
    CHILD_EXPECT(std::string(GetArgv0()) == "/usr/bin/prog");
    CHILD_EXPECT(std::string(ProgramInvocationShortName()) == "prog");
    CHILD_EXPECT(GetArgvs().size() == 3 && GetArgvs()[2] == "b");

    const char* two[] = {"a", "b"};
    ResetArgv(2, two);
    CHILD_EXPECT(GetArgvSum() == 97 + 32 + 98);
    CHILD_EXPECT(std::string(ProgramInvocationShortName()) == "a");

    // Bytes count as unsigned and the sum wraps modulo 2^32.
    const std::string high(3, '\xff');
    const char* bytes[] = {high.c_str()};
    ResetArgv(1, bytes);
    CHILD_EXPECT(GetArgvSum() == 3 * 255);
  });
}

TEST_CASE("SetArgv records only the first time") {
  InChild([] {
    const char* first[] = {"first", "x"};
    const char* second[] = {"second"};
    SetArgv(2, first);
    SetArgv(1, second);
    CHILD_EXPECT(std::string(GetArgv()) == "first x");
  });
}

TEST_CASE("ResetArgv without arguments is fatal") {
  EXPECT_DEATH(ResetArgv(0, nullptr), "argc > 0");
}

TEST_CASE("the usage message is set once") {
  InChild([] {
    CHILD_EXPECT(std::string(ProgramUsage()) ==
                 "Warning: SetUsageMessage() never called");
    SetUsageMessage("usage: prog [flags]");
    CHILD_EXPECT(std::string(ProgramUsage()) == "usage: prog [flags]");
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    SetUsageMessage("second");
    base::FlagInternal::CatchExit(nullptr);
    CHILD_EXPECT(caught);
    CHILD_EXPECT(std::string(ProgramUsage()) == "usage: prog [flags]");
  });
  EXPECT_EXIT(
      {
        SetUsageMessage("one");
        SetUsageMessage("two");
      },
      1, "ERROR: SetUsageMessage() called twice\n");
}

}  // namespace
