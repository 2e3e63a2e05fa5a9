#include "file/bandwidthlimit/ratelimit.h"

#include "base/commandlineflags_access.h"
#include "testing/test.h"

namespace {

TEST_CASE("copy_bwlimit is an int64 flag, 0 by default, with its help text") {
  const CommandLineFlagInfo info = GetCommandLineFlagInfoOrDie("copy_bwlimit");
  EXPECT_EQ(info.type, "int64");
  EXPECT_EQ(info.default_value, "0");
  EXPECT_EQ(info.description,
            "Limit copy transfer rate.  In KB/s, so '500' means 500 KB/s. A value of <=0 is "
            "ignored.");
  EXPECT_EQ(info.filename, "file/bandwidthlimit/ratelimit.cc");
  EXPECT_EQ(FLAGS_copy_bwlimit, 0);
}

}  // namespace
