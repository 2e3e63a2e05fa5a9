#include "base/coredump.h"

#include <errno.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/failure_flags.h"
#include "testing/test.h"

TEST_CASE("core patterns expand %p and %%, drop other escapes and fit the buffer") {
  const struct {
    const char* pattern;
    int size;
    const char* expected;
  } cases[] = {
      {"/var/cores/core.%p.%%.%x", 64, "/var/cores/core.1234.%."},
      {"/var/cores/core.%p.%%.%x", 8, "/var/co"},
      {"core.%p", 7, "core.1"},
      {"trailing %", 64, "trailing "},
      {"@core", 65, "@core"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.pattern);
    CAPTURE(c.size);
    char buffer[64];
    base::TranslateCorePattern(1234, c.pattern, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.expected);
  }
}

TEST_CASE("an empty pattern names the core \"core\", or after the id with the pid flag") {
  FlagSaver saver;
  FLAGS_userspace_coredumper_pattern = "";
  char buffer[65];
  base::DetermineUserspaceCorefilePath(1234, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "core");
  FLAGS_userspace_coredumper_file_includes_pid = true;
  base::DetermineUserspaceCorefilePath(1234, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "core.01234");
  FLAGS_userspace_coredumper_pattern = "/cores/%p";
  base::DetermineUserspaceCorefilePath(99, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "/cores/99");
}

TEST_CASE("core parameters: cleared defaults and the priority limit") {
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof params);
  EXPECT_EQ(params.size, 64u);
  EXPECT_EQ(params.max_length, ~uint64_t{0});
  EXPECT_EQ(params.file_mode, 0600);
  EXPECT_EQ(SetCoreDumpLimitedByPriority(&params, 4096), 0);
  EXPECT_EQ(params.flags, 3);
  EXPECT_EQ(params.max_length, 4096u);

  CoreDumpParameters limited = params;
  limited.flags = 1;  // a plain limit cannot become a priority limit
  errno = 0;
  EXPECT_EQ(SetCoreDumpLimitedByPriority(&limited, 1), -1);
  EXPECT_EQ(errno, EINVAL);

  CoreDumpParameters defaults = params;
  defaults.max_dirty_bytes = 77;
  EXPECT_EQ(SetDefaultCoreDumpParametersInternal(&defaults, sizeof defaults), 64u);
  CoreDumpParameters got;
  GetDefaultCoreDumpParametersInternal(&got, sizeof got);
  EXPECT_EQ(got.max_dirty_bytes, 77u);
  EXPECT_EQ(got.flags, 3);
}
