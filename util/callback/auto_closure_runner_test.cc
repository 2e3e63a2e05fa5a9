#include "util/callback/auto_closure_runner.h"

#include "base/callback_factories.h"
#include "testing/test.h"

namespace {

void Add(int* total, int n) { *total += n; }

TEST_CASE("An AutoClosureRunner runs its closure at the end of the scope") {
  int total = 0;
  {
    AutoClosureRunner runner(NewCallback(&Add, &total, 1));
    EXPECT_EQ(total, 0);
  }
  EXPECT_EQ(total, 1);
}

TEST_CASE("Reset replaces or cancels the pending run") {
  int total = 0;
  {
    AutoClosureRunner runner(NewCallback(&Add, &total, 1));
    runner.Reset(NewCallback(&Add, &total, 10));  // the first is deleted unrun
  }
  EXPECT_EQ(total, 10);
  {
    AutoClosureRunner runner(NewCallback(&Add, &total, 100));
    runner.Reset(nullptr);
  }
  EXPECT_EQ(total, 10);
  { AutoClosureRunner runner(nullptr); }  // runs nothing
  EXPECT_EQ(total, 10);
}

}  // namespace
