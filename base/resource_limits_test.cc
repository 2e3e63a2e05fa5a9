#include "base/resource_limits.h"

#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/commandlineflags.h"
#include "testing/death.h"
#include "testing/test.h"

TEST_CASE("virtual_memory_limit_mb sets the address-space limit in bytes") {
  const struct {
    int mb;
    const char* expected;  // the soft and hard limit afterwards
  } cases[] = {{1024, "1073741824 1073741824"}, {0, "unchanged"}, {-5, "unchanged"}};
  for (const auto& c : cases) {
    CAPTURE(c.mb);
    const testing::ChildResult r = testing::RunInChild([&] {
      struct rlimit before;
      getrlimit(RLIMIT_AS, &before);
      FLAGS_virtual_memory_limit_mb = c.mb;
      InitResourceLimits();
      struct rlimit after;
      getrlimit(RLIMIT_AS, &after);
      if (after.rlim_cur == before.rlim_cur && after.rlim_max == before.rlim_max) {
        printf("unchanged");
      } else {
        printf("%llu %llu", static_cast<unsigned long long>(after.rlim_cur),
               static_cast<unsigned long long>(after.rlim_max));
      }
    });
    EXPECT_EQ(r.out, c.expected);
    if (c.mb > 0) {
      EXPECT(r.err.find("Virtual memory limit is 1073741824 bytes") != std::string::npos);
    }
  }
}

namespace {

// Lowers the hard limit, then asks for more than it, without the right to
// raise it again.
void AskAboveTheHardLimit() {
  struct rlimit low;
  low.rlim_cur = low.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &low);
  // Root may raise it: drop the capability by becoming nobody.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return;
  FLAGS_virtual_memory_limit_mb = 2048;
  InitResourceLimits();
}

}  // namespace

TEST_CASE("a limit the kernel refuses is fatal") {
  EXPECT_DEATH(AskAboveTheHardLimit(),
               ": cannot set virtual memory limit to 2147483648 bytes: Operation not permitted");
}
