#include "base/debug_writers.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "base/log_message.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

TEST_CASE("each writer sends the text to its own kind of destination") {
  std::string s;
  DebugWriteToString("a", &s);
  DebugWriteToString("bc", &s);
  EXPECT_EQ(s, "abc");

  testing::TempDir dir;
  FILE* file = fopen(dir.File("f").c_str(), "w");
  REQUIRE(file != nullptr);
  DebugWriteToFile("to a stream\n", file);
  fclose(file);
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("f")), "to a stream\n");

  int fds[2];
  REQUIRE_EQ(pipe(fds), 0);
  errno = 17;
  base::DebugWriteToFD("to a descriptor", reinterpret_cast<void*>(intptr_t{fds[1]}));
  EXPECT_EQ(errno, 17);
  close(fds[1]);
  char buf[64] = {};
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 15);
  close(fds[0]);
  EXPECT_EQ(std::string(buf), "to a descriptor");
}

TEST_CASE("stderr writes keep errno even when the write fails") {
  testing::ChildResult r = testing::RunInChild([] {
    DebugWriteToStderr("visible\n", nullptr);
    close(2);
    errno = 33;
    DebugWriteToStderr("lost\n", nullptr);
    base::DebugWriteToFD("lost\n", reinterpret_cast<void*>(intptr_t{2}));
    printf("%d", errno);
  });
  EXPECT_EQ(r.err, "visible\n");
  EXPECT_EQ(r.out, "33");
}

TEST_CASE("a stream writer appends to a log message") {
  testing::ChildResult r = testing::RunInChild([] {
    base_logging::LogMessage message(__FILE__, __LINE__, base_logging::WARNING);
    DebugWriteToStream("part one, ", &message);
    DebugWriteToStream("part two", &message);
  });
  EXPECT(r.err.find("] part one, part two\n") != std::string::npos);
}

void Hook(const void* const*, int, DebugWriter, void*) {}

TEST_CASE("the stack-trace hook is replaced and removed by Register") {
  EXPECT((DebugStackTraceHook::GetHook() == nullptr));
  DebugStackTraceHook::Register(&Hook);
  EXPECT((DebugStackTraceHook::GetHook() == &Hook));
  DebugStackTraceHook::Register(nullptr);
  EXPECT((DebugStackTraceHook::GetHook() == nullptr));
}

}  // namespace
