#include "thread/python_stack_size.h"

#include <stdlib.h>
#include <unistd.h>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Stands in for a host that links the interpreter launcher: a strong
// definition replaces the library's weak one.
bool launcher_linked = false;

}  // namespace

extern "C" bool PythonLauncherLinkage() { return launcher_linked; }

TEST_CASE("stack sizes pass unchanged without the interpreter launcher") {
  for (unsigned long size : {0ul, 16384ul, 65536ul, 1048576ul}) {
    CAPTURE(size);
    EXPECT_EQ(thread::python::MaybeAdjustStackSize(size, "ThreadPool"), size);
  }
}

TEST_CASE("with the launcher, small stacks grow outside tests and are reported in tests") {
  struct Row {
    unsigned long size;
    unsigned long outside_tests;
  } rows[] = {{0, 0}, {65536, 245760}, {245759, 245760}, {245760, 245760}, {300000, 300000}};
  for (const Row& row : rows) {
    CAPTURE(row.size);
    const testing::ChildResult r = testing::RunInChild([&row] {
      launcher_linked = true;
      unsetenv("TEST_TMPDIR");
      _exit(thread::python::MaybeAdjustStackSize(row.size, "ThreadPool") == row.outside_tests
                ? 0
                : 3);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    if (row.outside_tests != row.size) {
      EXPECT(r.err.find("ThreadPool thread stack size increased to 245760 for non-test "
                        "Python use.") != std::string::npos);
    }
  }
  const testing::ChildResult in_test = testing::RunInChild([] {
    launcher_linked = true;
    setenv("TEST_TMPDIR", "/tmp", 1);
    _exit(thread::python::MaybeAdjustStackSize(65536, "EventManager") == 65536 ? 0 : 3);
  });
  EXPECT_MESSAGE((in_test.exited && in_test.exit_code == 0), in_test.Describe());
  EXPECT(in_test.err.find("EventManager thread stack size of 65536 might be too small for "
                          "Python callbacks.") != std::string::npos);
}
