#include <string>

#include "base/tavrel_initializer.h"
#include "stats/ravlin/util/unsafe_shared_string.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

// Outside an anonymous namespace: REQUIRE_MODULE_INITIALIZED declares the
// initializer object in the enclosing one.
TEST_CASE("the stats context's module initialiser creates the shared empty string") {
  if (!testing::RunningInFreshProcess(
          "the stats context's module initialiser creates the shared empty string")) {
    return;
  }
  EXPECT_DEATH(stats_ravlin::util::UnsafeSharedString(), "Check failed: empty_obj_ != nullptr ");
  REQUIRE_MODULE_INITIALIZED(ravlin);
  const stats_ravlin::util::UnsafeSharedString empty;
  EXPECT_EQ(empty.AsStringPiece(), "");
  EXPECT_EQ(empty.hash64(), stats_ravlin::util::internal::kEmptyHash);
}
