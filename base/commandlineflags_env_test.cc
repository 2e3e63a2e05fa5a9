#include "base/commandlineflags_env.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags_exit.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Sets an environment variable for one test and removes it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    setenv(name, value, 1);
  }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  const char* name_;
};

TEST_CASE("environment readers give the default when the variable is unset") {
  unsetenv("FLAGS_ENV_TEST_UNSET");
  EXPECT_EQ(BoolFromEnv("FLAGS_ENV_TEST_UNSET", true), true);
  EXPECT_EQ(Int32FromEnv("FLAGS_ENV_TEST_UNSET", -4), -4);
  EXPECT_EQ(Int64FromEnv("FLAGS_ENV_TEST_UNSET", int64{1} << 50),
            int64{1} << 50);
  EXPECT_EQ(Uint64FromEnv("FLAGS_ENV_TEST_UNSET", 9), 9u);
  EXPECT_EQ(DoubleFromEnv("FLAGS_ENV_TEST_UNSET", 0.5), 0.5);
  const char* fallback = "fallback";
  EXPECT_EQ(StringFromEnv("FLAGS_ENV_TEST_UNSET", fallback), fallback);
}

TEST_CASE("environment readers parse with the flag rules") {
  ScopedEnv hex("FLAGS_ENV_TEST_HEX", "0x10");
  EXPECT_EQ(Int32FromEnv("FLAGS_ENV_TEST_HEX", 0), 16);
  EXPECT_EQ(Int64FromEnv("FLAGS_ENV_TEST_HEX", 0), 16);
  EXPECT_EQ(Uint64FromEnv("FLAGS_ENV_TEST_HEX", 0), 16u);
  ScopedEnv yes("FLAGS_ENV_TEST_YES", "Yes");
  EXPECT(BoolFromEnv("FLAGS_ENV_TEST_YES", false));
  ScopedEnv real("FLAGS_ENV_TEST_DOUBLE", "1.25");
  EXPECT_EQ(DoubleFromEnv("FLAGS_ENV_TEST_DOUBLE", 0), 1.25);
  EXPECT_EQ(std::string(StringFromEnv("FLAGS_ENV_TEST_DOUBLE", "x")), "1.25");
}

TEST_CASE("an unparseable environment value exits with the env message") {
  struct Case {
    const char* value;
    std::function<void()> read;
  } cases[] = {
      {"10abc", [] { Int32FromEnv("FLAGS_ENV_TEST_BAD", 0); }},
      {"maybe", [] { BoolFromEnv("FLAGS_ENV_TEST_BAD", false); }},
      {"-1", [] { Uint64FromEnv("FLAGS_ENV_TEST_BAD", 0); }},
      {"2147483648", [] { Int32FromEnv("FLAGS_ENV_TEST_BAD", 0); }},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    ScopedEnv bad("FLAGS_ENV_TEST_BAD", c.value);
    const testing::ChildResult r = testing::RunInChild(c.read);
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("ERROR: error parsing env variable "
                                 "'FLAGS_ENV_TEST_BAD' with value '") +
                         c.value + "'\n");
  }
}

TEST_CASE("with the exit caught, a bad environment value reads as zero") {
  ScopedEnv bad("FLAGS_ENV_TEST_BAD", "10abc");
  const testing::ChildResult r = testing::RunInChild([] {
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    const int32 v = Int32FromEnv("FLAGS_ENV_TEST_BAD", 7);
    const bool b = BoolFromEnv("FLAGS_ENV_TEST_BAD", true);
    base::FlagInternal::CatchExit(nullptr);
    if (!caught || v != 0 || b) _exit(3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
