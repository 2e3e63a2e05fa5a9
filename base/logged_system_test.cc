#include "base/logged_system.h"

#include <sys/wait.h>

#include <string>

#include "base/commandlineflags_access.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("the status is the wait status of the shell") {
  EXPECT_EQ(LoggedSystem("exit 3", 5), 768);
  EXPECT_EQ(LoggedSystem("true", 5), 0);
  // $$ is the shell itself: it dies of the signal.
  const int status = LoggedSystem("kill -9 $$", 5);
  EXPECT(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), 9);
}

TEST_CASE("output and error output are collected, appended to the string") {
  std::string output = "before\n";
  const int status =
      GetStatusOutput("echo out; echo err >&2; read x; echo \"[$x]\"", &output);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "before\nout\nerr\n[]\n");  // stdin is /dev/null
}

TEST_CASE("a line longer than the buffer arrives in pieces, whole") {
  std::string output;
  EXPECT_EQ(
      GetStatusOutput("head -c 25000 /dev/zero | tr '\\0' x; echo", &output),
      0);
  EXPECT_EQ(output, std::string(25000, 'x') + "\n");
}

TEST_CASE("the command, output and status are logged at the given level") {
  const testing::ChildResult r = testing::RunInChild([] {
    SetCommandLineOption("v", "2");
    LoggedSystem("echo hello; exit 1", 2);
    LoggedSystem("echo quiet", 3);
  });
  EXPECT(r.exited);
  EXPECT(r.err.find("Executing command: echo hello; exit 1") !=
         std::string::npos);
  EXPECT(r.err.find("Command output: hello\n") != std::string::npos);
  EXPECT(r.err.find("Exit status: 256") != std::string::npos);
  EXPECT(r.err.find("quiet") == std::string::npos);
}

}  // namespace
