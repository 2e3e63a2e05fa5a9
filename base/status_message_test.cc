#include "base/status_message.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/commandlineflags_declare.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

DECLARE_bool(status_messages_to_status_file);

namespace {

TEST_CASE("a status message logs its progress and, when asked, writes the status file") {
  testing::TempDir dir;
  struct Row {
    long long done, total;
    const char* line;
    const char* file;
  };
  const Row rows[] = {
      {5, 20, "] STATUS: 5 of 20\n", "5 of 20 (25.0%)\n"},
      {1, 3, "] STATUS: 1 of 3\n", "1 of 3 (33.3%)\n"},
      {3, 0, "] STATUS: 3 of 0\n", "3 of 0\n"},
      {7, 5, "] STATUS: 7 of 5\n", "7 of 5\n"},
      {-1, 5, "] STATUS: -1 of 5\n", "-1 of 5\n"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.line);
    testing::ChildResult r = testing::RunInChild([&] {
      setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
      FLAGS_status_messages_to_status_file = true;
      StatusMessage(row.done, row.total);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT(r.err.find(row.line) != std::string::npos);
    EXPECT(r.err.find("] Memory Footprint: ") != std::string::npos);
    EXPECT(r.err.find("K.\n") != std::string::npos);
    EXPECT_EQ(testing::ReadFileOrDie(dir.File("STATUS")), row.file);
  }
}

TEST_CASE("without the flag a status message leaves the status file alone") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    StatusMessage(1, 2);
    FILE* f = fopen(dir.File("STATUS").c_str(), "r");
    printf("%d", f != nullptr);
  });
  EXPECT_EQ(r.out, "0");
}

TEST_CASE("a status file that cannot be written gives a warning") {
  testing::ChildResult r = testing::RunInChild([] {
    setenv("TAVREL_STATUS_DIR", "/no/such/dir", 1);
    PELQStatusMessage("going down");
  });
  EXPECT(r.err.find("] Couldn't write status file, msg: going down: ") != std::string::npos);
}

}  // namespace
