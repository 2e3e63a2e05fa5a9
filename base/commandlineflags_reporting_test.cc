#include "base/commandlineflags_reporting.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/build_data.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "testing/death.h"
#include "testing/test.h"

DEFINE_int32(report_int, 0, "x");
DEFINE_string(report_xml, "v<1 & w>2", "a<b & c>d \"q\"");
DEFINE_bool(report_stripped, false, kStrippedFlagHelp);

namespace {

CommandLineFlagInfo Info(const std::string& name, const std::string& type,
                         const std::string& description,
                         const std::string& default_value,
                         const std::string& current_value, bool is_default) {
  CommandLineFlagInfo info;
  info.name = name;
  info.type = type;
  info.description = description;
  info.default_value = default_value;
  info.current_value = current_value;
  info.is_default = is_default;
  return info;
}

TEST_CASE("DescribeOneFlag wraps before column 80 with six-blank lines") {
  std::string groups;
  for (int i = 0; i < 10; ++i)
    groups += (i > 0 ? " " : "") + std::string("abcdefghi");
  const std::string no_blank(100, 'x');
  struct Case {
    const char* what;
    CommandLineFlagInfo info;
    std::string text;
  } cases[] = {
      {"short", Info("f", "int32", "x", "0", "0", true),
       "    -f (x) type: int32 default: 0\n"},
      {"string default quoted, current added",
       Info("s", "string", "d", "abc", "z", false),
       "    -s (d) type: string default: \"abc\" currently: \"z\"\n"},
      {"typed flag without a type", Info("t", "", "d", "1", "1", true),
       "    -t (d) default: 1\n"},
      {"long description", Info("f", "int32", groups, "0", "0", true),
       "    -f (" + groups.substr(0, 69) + "\n      " + groups.substr(70) +
           ") type: int32 default: 0\n"},
      {"no blank", Info("f", "int32", no_blank, "0", "0", true),
       "    -f\n      (" + no_blank + ")\n      type: int32 default: 0\n"},
      {"newline", Info("f", "int32", "first line\nsecond line", "0", "0", true),
       "    -f (first line\n      second line) type: int32 default: 0\n"},
      {"long default",
       Info("f", "string", std::string(50, 'd'), std::string(30, 'v'), "",
            true),
       "    -f (" + std::string(50, 'd') + ") type: string\n      default: \"" +
           std::string(30, 'v') + "\"\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    EXPECT_EQ(DescribeOneFlag(c.info), c.text);
  }
}

// Runs body in a child whose program is /some/dir/<prog> and returns it.
testing::ChildResult InProgram(const char* prog,
                               const std::function<void()>& body) {
  return testing::RunInChild([&] {
    const std::string argv0 = std::string("/some/dir/") + prog;
    const char* argv[] = {argv0.c_str()};
    ResetArgv(1, argv);
    SetUsageMessage("usage text");
    body();
  });
}

TEST_CASE("helpon lists the flags of the named module") {
  testing::ChildResult r = InProgram("prog", [] {
    ShowUsageWithFlagsRestrict("/some/dir/prog",
                               "/commandlineflags_reporting_test.");
  });
  EXPECT_EQ(r.out,
            "prog: usage text\n"
            "\n  Flags from base/commandlineflags_reporting_test.cc:\n"
            "    -report_int (x) type: int32 default: 0\n"
            "    -report_xml (a<b & c>d \"q\") type: string default: \"v<1 & "
            "w>2\"\n");

  // A top-level file matches "/<module>." too.
  r = InProgram("prog", [] {
    static int32 v, d;
    FlagRegisterer("report_top", "int32", "top", "topmod.cc", &v, &d);
    ShowUsageWithFlagsRestrict("prog", "/topmod.");
  });
  EXPECT_EQ(r.out,
            "prog: usage text\n\n  Flags from topmod.cc:\n"
            "    -report_top (top) type: int32 default: 0\n");

  r = InProgram("prog",
                [] { ShowUsageWithFlagsRestrict("prog", "/nomodule."); });
  EXPECT_EQ(r.out, "prog: usage text\n\n  No modules matched: use -helpfull\n");
}

TEST_CASE("files of another directory are set apart by blank lines") {
  const testing::ChildResult r = InProgram("prog", [] {
    static int32 s[6];
    FlagRegisterer("report_d1", "int32", "1", "zzdir/a.cc", &s[0], &s[1]);
    FlagRegisterer("report_d2", "int32", "2", "zzdir/b.cc", &s[2], &s[3]);
    FlagRegisterer("report_d3", "int32", "3", "zzother/c.cc", &s[4], &s[5]);
    ShowUsageWithFlagsMatching("prog", {"zzdir/", "zzother/"}, {});
  });
  EXPECT_EQ(r.out,
            "prog: usage text\n"
            "\n  Flags from zzdir/a.cc:\n"
            "    -report_d1 (1) type: int32 default: 0\n"
            "\n  Flags from zzdir/b.cc:\n"
            "    -report_d2 (2) type: int32 default: 0\n"
            "\n\n"
            "\n  Flags from zzother/c.cc:\n"
            "    -report_d3 (3) type: int32 default: 0\n");
}

TEST_CASE("help and helppackage list the program's package") {
  testing::ChildResult r = InProgram("prog", [] {
    static int32 s[6];
    FlagRegisterer("report_p1", "int32", "1", "zzpkg/prog.cc", &s[0], &s[1]);
    FlagRegisterer("report_p2", "int32", "2", "zzpkg/util.cc", &s[2], &s[3]);
    FlagRegisterer("report_p3", "int32", "3", "zzelse/x.cc", &s[4], &s[5]);
    SetCommandLineOption("help", "true");
    printf("%d", InternalPrintHelp());
  });
  EXPECT_EQ(r.out,
            "prog: usage text\n"
            "\n  Flags from zzpkg/prog.cc:\n"
            "    -report_p1 (1) type: int32 default: 0\n"
            "\n  Flags from zzpkg/util.cc:\n"
            "    -report_p2 (2) type: int32 default: 0\n"
            "\nTry --helpfull to get a list of all flags.\n1");

  r = InProgram("lonely", [] {
    SetCommandLineOption("helppackage", "true");
    printf("%d", InternalPrintHelp());
  });
  EXPECT_EQ(r.out, "\nTry --helpfull to get a list of all flags.\n1");
  EXPECT(r.err.find("Unable to find a package for file=lonely") !=
         std::string::npos);
}

TEST_CASE("the XML report escapes only ampersands and less-than signs") {
  const testing::ChildResult r =
      InProgram("p&<q", [] { ShowXMLOfFlags(ProgramInvocationShortName()); });
  const std::string head =
      "<?xml version=\"1.0\"?>\n<AllFlags>\n"
      "<program>p&amp;&lt;q</program>\n"
      "<usage>usage text</usage>\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  EXPECT(r.out.find("<flag><file>base/commandlineflags_reporting_test.cc</file>"
                    "<name>report_xml</name>"
                    "<meaning>a&lt;b &amp; c>d \"q\"</meaning>"
                    "<default>v&lt;1 &amp; w>2</default>"
                    "<current>v&lt;1 &amp; w>2</current>"
                    "<type>string</type></flag>\n") != std::string::npos);
  EXPECT(r.out.find("report_stripped") == std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 12), "</AllFlags>\n");
}

TEST_CASE("stripped help keeps a flag out of the usage listing") {
  const testing::ChildResult r =
      InProgram("prog", [] { ShowUsageWithFlags("prog"); });
  EXPECT(r.out.find("report_int") != std::string::npos);
  EXPECT(r.out.find("report_stripped") == std::string::npos);
  EXPECT_EQ(strlen(kStrippedFlagHelp), 19u);
}

TEST_CASE("the version report lists the build") {
  const testing::ChildResult r = InProgram("prog", [] { ShowVersion(); });
  const std::string expected_head =
      std::string("prog\n") + BuildData::Timestamp() + "\nBuilt by " +
      BuildData::BuildInfo() + "\nBuilt as " + BuildData::TargetName() +
      "\nBuilt from " + BuildData::ClientInfo() +
      "\nBuild tool: " + BuildData::BuildTool() + "\nBuild target " +
      BuildData::BuildTarget() +
      "\nBuilt with --verifiable=false\nBuild FDO type: plain\nDebug build\n"
      "Binary version: " +
      BuildData::VersionInfo() + "\n\nDependencies:\nNo TOLM version info\n";
  EXPECT_EQ(r.out, expected_head);
}

TEST_CASE("help flags print and exit with their status") {
  struct Case {
    const char* flag;
    int exit_code;
    const char* out_begin;
    const char* err;
  } cases[] = {
      {"--helpfull", 1, "prog: usage text\n", ""},
      {"--helpshort", 1, "prog: usage text\n", ""},
      {"--helpmatch=commandlineflags_reporting_test", 1, "prog: usage text\n",
       ""},
      {"--helpxml", 1, "<?xml version=\"1.0\"?>\n", ""},
      {"--version", 0, "prog\nBuilt on ", ""},
      {"--only_check_args", 0, "", ""},
      {"--unstripped_location", 1, "", "No unstripped location found\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.flag);
    const testing::ChildResult r = testing::RunInChild([&] {
      SetUsageMessage("usage text");
      std::string flag = c.flag;
      std::string prog = "/bin/prog";
      char* argv_array[] = {prog.data(), flag.data(), nullptr};
      int argc = 2;
      char** argv = argv_array;
      ParseCommandLineFlags(&argc, &argv, false);
      _exit(99);
    });
    EXPECT(r.exited);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out.compare(0, strlen(c.out_begin), c.out_begin), 0);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_CASE("without a help flag nothing is printed") {
  const testing::ChildResult r =
      InProgram("prog", [] { printf("%d", InternalPrintHelp()); });
  EXPECT_EQ(r.out, "-1");
}

}  // namespace
