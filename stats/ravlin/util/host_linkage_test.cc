#include "stats/ravlin/util/host_linkage.h"

#include <unistd.h>

#include <string>

#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

// Stands in for a host with an interpreter launcher: a strong definition
// replaces the library's weak one in this test binary.
bool launcher_linked = false;

}  // namespace

extern "C" bool PythonLauncherLinkage() { return launcher_linked; }

namespace stats_ravlin {
namespace util {
namespace {

TEST_CASE("the executable's path decides RavlinPythonLinkage unless the launcher is linked") {
  ::testing::TempDir dir;
  struct Row {
    const char* target;  // null: no link at all
    bool python;
  } rows[] = {
      {"/usr/bin/python3", true},
      {"/opt/tools/python/bin/runner", true},
      {"/usr/bin/java", false},
      {"/usr/bin/Python3", false},  // case-sensitive
      {nullptr, false},             // unreadable, as without /proc
  };
  int n = 0;
  for (const Row& row : rows) {
    CAPTURE(row.target ? row.target : "(none)");
    const std::string link = dir.path() + "/exe" + std::to_string(n++);
    if (row.target != nullptr) REQUIRE_EQ(symlink(row.target, link.c_str()), 0);
    EXPECT_EQ(internal::LinkTargetNamesPython(link.c_str()), row.python);
  }
  // This test binary's own path names no interpreter.
  EXPECT_FALSE(RavlinPythonLinkage());
  launcher_linked = true;
  EXPECT(RavlinPythonLinkage());
  launcher_linked = false;
}

TEST_CASE("the weak hooks answer false unless a host defines them") {
  EXPECT_FALSE(JavaLauncherLinkage());
  EXPECT_FALSE(RavlinGoLinkage());
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin
