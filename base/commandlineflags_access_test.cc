#include "base/commandlineflags_access.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_exit.h"
#include "testing/death.h"
#include "testing/test.h"

DEFINE_int32(access_int, 0, "an int");
DEFINE_string(access_string, "start", "a string");
DEFINE_bool(access_bool, false, "a bool");
DEFINE_double(access_double, 1.5, "a double");
DEFINE_FLAG(int32, access_typed, 4, "a typed int");

namespace {

TEST_CASE("SetCommandLineOption sets a value and reports it") {
  FlagSaver saver;
  EXPECT_EQ(SetCommandLineOption("access_int", "12"), "access_int set to 12\n");
  EXPECT_EQ(FLAGS_access_int, 12);
  CommandLineFlagInfo info;
  REQUIRE(GetCommandLineFlagInfo("access_int", &info));
  EXPECT_FALSE(info.is_default);
  EXPECT_EQ(info.current_value, "12");
  EXPECT_EQ(info.default_value, "0");
  std::string value;
  EXPECT(GetCommandLineOption("access_int", &value));
  EXPECT_EQ(value, "12");
  EXPECT_EQ(SetCommandLineOption("no_such_access_flag", "1"), "");
  EXPECT_FALSE(GetCommandLineOption("no_such_access_flag", &value));
  EXPECT_FALSE(GetCommandLineOption(nullptr, &value));
}

TEST_CASE("a rejected value leaves the flag and writes the error") {
  const testing::ChildResult r = testing::RunInChild([] {
    const std::string result = SetCommandLineOption("access_int", "x");
    printf("[%s] %d", result.c_str(), FLAGS_access_int);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "[] 0");
  EXPECT_EQ(r.err,
            "ERROR: illegal value 'x' specified for int32 flag 'access_int'\n");
}

TEST_CASE("the three setting modes") {
  FlagSaver saver;
  // kSetIfDefault on an unmodified flag sets it.
  EXPECT_EQ(
      SetCommandLineOptionWithMode("access_string", "first", kSetIfDefault),
      "access_string set to first\n");
  // ...and then leaves the modified flag alone, without a newline.
  EXPECT_EQ(
      SetCommandLineOptionWithMode("access_string", "second", kSetIfDefault),
      "access_string set to first");
  EXPECT_EQ(FLAGS_access_string, "first");

  // kSetDefault on an unmodified flag changes default and value.
  EXPECT_EQ(SetCommandLineOptionWithMode("access_double", "2.5", kSetDefault),
            "access_double set to 2.5\n");
  CommandLineFlagInfo info = GetCommandLineFlagInfoOrDie("access_double");
  EXPECT_EQ(info.default_value, "2.5");
  EXPECT_EQ(info.current_value, "2.5");
  EXPECT(info.is_default);
  // On a modified flag only the default changes.
  SetCommandLineOption("access_double", "3");
  SetCommandLineOptionWithMode("access_double", "4", kSetDefault);
  info = GetCommandLineFlagInfoOrDie("access_double");
  EXPECT_EQ(info.default_value, "4");
  EXPECT_EQ(info.current_value, "3");
}

TEST_CASE("a direct assignment makes the flag not default") {
  FlagSaver saver;
  FLAGS_access_bool = true;
  CommandLineFlagInfo info;
  REQUIRE(GetCommandLineFlagInfo("access_bool", &info));
  EXPECT_FALSE(info.is_default);
  EXPECT_EQ(info.current_value, "true");
  EXPECT_EQ(info.flag_ptr, &FLAGS_access_bool);
}

TEST_CASE("flag information describes plain and typed flags") {
  CommandLineFlagInfo info;
  REQUIRE(GetCommandLineFlagInfo("access_string", &info));
  EXPECT_EQ(info.name, "access_string");
  EXPECT_EQ(info.type, "string");
  EXPECT_EQ(info.description, "a string");
  EXPECT_EQ(info.filename, "base/commandlineflags_access_test.cc");
  EXPECT_FALSE(info.has_validator_fn);
  REQUIRE(GetCommandLineFlagInfo("access_typed", &info));
  EXPECT_EQ(info.type, "");
  EXPECT_EQ(info.current_value, "4");
  EXPECT(info.flag_ptr == nullptr);
  EXPECT_FALSE(GetCommandLineFlagInfo(nullptr, &info));
}

TEST_CASE("defining files are cleaned of build prefixes") {
  const testing::ChildResult r = testing::RunInChild([] {
    struct Case {
      const char* name;
      const char* file;
    } cases[] = {{"clean_a", "x/y/tavrel3/base/x"},
                 {"clean_b", "/abs/x"},
                 {"clean_c", "/tavrel3/base/y"},
                 {"clean_d", "a/tavrel3/b/tavrel3/c"}};
    for (const Case& c : cases) {
      static int32 storage[8];
      static int n = 0;
      FlagRegisterer(c.name, "int32", "", c.file, &storage[n], &storage[n + 1]);
      n += 2;
      printf("%s;", GetCommandLineFlagInfoOrDie(c.name).filename.c_str());
    }
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "base/x;abs/x;tavrel3/base/y;c;");
}

TEST_CASE("GetAllFlags sorts by file, then by name") {
  const testing::ChildResult r = testing::RunInChild([] {
    static int32 s[8];
    FlagRegisterer("all_b2", "int32", "", "base/zz_b", &s[0], &s[1]);
    FlagRegisterer("all_a2", "int32", "", "base/zz_a", &s[2], &s[3]);
    FlagRegisterer("all_b1", "int32", "", "base/zz_b", &s[4], &s[5]);
    FlagRegisterer("all_a1", "int32", "", "base/zz_a", &s[6], &s[7]);
    base::RetiredFlag_int32("all_retired");
    std::vector<CommandLineFlagInfo> flags;
    GetAllFlags(&flags);
    for (const CommandLineFlagInfo& f : flags) {
      if (f.name.compare(0, 4, "all_") == 0) printf("%s ", f.name.c_str());
    }
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "all_a1 all_a2 all_b1 all_b2 ");
}

bool AcceptAll(const char*, int32) { return true; }
bool AcceptSmall(const char*, int32 v) { return v < 100; }
bool NonEmpty(const char*, const std::string& v) { return !v.empty(); }

TEST_CASE("one validator per flag, replaceable only through null") {
  const testing::ChildResult r = testing::RunInChild([] {
    printf("%d", RegisterFlagValidator(&FLAGS_access_int, &AcceptSmall));
    printf("%d", RegisterFlagValidator(&FLAGS_access_int, &AcceptSmall));
    printf("%d", RegisterFlagValidator(&FLAGS_access_int, &AcceptAll));
    printf("%d", GetCommandLineFlagInfoOrDie("access_int").has_validator_fn);
    printf("[%s]", SetCommandLineOption("access_int", "500").c_str());
    printf("%d", RegisterFlagValidator(&FLAGS_access_int, nullptr));
    printf("[%s]", SetCommandLineOption("access_int", "500").c_str());
    static int32 not_a_flag;
    printf("%d", RegisterFlagValidator(&not_a_flag, &AcceptAll));
    printf("%d", RegisterFlagValidator(&FLAGS_access_string, &NonEmpty));
    printf("%d", base::IsValidFlagValue("access_string", ""));
    printf("%d", base::IsValidFlagValue("access_string", "x"));
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "1101[]1[access_int set to 500\n]0101");
  EXPECT(r.err.find("Ignoring RegisterValidateFunction() for flag "
                    "'access_int': validate-fn already registered") !=
         std::string::npos);
  EXPECT(r.err.find("ERROR: failed validation of new value '500' for flag "
                    "'access_int'\n") != std::string::npos);
  EXPECT(r.err.find(": no flag found at that address") != std::string::npos);
}

TEST_CASE("IsValidFlagValue parses without changing the flag") {
  EXPECT(base::IsValidFlagValue("access_int", "0x10"));
  EXPECT_FALSE(base::IsValidFlagValue("access_int", "ten"));
  EXPECT_FALSE(base::IsValidFlagValue("no_such_access_flag", "1"));
  EXPECT_EQ(FLAGS_access_int, 0);
}

TEST_CASE("a FlagSaver restores set and directly assigned flags") {
  {
    FlagSaver saver;
    SetCommandLineOption("access_int", "77");
    FLAGS_access_string = "assigned";
    int32 typed = 9;
    FLAGS_access_typed.Write(&typed);
    SetCommandLineOptionWithMode("access_bool", "true", kSetDefault);
  }
  EXPECT_EQ(FLAGS_access_int, 0);
  EXPECT_EQ(FLAGS_access_string, "start");
  EXPECT_EQ(base::GetFlag(FLAGS_access_typed), 4);
  EXPECT_EQ(FLAGS_access_bool, false);
  CommandLineFlagInfo info = GetCommandLineFlagInfoOrDie("access_bool");
  EXPECT_EQ(info.default_value, "false");
  EXPECT(info.is_default);
  EXPECT(GetCommandLineFlagInfoOrDie("access_int").is_default);
}

TEST_CASE("GetCommandLineFlagInfoOrDie on a missing flag") {
  EXPECT_DEATH(GetCommandLineFlagInfoOrDie("no_such_access_flag"),
               ": flag no_such_access_flag does not exist");
  const testing::ChildResult r = testing::RunInChild([] {
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    const CommandLineFlagInfo info =
        GetCommandLineFlagInfoOrDie("no_such_access_flag");
    base::FlagInternal::CatchExit(nullptr);
    printf("%d[%s]", caught, info.name.c_str());
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "1[]");
  EXPECT_EQ(r.err,
            "FATAL ERROR: flag name 'no_such_access_flag' doesn't exist\n");
}

}  // namespace
