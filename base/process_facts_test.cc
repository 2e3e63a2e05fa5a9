#include "base/process_facts.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/procfs.h"
#include "base/site_settings.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

TEST_CASE("the production domain suffix is cut from the host name, other domains stay") {
  const std::string production = std::string("web7") + base::site::kProductionDomainSuffix;
  const std::string longer = std::string("web7.east") + base::site::kProductionDomainSuffix;
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {production, "web7"},
      {longer, longer},  // the suffix must start at the first '.'
      {"web7.example.org", "web7.example.org"},
      {"web7", "web7"},
      {"", ""},
  };
  for (const auto& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(base::internal::ShortHostname(c.name.c_str()), c.expected);
  }
  char buf[1024];
  gethostname(buf, sizeof buf);
  buf[sizeof buf - 1] = '\0';
  EXPECT_EQ(std::string(Hostname()), base::internal::ShortHostname(buf));
  EXPECT_EQ(Hostname(), Hostname());
}

TEST_CASE("GetCurrentDirectory grows its buffer for a long path and keeps the string on failure") {
  const testing::ChildResult r = testing::RunInChild([] {
    testing::TempDir tmp;
    std::string path = tmp.path();
    while (path.size() < 600) {
      path += "/a_rather_long_directory_name";
      mkdir(path.c_str(), 0700);
    }
    EXPECT_EQ(chdir(path.c_str()), 0);
    std::string dir = "old";
    EXPECT(GetCurrentDirectory(&dir));
    char real[4096];
    EXPECT_EQ(dir, std::string(realpath(path.c_str(), real)));
    // A removed working directory: getcwd fails with ENOENT.
    std::string removed = path + "/gone";
    mkdir(removed.c_str(), 0700);
    EXPECT_EQ(chdir(removed.c_str()), 0);
    rmdir(removed.c_str());
    dir = "old";
    EXPECT_FALSE(GetCurrentDirectory(&dir));
    EXPECT_EQ(dir, "old");
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("LimitPhysicalMemory limits the address space to a share of physical memory") {
  const int64 physical = PhysicalMem();
  REQUIRE_GT(physical, 0);
  const testing::ChildResult r = testing::RunInChild([&] {
    EXPECT_EQ(LimitPhysicalMemory(0.5, false), 0);
    int64 expected = static_cast<int64>(physical * 0.5);
    if (expected > 2147483647) expected = 2147483647;
    EXPECT_EQ(GetPhysicalMemoryLimit(), expected);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  if (physical * 0.5 > 2147483647.0) {
    EXPECT(r.err.find("exceed the maximum possible (due rlimit structure). ") !=
           std::string::npos);
    EXPECT(r.err.find("Enforcing limit of 2147483647 instead.") != std::string::npos);
  }
  EXPECT_DEATH(LimitPhysicalMemory(0.005, false), "Check failed: fraction >= 0.01 ");
}

TEST_CASE("LimitPhysicalMemory varies the cap by the process id") {
  const double multipliers[4] = {1.0, 0.95, 0.90, 0.85};
  for (int i = 0; i < 8; ++i) {
    const testing::ChildResult r = testing::RunInChild([&] {
      const double m = multipliers[getpid() % 4];
      const double share = static_cast<double>(static_cast<int64>(PhysicalMem() * 0.9 * m));
      const int64 expected = share > 2147483647.0 ? static_cast<int64>(2147483647.0 * m)
                                                  : static_cast<int64>(share);
      EXPECT_EQ(LimitPhysicalMemory(0.9, true), 0);
      EXPECT_EQ(GetPhysicalMemoryLimit(), expected);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  }
}
