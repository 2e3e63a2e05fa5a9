#include "net/ipv6/flags/flags.h"

#include "base/commandlineflags_access.h"
#include "testing/test.h"

namespace {

TEST_CASE("Preferring IPv6 also turns IPv6 support on") {
  EXPECT_FALSE(FLAGS_experimental_support_ipv6);
  EXPECT_FALSE(FLAGS_experimental_prefer_ipv6);
  EXPECT_EQ(SetCommandLineOption("experimental_prefer_ipv6", "false"),
            "experimental_prefer_ipv6 set to false\n");
  EXPECT_FALSE(FLAGS_experimental_support_ipv6);
  SetCommandLineOption("experimental_prefer_ipv6", "true");
  EXPECT(FLAGS_experimental_prefer_ipv6);
  EXPECT(FLAGS_experimental_support_ipv6);
}

}  // namespace
