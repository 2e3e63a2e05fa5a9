#include "stats/io/internal/recoverable_error.h"

#include <unistd.h>

#include "testing/death.h"

namespace {

TEST_CASE("a recoverable error is an ERROR line and is counted") {
  testing::ChildResult r = testing::RunInChild([] {
    const int64_t before = RecoverableError::count();
    RecoverableError("./util/thing.cc", 12).stream()
        << "RECOVERABLE ERROR: " << "something is off";
    _exit(RecoverableError::count() == before + 1 ? 0 : 1);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  const size_t at = r.err.find(" thing.cc:12] RECOVERABLE ERROR: something is off\n");
  REQUIRE(at != std::string::npos);
  const size_t line_start = r.err.rfind('\n', at);
  EXPECT_EQ(r.err[line_start == std::string::npos ? 0 : line_start + 1], 'E');
}

}  // namespace
