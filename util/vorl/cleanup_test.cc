#include "util/vorl/cleanup.h"

#include <string>

#include "testing/test.h"

namespace {

// Returns early from the middle; the guard must have run by then.
int EarlyReturn(std::string* log, bool early) {
  auto guard = vorl::MakeCleanup([log] { *log += "cleanup;"; });
  *log += "body;";
  if (early) return 1;
  *log += "rest;";
  return 2;
}

TEST_CASE("a guard runs its callback once when it goes out of scope") {
  int runs = 0;
  {
    auto guard = vorl::MakeCleanup([&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST_CASE("a released guard never runs, and the returned callback still works") {
  int runs = 0;
  auto callback = [&runs] { ++runs; };
  {
    vorl::Cleanup<decltype(callback)> guard(callback);
    auto back = guard.release();
    EXPECT_EQ(runs, 0);
    back();
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(runs, 1);
}

TEST_CASE("an early return runs the guard before the caller continues") {
  std::string log;
  EXPECT_EQ(EarlyReturn(&log, true), 1);
  EXPECT_EQ(log, "body;cleanup;");
  log.clear();
  EXPECT_EQ(EarlyReturn(&log, false), 2);
  EXPECT_EQ(log, "body;rest;cleanup;");
}

}  // namespace
