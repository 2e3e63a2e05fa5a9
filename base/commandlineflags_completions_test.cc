#include "base/commandlineflags_completions.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/stringprintf.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Registers the flags of an imaginary program "prog" whose own file is
// x/y/prog.cc, with neighbours in its package, a sub-package and elsewhere.
void RegisterCompletionFlags() {
  static int32 ints[512];
  static std::string strings[4];
  int n = 0;
  auto add_int = [&](const char* name, const char* help, const char* file) {
    FlagRegisterer(name, "int32", help, file, &ints[n], &ints[n + 1]);
    n += 2;
  };
  add_int("cmpl_a", "first", "x/y/prog.cc");
  add_int("cmpl_ab", "second", "x/y/other.cc");
  add_int("cmpl_abc", "third", "x/y/z/deep.cc");
  add_int("cmpl_abd", "fourth", "elsewhere/e.cc");
  add_int("cmpl_unique_one", "only one", "elsewhere/e.cc");
  add_int("cmpl_col_abcdefghijklmn", "abcdefghijklmnopqrst", "elsewhere/c.cc");
  add_int("cmpl_col_abcdefghijklmo", "short", "elsewhere/c.cc");
  add_int("cmpl_mod_one", "in the module", "x/y/prog.cc");
  add_int("cmpl_mod_two", "zebra in the description", "elsewhere/e.cc");
  strings[0] = strings[1] = "abc";
  FlagRegisterer("cmpl_s1", "string", "a string", "elsewhere/s.cc", &strings[0],
                 &strings[1]);
  strings[2] = strings[3] = "";
  FlagRegisterer("cmpl_s2", "string", "another", "elsewhere/s.cc", &strings[2],
                 &strings[3]);
  static std::vector<std::string> many_names;
  for (int i = 0; i < 120; ++i) {
    many_names.push_back(StringPrintf("cmpl_many_%03d", i));
  }
  for (const std::string& name : many_names) {
    add_int(name.c_str(), "many", "elsewhere/many.cc");
  }
}

// The completion output for word, from a child that exits 0.
std::string Complete(const std::string& word, int columns = 80) {
  const testing::ChildResult r = testing::RunInChild([&] {
    const char* argv[] = {"/usr/bin/prog"};
    ResetArgv(1, argv);
    RegisterCompletionFlags();
    SetCommandLineOption("tab_completion_word", word.c_str());
    SetCommandLineOption("tab_completion_columns",
                         std::to_string(columns).c_str());
    HandleCommandLineCompletions();
    _exit(99);  // not reached
  });
  if (!r.exited || r.exit_code != 0) return "exit: " + r.Describe();
  return r.out;
}

// A line of the long form: the text padded with blanks to 80 columns.
std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST_CASE("a unique prefix completes to the whole name without a newline") {
  EXPECT_EQ(Complete("cmpl_uni"), "--cmpl_unique_one");
  EXPECT_EQ(Complete("--cmpl_uni"), "--cmpl_unique_one");
  // A longer shared prefix completes as far as it goes.
  EXPECT_EQ(Complete("cmpl_col"), "--cmpl_col_abcdefghijklm");
}

TEST_CASE("nothing matching prints nothing") {
  EXPECT_EQ(Complete("cmpl_nothing_like_this"), "");
  // An empty word completes nothing; a word of dashes matches every flag.
  EXPECT_EQ(Complete(""), "exit: child exited with 99; stderr: \"\"");
  const std::string all = Complete("--");
  EXPECT_EQ(Complete("-"), all);
  // The module's flags come first, inside the 98-line cap however many
  // flags the binary has.
  EXPECT(all.find("--cmpl_a [0] first\n") != std::string::npos);
}

TEST_CASE("groups come perfect match first, each indented one less") {
  const std::string out = Complete("cmpl_a");
  // The perfect match, in one long line.
  const std::string first_line =
      Padded("    Details for '--cmpl_a':") + Padded("    --cmpl_a (first)") +
      Padded("    type: int32") + Padded("    default: 0") +
      "    defined: x/y/prog.cc\n";
  EXPECT_EQ(out.substr(0, first_line.size()), first_line);
  EXPECT_EQ(out.substr(first_line.size()),
            "   ==========\n"
            "  -* Matching package flags *-\n"
            "  ----------------------------\n"
            "  --cmpl_ab [0] second\n"
            "  ============================\n"
            " -* Matching sub-package flags *-\n"
            " --------------------------------\n"
            " --cmpl_abc [0] third\n"
            " ================================\n"
            "-* Other flags *-\n"
            "-----------------\n"
            "--cmpl_abd [0] fourth\n"
            "~\n");
}

TEST_CASE("the module group holds the flags of the program's own file") {
  EXPECT_EQ(Complete("cmpl_mod_"),
            " -* Matching module flags *-\n"
            " ---------------------------\n"
            " --cmpl_mod_one [0] in the module\n"
            " ===========================\n"
            "-* Other flags *-\n"
            "-----------------\n"
            "--cmpl_mod_two [0] zebra in the description\n"
            "~\n");
}

TEST_CASE("quotes, dashes and question marks are taken off the word") {
  const std::string plain = Complete("cmpl_mod_?");
  EXPECT_EQ(Complete("--cmpl_mod_?"), plain);
  EXPECT_EQ(Complete("\"--cmpl_mod_?"), plain);
  // One '?' searches names for the text anywhere.
  EXPECT_EQ(Complete("mod_o?"), "--cmpl_mod_one");
  // Three also search the descriptions.
  EXPECT_EQ(Complete("zebra??"), "");
  EXPECT_EQ(Complete("zebra???"), "--cmpl_mod_two");
}

TEST_CASE("string defaults are quoted in the short form") {
  EXPECT_EQ(Complete("cmpl_s"),
            "-* Other flags *-\n"
            "-----------------\n"
            "--cmpl_s1 ['abc'] a string\n"
            "--cmpl_s2 [''] another\n"
            "~\n");
}

TEST_CASE("descriptions are cut to the column count") {
  EXPECT_EQ(Complete("cmpl_col_abcdefghijklm", 40),
            "-* Other flags *-\n"
            "-----------------\n"
            "--cmpl_col_abcdefghijklmn [0] abcdefg...\n"
            "--cmpl_col_abcdefghijklmo [0] short\n"
            "~\n");
}

TEST_CASE("past 98 lines the rest is hidden unless the word ends in +") {
  const std::string limited = Complete("cmpl_many_");
  int lines = 0;
  for (char c : limited) lines += c == '\n';
  EXPECT_EQ(lines, 99);
  EXPECT(limited.find("--cmpl_many_095 [0] many\n") != std::string::npos);
  EXPECT(limited.find("--cmpl_many_096") == std::string::npos);
  EXPECT_EQ(limited.substr(limited.size() - 29),
            "~ (Remaining flags hidden) ~\n");

  const std::string all = Complete("cmpl_many_+");
  lines = 0;
  for (char c : all) lines += c == '\n';
  EXPECT_EQ(lines, 2 + 120 + 1);
  EXPECT_EQ(all.substr(all.size() - 27), "--cmpl_many_119 [0] many\n~\n");
}

}  // namespace
