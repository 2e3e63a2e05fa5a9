#include "base/auxiliary/task_status.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "base/debug_writers.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

namespace {

// Writes a link for a captured stack.
void LinkHook(const void* const*, int depth, DebugWriter writer, void* arg) {
  writer(depth > 0 ? "http://symbolize/stack" : "no-stack", arg);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST_CASE("without TAVREL_STATUS_DIR the status file is not written and that counts as success") {
  testing::ChildResult r = testing::RunInChild([] {
    unsetenv("TAVREL_STATUS_DIR");
    errno = 21;
    const bool ok = base::TaskStatus::CreateStatusFile("text", true);
    printf("%d %d", ok, errno);
  });
  EXPECT_EQ(r.out, "1 21");
}

TEST_CASE("the status file holds the text, moved into place from STATUS.new") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    printf("%d", base::TaskStatus::CreateStatusFile("5 of 20 (25.0%)\n", true));
  });
  EXPECT_EQ(r.out, "1");
  if (r.skipped) return;  // no child wrote the file
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("STATUS")), "5 of 20 (25.0%)\n");
  EXPECT_FALSE(Exists(dir.File("STATUS.new")));
}

TEST_CASE("with a stack-trace hook the status file ends with a link to the stack") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    DebugStackTraceHook::Register(&LinkHook);
    base::TaskStatus::CreateStatusFile("F1216 died", true);
  });
  if (r.skipped) return;  // no child wrote the file
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("STATUS")),
            "F1216 died <a href=\"http://symbolize/stack\"><b>stack trace</b></a>");
  testing::ChildResult no_link = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    DebugStackTraceHook::Register(&LinkHook);
    base::TaskStatus::CreateStatusFile("plain", false);
  });
  EXPECT_EQ(testing::ReadFileOrDie(dir.File("STATUS")), "plain");
}

TEST_CASE("a missing status directory fails and leaves errno alone") {
  testing::ChildResult r = testing::RunInChild([] {
    setenv("TAVREL_STATUS_DIR", "/no/such/dir", 1);
    errno = 5;
    const bool ok = base::TaskStatus::CreateStatusFile("text", false);
    printf("%d %d", ok, errno);
  });
  EXPECT_EQ(r.out, "0 5");
}

}  // namespace
