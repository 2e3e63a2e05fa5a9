#include "base/commandlineflags_registry.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_exit.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

DEFINE_bool(registry_test_bool, true, "a bool");
DEFINE_int32(registry_test_int32, -7, "an int32");
DEFINE_int64(registry_test_int64, 1LL << 40, "an int64");
DEFINE_uint64(registry_test_uint64, 18446744073709551615ULL, "a uint64");
DEFINE_double(registry_test_double, 2.5, "a double");
DEFINE_string(registry_test_string, "hello", "a string");
DEFINE_int32(registry_test_no_help, 1, nullptr);

DEFINE_FLAG(bool, registry_test_typed_bool, true, "a typed bool");
DEFINE_FLAG(int32, registry_test_typed_int32, -3, "a typed int32");
DEFINE_FLAG(int64, registry_test_typed_sentinel,
            static_cast<int64>(0xABABABABABABABABull),
            "a typed int64 holding the no-cache pattern");
DEFINE_FLAG(uint64, registry_test_typed_uint64, 5, "a typed uint64");
DEFINE_FLAG(std::string, registry_test_typed_string, "typed", "a typed string");

namespace {

using base::internal::CommandLineFlag;
using base::internal::FlagRegistry;
using base::internal::FlagRegistryLock;

CommandLineFlag* Find(const char* name) {
  FlagRegistry* registry = FlagRegistry::GlobalRegistry();
  FlagRegistryLock lock(registry);
  return registry->FindFlagLocked(name);
}

TEST_CASE("DEFINE_ macros make FLAGS_ globals holding their defaults") {
  EXPECT_EQ(FLAGS_registry_test_bool, true);
  EXPECT_EQ(FLAGS_registry_test_int32, -7);
  EXPECT_EQ(FLAGS_registry_test_int64, int64{1} << 40);
  EXPECT_EQ(FLAGS_registry_test_uint64, kuint64max);
  EXPECT_EQ(FLAGS_registry_test_double, 2.5);
  EXPECT_EQ(FLAGS_registry_test_string, "hello");
  EXPECT_EQ(fLI::FLAGS_noregistry_test_int32, -7);
  EXPECT_EQ(*fLS::FLAGS_noregistry_test_string, "hello");
}

TEST_CASE("registration records name, type, help and defining file") {
  struct Case {
    const char* name;
    const char* type;
    const void* storage;
  } cases[] = {
      {"registry_test_bool", "bool", &FLAGS_registry_test_bool},
      {"registry_test_int32", "int32", &FLAGS_registry_test_int32},
      {"registry_test_int64", "int64", &FLAGS_registry_test_int64},
      {"registry_test_uint64", "uint64", &FLAGS_registry_test_uint64},
      {"registry_test_double", "double", &FLAGS_registry_test_double},
      {"registry_test_string", "string", &FLAGS_registry_test_string},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    CommandLineFlag* flag = Find(c.name);
    REQUIRE(flag != nullptr);
    EXPECT_EQ(std::string(flag->type_name), c.type);
    EXPECT_EQ(std::string(flag->filename),
              "base/commandlineflags_registry_test.cc");
    EXPECT_EQ(flag->current_storage, c.storage);
    EXPECT_FALSE(flag->modified);
    EXPECT_EQ(flag->modification_count, 0);
    FlagRegistry* registry = FlagRegistry::GlobalRegistry();
    FlagRegistryLock lock(registry);
    EXPECT_EQ(registry->FindFlagViaPtrLocked(c.storage), flag);
  }
  EXPECT_EQ(std::string(Find("registry_test_no_help")->help), "");
  EXPECT_EQ(std::string(Find("registry_test_string")->help), "a string");
  EXPECT(Find("no_such_flag_anywhere") == nullptr);
}

TEST_CASE("a typed flag object is its own record, found by name only") {
  CommandLineFlag* flag = Find("registry_test_typed_int32");
  REQUIRE(flag == &FLAGS_registry_test_typed_int32);
  EXPECT_EQ(std::string(flag->type_name), "");
  EXPECT_EQ(std::string(flag->filename),
            "base/commandlineflags_registry_test.cc");
  EXPECT(base::internal::IsEncapsulated(flag));
}

void DefaultSeven(void* storage) { *static_cast<uint64*>(storage) = 7; }

TEST_CASE("GetFlag on a typed flag fills the cache on first use") {
  // A flag object made in a child is surely untouched: no values, nothing
  // cached, until the first read.
  const testing::ChildResult r = testing::RunInChild([] {
    static base::Flag<uint64> fresh("registry_test_fresh", "fresh", "base/x.cc",
                                    &DefaultSeven);
    fresh.Register();
    printf("%d%d",
           fresh.cached_value.load() == base::internal::kFlagValueNotCached,
           fresh.default_storage == nullptr);
    const uint64 value = base::GetFlag(fresh);
    printf(" %llu %llu", static_cast<unsigned long long>(value),
           static_cast<unsigned long long>(fresh.cached_value.load()));
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "11 7 7");

  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_uint64), 5u);
  EXPECT_EQ(FLAGS_registry_test_typed_uint64.cached_value.load(), 5u);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_bool), true);
  EXPECT_EQ(FLAGS_registry_test_typed_bool.cached_value.load(), 1u);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_int32), -3);
  // An int32 is cached sign-extended.
  EXPECT_EQ(FLAGS_registry_test_typed_int32.cached_value.load(),
            static_cast<uint64>(int64{-3}));
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_string), "typed");
}

TEST_CASE("Write is seen by the next lock-free GetFlag") {
  bool v = false;
  FLAGS_registry_test_typed_bool.Write(&v);
  EXPECT_EQ(FLAGS_registry_test_typed_bool.cached_value.load(), 0u);
  EXPECT_FALSE(base::GetFlag(FLAGS_registry_test_typed_bool));
  EXPECT(FLAGS_registry_test_typed_bool.modified);
  EXPECT_EQ(FLAGS_registry_test_typed_bool.modification_count, 1);
  v = true;
  FLAGS_registry_test_typed_bool.Write(&v);
  EXPECT(base::GetFlag(FLAGS_registry_test_typed_bool));

  int32 i = 1 << 30;
  FLAGS_registry_test_typed_int32.Write(&i);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_int32), 1 << 30);
  i = -3;
  FLAGS_registry_test_typed_int32.Write(&i);

  const std::string s = "changed";
  FLAGS_registry_test_typed_string.Write(&s);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_string), "changed");
  std::string read;
  FLAGS_registry_test_typed_string.Read(&read);
  EXPECT_EQ(read, "changed");
}

TEST_CASE("a typed int64 holding the no-cache pattern still reads right") {
  const int64 pattern = static_cast<int64>(0xABABABABABABABABull);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_sentinel), pattern);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_sentinel), pattern);
  const int64 other = 12;
  FLAGS_registry_test_typed_sentinel.Write(&other);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_sentinel), 12);
  FLAGS_registry_test_typed_sentinel.Write(&pattern);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_typed_sentinel), pattern);
}

TEST_CASE("GetFlag on plain values returns them") {
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_bool), true);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_int64), int64{1} << 40);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_double), 2.5);
  EXPECT_EQ(base::GetFlag(FLAGS_registry_test_string), "hello");
}

TEST_CASE("GetByName reads flags of the asked type only") {
  bool b = false;
  EXPECT(base::GetByName("registry_test_bool", &b));
  EXPECT(b);
  int32 i = 0;
  EXPECT(base::GetByName("registry_test_int32", &i));
  EXPECT_EQ(i, -7);
  EXPECT(base::GetByName("registry_test_typed_int32", &i));
  EXPECT_EQ(i, -3);
  std::string s;
  EXPECT(base::GetByName("registry_test_string", &s));
  EXPECT_EQ(s, "hello");
  EXPECT_FALSE(base::GetByName("registry_test_string", &i));
  EXPECT_FALSE(base::GetByName("no_such_flag_anywhere", &i));
  EXPECT_FALSE(base::GetByName(nullptr, &i));
}

TEST_CASE("retired flags are accepted once or many times, never read") {
  EXPECT(base::RetiredFlag_int32("registry_test_retired"));
  EXPECT(base::RetiredFlag_int32("registry_test_retired"));
  EXPECT(base::RetiredFlag<bool>("registry_test_retired_bool"));
  bool is_bool = false;
  EXPECT(base::IsRetiredFlag("registry_test_retired", &is_bool));
  EXPECT_FALSE(is_bool);
  EXPECT(base::IsRetiredFlag("registry_test_retired_bool", &is_bool));
  EXPECT(is_bool);
  EXPECT_FALSE(base::IsRetiredFlag("registry_test_int32", &is_bool));
  EXPECT_FALSE(base::IsRetiredFlag("no_such_flag_anywhere", &is_bool));

  const testing::ChildResult r = testing::RunInChild([] {
    int32 v = 0;
    if (base::GetByName("registry_test_retired", &v)) _exit(3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "ERROR: accessing retired flag 'registry_test_retired'\n");
}

TEST_CASE("conflicting definitions end the process with their messages") {
  struct Case {
    const char* what;
    std::function<void()> define;
    const char* message;
  } cases[] = {
      {"same file twice",
       [] {
         static int32 v, d;
         FlagRegisterer("registry_test_int32", "int32", "x",
                        "base/commandlineflags_registry_test.cc", &v, &d);
       },
       "ERROR: something wrong with flag 'registry_test_int32' in file "
       "'base/commandlineflags_registry_test.cc'.  One possibility: file "
       "'base/commandlineflags_registry_test.cc' is being linked both "
       "statically and dynamically into this executable. e.g. some files "
       "listed as srcs to a test and also listed as srcs of some shared lib "
       "deps of the same test.\n"},
      {"two files",
       [] {
         static int32 v, d;
         FlagRegisterer("registry_test_int32", "int32", "x", "base/other.cc",
                        &v, &d);
       },
       "ERROR: flag 'registry_test_int32' was defined more than once (in files "
       "'base/commandlineflags_registry_test.cc' and 'base/other.cc').\n"},
      {"two types",
       [] {
         static bool v, d;
         FlagRegisterer("registry_test_int32", "bool", "x", "base/other.cc", &v,
                        &d);
       },
       "ERROR: flag 'registry_test_int32' was defined more than once but with "
       "differing types. Defined in files "
       "'base/commandlineflags_registry_test.cc' and 'base/other.cc' with "
       "types 'int32' and 'bool', respectively.\n"},
      {"retired and normal",
       [] { base::RetiredFlag_int32("registry_test_int32"); },
       "ERROR: retired flag 'registry_test_int32' was defined normally in file "
       "'base/commandlineflags_registry_test.cc'.\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const testing::ChildResult r = testing::RunInChild(c.define);
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_CASE("with the exit caught, a duplicate keeps the first definition") {
  const testing::ChildResult r = testing::RunInChild([] {
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    static int32 v = 99, d = 99;
    FlagRegisterer("registry_test_int32", "int32", "x", "base/other.cc", &v,
                   &d);
    base::FlagInternal::CatchExit(nullptr);
    if (!caught) _exit(3);
    if (Find("registry_test_int32")->current_storage !=
        &FLAGS_registry_test_int32) {
      _exit(4);
    }
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE(
    "the type name counts after its last colon; unknown types are fatal") {
  static int32 v = 4, d = 4;
  FlagRegisterer("registry_test_qualified", "fLI::int32", "q", "base/x.cc", &v,
                 &d);
  CommandLineFlag* flag = Find("registry_test_qualified");
  REQUIRE(flag != nullptr);
  EXPECT_EQ(std::string(flag->type_name), "int32");
  EXPECT(base::internal::IsFlagOfType(flag, &base::internal::FlagOps<int32>));

  static float f, g;
  EXPECT_DEATH(
      FlagRegisterer("registry_test_float", "float", "f", "base/x.cc", &f, &g),
      "Unknown flag type 'float'");
}

TEST_CASE("UpdateModifiedBit notices a direct assignment") {
  CommandLineFlag* flag = Find("registry_test_double");
  base::internal::UpdateModifiedBit(flag);
  EXPECT_FALSE(flag->modified);
  FLAGS_registry_test_double = 3.5;
  base::internal::UpdateModifiedBit(flag);
  EXPECT(flag->modified);
  FLAGS_registry_test_double = 2.5;
  flag->modified = false;
}

TEST_CASE("ChangedDirectly compares values by type") {
  CommandLineFlag* s = Find("registry_test_string");
  const std::string a = "a", b = "b";
  EXPECT(base::internal::ChangedDirectly(s, &a, &b));
  EXPECT_FALSE(base::internal::ChangedDirectly(s, &a, &a));
  CommandLineFlag* typed = Find("registry_test_typed_int32");
  const int32 x = 1, y = 2;
  EXPECT_FALSE(base::internal::ChangedDirectly(typed, &x, &y));
}

TEST_CASE("ReportErrorF cuts long messages to 254 characters") {
  const testing::ChildResult r = testing::RunInChild([] {
    const std::string long_text(400, 'z');
    base::internal::ReportErrorF(base::internal::kDoNotDie, "%s",
                                 long_text.c_str());
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, std::string(254, 'z'));
  EXPECT_EXIT(base::internal::ReportError(base::internal::kDie, "bad\n"), 1,
              "bad\n");
}

TEST_CASE("a fatal flag error also becomes the task status, cut to 255 characters") {
  testing::TempDir dir;
  const testing::ChildResult r = testing::RunInChild([&] {
    setenv("TAVREL_STATUS_DIR", dir.path().c_str(), 1);
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    base::internal::ReportError(base::internal::kDie, std::string(300, 'e'));
    const std::string first = testing::ReadFileOrDie(dir.File("STATUS"));
    base::internal::ReportErrorF(base::internal::kDie, "flag %s is bad\n", "x");
    base::internal::ReportError(base::internal::kDoNotDie, "only a warning\n");
    printf("%d %zu %d %s", caught, first.size(), first == std::string(255, 'e'),
           testing::ReadFileOrDie(dir.File("STATUS")).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1 255 1 flag x is bad\n");
}

TEST_CASE("CommandLineFlagsExitInternal exits unless a catcher is installed") {
  EXPECT_EXIT(CommandLineFlagsExitInternal(3), 3, "");
  bool caught = false;
  base::FlagInternal::CatchExit(&caught);
  EXPECT(base::internal::ExitIsCaught());
  CommandLineFlagsExitInternal(3);
  base::FlagInternal::CatchExit(nullptr);
  EXPECT(caught);
  EXPECT_FALSE(base::internal::ExitIsCaught());
}

TEST_CASE("ShutDownCommandLineFlags destroys the registry") {
  const testing::ChildResult r = testing::RunInChild([] {
    (void)base::GetFlag(FLAGS_registry_test_typed_string);
    ShutDownCommandLineFlags();
    // A typed flag object's values went with the registry.
    if (FLAGS_registry_test_typed_string.current_storage != nullptr) _exit(3);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
