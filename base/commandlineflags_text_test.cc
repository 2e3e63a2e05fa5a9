#include "base/commandlineflags_text.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_exit.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

DEFINE_int32(text_int, 1, "an int");
DEFINE_string(text_string, "s", "a string");
DEFINE_bool(text_bool, false, "a bool");

namespace {

TEST_CASE("flags as text are --name=value lines") {
  CommandLineFlagInfo a = GetCommandLineFlagInfoOrDie("text_int");
  CommandLineFlagInfo b = GetCommandLineFlagInfoOrDie("text_string");
  EXPECT_EQ(TheseCommandlineFlagsIntoString({b, a}),
            "--text_string=s\n--text_int=1\n");
  const std::string all = CommandlineFlagsIntoString();
  EXPECT(all.find("--text_int=1\n") != std::string::npos);
  EXPECT(all.find("--text_bool=false\n") != std::string::npos);
}

TEST_CASE("flags written to a file read back for the named program only") {
  testing::TempDir dir;
  const std::string file = dir.File("saved");
  {
    FlagSaver saver;
    SetCommandLineOption("text_int", "42");
    SetCommandLineOption("text_string", "kept");
    REQUIRE(AppendFlagsIntoFile(file, "myprog"));
  }
  const std::string contents = testing::ReadFileOrDie(file);
  EXPECT_EQ(contents.compare(0, 7, "myprog\n"), 0);
  EXPECT(contents.find("--text_int=42\n") != std::string::npos);
  EXPECT(contents.find("--flagfile=") == std::string::npos);

  testing::ChildResult r = testing::RunInChild([&] {
    const char* argv[] = {"/bin/myprog"};
    ResetArgv(1, argv);
    const bool ok = ReadFromFlagsFile(file, "myprog", false);
    printf("%d %d %s", ok, FLAGS_text_int, FLAGS_text_string.c_str());
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "1 42 kept");

  r = testing::RunInChild([&] {
    const char* argv[] = {"/bin/otherprog"};
    ResetArgv(1, argv);
    const bool ok = ReadFromFlagsFile(file, "myprog", false);
    printf("%d %d %s", ok, FLAGS_text_int, FLAGS_text_string.c_str());
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "1 1 s");
  EXPECT_FALSE(AppendFlagsIntoFile(dir.File("missing/dir/file"), nullptr));
}

TEST_CASE("ReadFlagsFromString changes all flags or none") {
  {
    FlagSaver saver;
    const testing::ChildResult r = testing::RunInChild([] {
      const bool ok = ReadFlagsFromString(
          "--text_int=5\n--text_bool=maybe\n--text_string=new\n", nullptr,
          false);
      printf("%d %d %d %s", ok, FLAGS_text_int, FLAGS_text_bool,
             FLAGS_text_string.c_str());
    });
    EXPECT(r.exited);
    EXPECT_EQ(r.out, "0 1 0 s");
    EXPECT_EQ(r.err,
              "ERROR: illegal value 'maybe' specified for bool flag "
              "'text_bool'\n");
  }
  // Unknown names are only reported; values set by the text are not marked
  // as given on the command line.
  const testing::ChildResult r = testing::RunInChild([] {
    const bool ok = ReadFlagsFromString("--text_int=6\n--unknown_text_flag=1\n",
                                        nullptr, false);
    printf("%d %d %d %d", ok, FLAGS_text_int,
           GetCommandLineFlagInfoOrDie("text_int").is_default,
           base::SpecifiedOnCommandLine("text_int"));
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.out, "1 6 0 0");
  EXPECT_EQ(r.err,
            "ERROR: flag 'unknown_text_flag' specified in user-provided string "
            "does not exist\n");
  EXPECT_EXIT(ReadFlagsFromString("--text_int=x\n", nullptr, true), 1,
              "ERROR: illegal value 'x' specified for int32 flag 'text_int'\n");
}

}  // namespace
