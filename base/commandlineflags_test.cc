// Command-line parsing. Every parse runs in a child process: parsing
// records the argument vector and may exit, and both are process state.
#include "base/commandlineflags.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_exit.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

DEFINE_string(parse_x, "", "x");
DEFINE_string(parse_y, "", "y");
DEFINE_string(parse_z, "", "z");
DEFINE_bool(parse_bool, false, "a bool");
DEFINE_int32(parse_int, 0, "an int");
DEFINE_int32(parse_validated, 0, "must be positive");
DEFINE_string(parse_mode, "auto", "Either true or false or auto");
DEFINE_string(parse_described, "", "what the flag is for");

namespace {

using testing::Args;

// Parses args in a child; the child prints "<index>|<argv>" on stdout and
// then what print adds.
testing::ChildResult ParseInChild(
    const std::vector<std::string>& args, bool remove_flags,
    const std::function<void()>& print = [] {}) {
  return testing::RunInChild([&] {
    Args a(args);
    const uint32 index =
        ParseCommandLineFlags(a.argc(), a.argv(), remove_flags);
    printf("%u|%s", index, a.Joined().c_str());
    print();
  });
}

bool Succeeded(const testing::ChildResult& r) {
  return r.exited && r.exit_code == 0;
}

TEST_CASE("the parse moves flag arguments before the others") {
  const std::vector<std::string> args = {
      "prog", "-parse_x=1", "--parse_y", "2", "file1", "--", "-z"};
  testing::ChildResult r = ParseInChild(args, false, [] {
    printf("|%s|%s", FLAGS_parse_x.c_str(), FLAGS_parse_y.c_str());
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "5|prog -parse_x=1 --parse_y 2 -- file1 -z|1|2");

  r = ParseInChild(args, true);
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "1|prog file1 -z");
}

TEST_CASE("boolean flags take no value, a no prefix, or an attached value") {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"prog", "--parse_bool"}, "2|prog --parse_bool|1"},
      {{"prog", "--parse_bool", "false"}, "2|prog --parse_bool false|1"},
      {{"prog", "--parse_bool=no"}, "2|prog --parse_bool=no|0"},
      {{"prog", "--parse_bool", "--noparse_bool=1"},
       "3|prog --parse_bool --noparse_bool=1|0"},
      {{"prog", "-", "x"}, "1|prog - x|0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.out);
    const testing::ChildResult r =
        ParseInChild(c.args, false, [] { printf("|%d", FLAGS_parse_bool); });
    REQUIRE_MESSAGE(Succeeded(r), r.Describe());
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_CASE("errors are collected, printed in key order, then exit 1") {
  const testing::ChildResult r =
      ParseInChild({"prog", "--zzz_unknown", "--parse_int=abc", "--noparse_int",
                    "--aaa_unknown=3", "--parse_x=still_set"},
                   false);
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ERROR: unknown command line flag 'aaa_unknown'\n"
            "ERROR: boolean value (noparse_int) specified for int32 command "
            "line flag\n"
            "ERROR: illegal value 'abc' specified for int32 flag 'parse_int'\n"
            "ERROR: unknown command line flag 'zzz_unknown'\n");
}

TEST_CASE("with the exit caught, a failed parse returns to its caller") {
  const testing::ChildResult r = testing::RunInChild([] {
    bool caught = false;
    base::FlagInternal::CatchExit(&caught);
    Args a({"prog", "--no_such_flag_here", "--parse_x=set", "arg"});
    const uint32 index = ParseCommandLineFlags(a.argc(), a.argv(), false);
    base::FlagInternal::CatchExit(nullptr);
    printf("%d %u %s", caught, index, FLAGS_parse_x.c_str());
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "1 3 set");
  EXPECT_EQ(r.err, "ERROR: unknown command line flag 'no_such_flag_here'\n");
}

TEST_CASE("a value-taking flag given last without a value is an error") {
  struct Case {
    const char* arg;
    const char* message;
  } cases[] = {
      {"--parse_described",
       "ERROR: flag '--parse_described' is missing its argument; flag "
       "description: what the flag is for\n"},
      {"-parse_int",
       "ERROR: flag '-parse_int' is missing its argument; flag description: "
       "an int\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.arg);
    const testing::ChildResult r = ParseInChild({"prog", c.arg}, false);
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_CASE("a dash value for a string flag about true or false is questioned") {
  const testing::ChildResult r =
      ParseInChild({"prog", "--parse_mode", "-x"}, false,
                   [] { printf("|%s", FLAGS_parse_mode.c_str()); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "3|prog --parse_mode -x|-x");
  EXPECT(r.err.find("Did you really mean to set flag 'parse_mode' to the "
                    "value '-x'?") != std::string::npos);
}

TEST_CASE("undefok excuses unknown flags, with or without their no prefix") {
  testing::ChildResult r = ParseInChild(
      {"prog", "--undefok=foo,bar", "--foo", "--nobar=1", "--parse_int=4"},
      false, [] { printf("|%d", FLAGS_parse_int); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "5|prog --undefok=foo,bar --foo --nobar=1 --parse_int=4|4");
  // A known flag listed there is still checked.
  r = ParseInChild({"prog", "--undefok=parse_int", "--parse_int=x"}, false);
  EXPECT_EQ(r.exit_code, 1);
  // A two-argument unknown flag leaves its value among the arguments.
  r = ParseInChild({"prog", "--undefok=foo", "--foo", "value"}, false);
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "3|prog --undefok=foo --foo value");
}

TEST_CASE("after AllowCommandLineReparsing unknown flags are not errors") {
  const testing::ChildResult r = testing::RunInChild([] {
    AllowCommandLineReparsing();
    Args a({"prog", "--later_flag=1"});
    ParseCommandLineFlags(a.argc(), a.argv(), false);
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
}

TEST_CASE("flags set on the command line are marked so") {
  const testing::ChildResult r =
      ParseInChild({"prog", "--parse_int=3"}, false, [] {
        printf("|%d%d", base::SpecifiedOnCommandLine("parse_int"),
               base::SpecifiedOnCommandLine("parse_x"));
      });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "2|prog --parse_int=3|10");
}

TEST_CASE("a flag file applies its sections to matching program names") {
  testing::TempDir dir;
  const std::string file = dir.File("flags");
  testing::WriteFileOrDie(file,
                          "# a comment\n"
                          "--parse_x=always\n"
                          "\n"
                          "   -parse_int=5\n"
                          "otherprog\n"
                          "--parse_y=not for us\n"
                          "nomatch prog\n"
                          "other\n"
                          "--parse_z=ours\n"
                          "--parse_described\n"
                          "--parse_bool\n"
                          "--no_such_flag_in_file=1\n"
                          "pr?g\n"
                          "--parse_mode=globbed\n");
  const testing::ChildResult r =
      ParseInChild({"/some/dir/prog", "--flagfile=" + file}, false, [] {
        printf("|%s|%d|%s|%s|%d|%s|%s", FLAGS_parse_x.c_str(), FLAGS_parse_int,
               FLAGS_parse_y.c_str(), FLAGS_parse_z.c_str(), FLAGS_parse_bool,
               FLAGS_parse_mode.c_str(), FLAGS_parse_described.c_str());
      });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "2|/some/dir/prog --flagfile=" + file +
                       "|always|5||ours|1|globbed|");
  EXPECT_EQ(r.err, "ERROR: flag 'no_such_flag_in_file' specified in " + file +
                       " does not exist\n");
}

TEST_CASE("a program-name line of an asterisk matches every program") {
  testing::TempDir dir;
  const std::string file = dir.File("flags");
  testing::WriteFileOrDie(file, "nothing\n--parse_x=no\n*\n--parse_y=yes\n");
  const testing::ChildResult r = ParseInChild(
      {"anything", "--flagfile=" + file}, false,
      [] { printf("|%s|%s", FLAGS_parse_x.c_str(), FLAGS_parse_y.c_str()); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT(r.out.size() > 6);
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "||yes");
}

TEST_CASE("flag files may name further flag files, but never themselves") {
  testing::TempDir dir;
  const std::string a = dir.File("a"), b = dir.File("b");
  testing::WriteFileOrDie(a, "--parse_x=from a\n--flagfile=" + b + "\n");
  testing::WriteFileOrDie(b, "--parse_y=from b\n--flagfile=" + a + "\n");
  const testing::ChildResult r = ParseInChild(
      {"prog", "--flagfile=" + a}, false,
      [] { printf("|%s|%s", FLAGS_parse_x.c_str(), FLAGS_parse_y.c_str()); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out.substr(r.out.find("|from")), "|from a|from b");
  EXPECT_EQ(r.err,
            "ERROR: flagfile '" + a + "' includes itself; not read again\n");
}

TEST_CASE("an unreadable flag file ends the parse with the system error") {
  const testing::ChildResult r =
      ParseInChild({"prog", "--flagfile=/nonexistent/flags"}, false);
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "/nonexistent/flags: No such file or directory\n");
}

TEST_CASE("bad flag lists end the process at once") {
  struct Case {
    const char* arg;
    const char* message;
  } cases[] = {
      {"--flagfile=,a", "ERROR: empty flaglist entry\n"},
      {"--fromenv=parse_x,,parse_y", "ERROR: empty flaglist entry\n"},
      {"--tryfromenv=-parse_x", "ERROR: flag \"-parse_x\" begins with '-'\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.arg);
    const testing::ChildResult r = ParseInChild({"prog", c.arg}, false);
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_CASE("fromenv and tryfromenv copy flags from FLAGS_ variables") {
  setenv("FLAGS_parse_x", "env x", 1);
  setenv("FLAGS_parse_y", "fromenv", 1);
  unsetenv("FLAGS_parse_z");
  struct Case {
    const char* arg;
    int exit_code;
    const char* out_tail;
    const char* err;
  } cases[] = {
      {"--fromenv=parse_x", 0, "|env x", ""},
      {"--tryfromenv=parse_x,parse_z", 0, "|env x", ""},
      {"--fromenv=parse_z", 1, "",
       "ERROR: FLAGS_parse_z not found in environment\n"},
      {"--fromenv=parse_y", 1, "",
       "ERROR: infinite recursion on environment flag 'fromenv'\n"},
      {"--tryfromenv=no_such_env_flag", 1, "",
       "ERROR: unknown command line flag 'no_such_env_flag' (via --fromenv or "
       "--tryfromenv)\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.arg);
    const testing::ChildResult r = ParseInChild(
        {"prog", c.arg}, false, [] { printf("|%s", FLAGS_parse_x.c_str()); });
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, c.exit_code);
    const std::string tail = c.out_tail;
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())),
              tail);
    EXPECT_EQ(r.err, c.err);
  }
  unsetenv("FLAGS_parse_x");
  unsetenv("FLAGS_parse_y");
}

bool IsPositive(const char*, int32 value) { return value > 0; }

TEST_CASE("a validator that rejects the default fails the parse") {
  testing::ChildResult r = testing::RunInChild([] {
    RegisterFlagValidator(&FLAGS_parse_validated, &IsPositive);
    Args a({"prog"});
    ParseCommandLineFlags(a.argc(), a.argv(), false);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "ERROR: --parse_validated must be set on the commandline (default "
            "value fails validation)\n");

  r = testing::RunInChild([] {
    RegisterFlagValidator(&FLAGS_parse_validated, &IsPositive);
    Args a({"prog", "--parse_validated=-2"});
    ParseCommandLineFlags(a.argc(), a.argv(), false);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "ERROR: failed validation of new value '-2' for flag "
            "'parse_validated'\n");

  r = testing::RunInChild([] {
    RegisterFlagValidator(&FLAGS_parse_validated, &IsPositive);
    Args a({"prog", "--parse_validated=7"});
    ParseCommandLineFlags(a.argc(), a.argv(), false);
    printf("%d", FLAGS_parse_validated);
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "7");
}

TEST_CASE("a retired flag is accepted on the command line and ignored") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::RetiredFlag_int32("parse_retired");
    Args a({"prog", "--parse_retired=3", "rest"});
    printf("%u", ParseCommandLineFlags(a.argc(), a.argv(), false));
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "2");
  EXPECT_EQ(r.err, "ERROR: accessing retired flag 'parse_retired'\n");
}

TEST_CASE("the first parse records the argument vector for a reparse") {
  const testing::ChildResult r = testing::RunInChild([] {
    Args a({"/bin/prog", "--parse_int=8", "tail"});
    ParseCommandLineFlags(a.argc(), a.argv(), true);
    FLAGS_parse_int = 0;
    ReparseCommandLineNonHelpFlags();
    printf("%s|%s|%d", ProgramInvocationShortName(), GetArgv(),
           FLAGS_parse_int);
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "prog|/bin/prog --parse_int=8 tail|8");
}

}  // namespace
