// Start-up. InitTavrel runs once per process, so every scenario runs in a
// child of its own.
#include "base/init_tavrel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/tavrel_initializer.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/test.h"

DECLARE_bool(silent_init);
DECLARE_string(mlock_style);
// The data directory flag belongs to the file layer; start-up sets it from
// TEST_TMPDIR by name.
DEFINE_string(datadir, ".", "Data path for big files");

namespace {

// What the initializers below saw, in order.
std::string trace;

}  // namespace

// Runs before flag parsing, right after it, and with the other modules.
REGISTER_MODULE_INITIALIZER(init_test_before, {
  trace += std::string("before(parsed=") + (FlagsParsed() ? "1" : "0") + ") ";
});
REGISTER_MODULE_INITIALIZER_SEQUENCE(init_test_before,
                                     command_line_flags_parsing);
REGISTER_MODULE_INITIALIZER(init_test_after, {
  trace += std::string("after(parsed=") + (FlagsParsed() ? "1" : "0") + ") ";
});
REGISTER_MODULE_INITIALIZER_SEQUENCE(command_line_flags_parsed,
                                     init_test_after);
REGISTER_MODULE_INITIALIZER(init_test_module, {
  KernelVersion v;
  trace +=
      std::string("module(kernel=") + (GetKernelVersion(&v) ? "1" : "0") + ") ";
});

namespace {

// Set in a child that wants init_test_slow to take 150 ms.
bool slow_initializer_wanted = false;

void MaybeTakeLong() {
  if (slow_initializer_wanted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

}  // namespace

REGISTER_MODULE_INITIALIZER(init_test_slow, MaybeTakeLong());
REGISTER_MODULE_INITIALIZER(init_test_slow_early, MaybeTakeLong());

// Runs the early one before start-up, as a static constructor would.
static void RequireSlowEarly() {
  REQUIRE_MODULE_INITIALIZED(init_test_slow_early);
}

namespace {

using testing::Args;

// Runs InitTavrel on args in a child, then after(); logging goes to stderr.
testing::ChildResult InitInChild(
    std::vector<std::string> args, const std::function<void()>& after = [] {}) {
  return testing::RunInChild([&] {
    std::vector<std::string> all = {"/bin/init_test", "--undefok=logtostderr",
                                    "--logtostderr"};
    all.insert(all.end(), args.begin(), args.end());
    Args a(all);
    InitTavrel("usage of init_test", a.argc(), a.argv(), true);
    after();
  });
}

bool Succeeded(const testing::ChildResult& r) {
  return r.exited && r.exit_code == 0;
}

TEST_CASE("start-up parses flags between the marker initializers") {
  const testing::ChildResult r = InitInChild({"--silent_init", "rest"}, [] {
    printf("%s|%d|%s|%s", trace.c_str(), FlagsParsed(), ProgramUsage(),
           FLAGS_silent_init ? "silent" : "loud");
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out,
            "before(parsed=0) after(parsed=1) module(kernel=1) |1|usage of "
            "init_test|loud");
}

TEST_CASE("a slow initializer is reported at INFO once flags are parsed") {
  const testing::ChildResult r = testing::RunInChild([] {
    slow_initializer_wanted = true;
    RequireSlowEarly();  // before start-up: verbose level 4 only
    Args a({"/bin/prog", "--undefok=logtostderr", "--logtostderr"});
    InitTavrel("", a.argc(), a.argv(), false);
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  const std::string finished = "] Finished      module:init_test_slow in ";
  const size_t at = r.err.find(finished);
  REQUIRE(at != std::string::npos);
  EXPECT_EQ(r.err[r.err.rfind('\n', at) + 1], 'I');
  // The figure is at least the 150 ms slept; a loaded machine adds to it.
  EXPECT_GE(atoi(r.err.c_str() + at + finished.size()), 150);
  EXPECT(r.err.find("init_test_slow_early in") == std::string::npos);
}

TEST_CASE("start-up removes the recognised flags when asked") {
  const testing::ChildResult r = testing::RunInChild([] {
    Args a({"/bin/prog", "--silent_init", "one", "--", "--two"});
    InitTavrelExceptChangeRootAndUser(nullptr, a.argc(), a.argv(), true);
    printf("%s|%s", a.Joined().c_str(), ProgramUsage());
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out,
            "/bin/prog one --two|Warning: SetUsageMessage() never called");
}

TEST_CASE("a second start-up is fatal") {
  const testing::ChildResult r = testing::RunInChild([] {
    Args a({"/bin/prog", "--silent_init"});
    InitTavrel("", a.argc(), a.argv(), false);
    Args b({"/bin/prog"});
    InitTavrel("", b.argc(), b.argv(), false);
  });
  EXPECT_MESSAGE(
      testing::DiedWith(r,
                        "Check failed: previous_init_tavrel_state == "
                        "BEFORE_INIT_TAVREL"),
      r.Describe());
}

TEST_CASE("bad flags end start-up with status 1") {
  const testing::ChildResult r = InitInChild({"--no_such_init_flag"});
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT(r.err.find("ERROR: unknown command line flag 'no_such_init_flag'\n") !=
         std::string::npos);
}

TEST_CASE("help flags print and end start-up") {
  const testing::ChildResult r = InitInChild({"--version"});
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.compare(0, 10, "init_test\n"), 0);
}

TEST_CASE("the kernel version is read at start-up") {
  testing::ChildResult r = testing::RunInChild([] {
    KernelVersion v;
    printf("%s|%d", GetKernelVersionString(), GetKernelVersion(&v));
  });
  EXPECT_EQ(r.out, "<Need to call InitTavrel()>|0");

  r = InitInChild({}, [] {
    KernelVersion v;
    REQUIRE(GetKernelVersion(&v));
    printf("%d.%d|%s", v.major, v.minor, GetKernelVersionString());
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  FILE* f = fopen("/proc/version", "r");
  REQUIRE(f != nullptr);
  char line[1024];
  REQUIRE(fgets(line, sizeof line, f) != nullptr);
  fclose(f);
  KernelVersion expected = {-1, -1, -1, -1, 0};
  REQUIRE(ParseKernelVersionString(line, &expected));
  EXPECT_EQ(r.out, std::to_string(expected.major) + "." +
                       std::to_string(expected.minor) + "|" + line);
  // Logged at INFO unless silent.
  EXPECT(r.err.find(line) != std::string::npos);
}

TEST_CASE("kernel version lines parse into five numbers") {
  struct Case {
    const char* text;
    bool ok;
    KernelVersion version;
  } cases[] = {
      {"Linux version 4.15.0-112 (builder) #113 SMP", true, {4, 15, 0, 113, 0}},
      {"Linux version 3.11.10 #1.2 SMP", true, {3, 11, 10, 1, 2}},
      {"Linux version 2.6 (x)", true, {2, 6, 0, -1, 0}},
      {"Linux version 5.4.0 #DEV foo", true, {5, 4, 0, 0, 0}},
      {"Linux version 5.4.0 #gg1", true, {5, 4, 0, 0, 0}},
      {"Linux version 5.4.0 #abc", false, {5, 4, 0, -1, 0}},
      {"Linux version 5", false, {-1, -1, -1, -1, 0}},
      {"Linux version x.4", false, {-1, -1, -1, -1, 0}},
      {"no dot here", false, {-1, -1, -1, -1, 0}},
      {"nodot.blank", false, {-1, -1, -1, -1, 0}},
  };
  // In a child: an unknown patch text is logged.
  const testing::ChildResult r = testing::RunInChild([&] {
    for (const Case& c : cases) {
      KernelVersion v = {-1, -1, -1, -1, 0};
      const bool ok = ParseKernelVersionString(c.text, &v);
      printf("%d %d %d %d %d %d;", ok, v.major, v.minor, v.revision, v.patch,
             v.sub_patch);
    }
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  std::string expected;
  for (const Case& c : cases) {
    const KernelVersion& v = c.version;
    expected += std::to_string(c.ok) + " " + std::to_string(v.major) + " " +
                std::to_string(v.minor) + " " + std::to_string(v.revision) +
                " " + std::to_string(v.patch) + " " +
                std::to_string(v.sub_patch) + ";";
  }
  EXPECT_EQ(r.out, expected);
  EXPECT(r.err.find("Unknown kernel patch version abc") != std::string::npos);
}

TEST_CASE("preallocation takes chunks of at most 32 MiB and frees them") {
  const testing::ChildResult r = InitInChild({"--preallocate_bytes=73400320"});
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  const size_t first = r.err.find("Preallocated 33554432, total of 33554432");
  const size_t second = r.err.find("Preallocated 33554432, total of 67108864");
  const size_t third = r.err.find("Preallocated 6291456, total of 73400320");
  EXPECT(first != std::string::npos);
  EXPECT(second != std::string::npos);
  EXPECT(third != std::string::npos);
  EXPECT((first < second && second < third));
  const testing::ChildResult none = InitInChild({"--preallocate_bytes=-5"});
  EXPECT(none.err.find("Preallocated") == std::string::npos);
}

TEST_CASE("the start-up report lists the arguments unless silent") {
  testing::ChildResult r = InitInChild({"last"});
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  for (const char* text :
       {"Command line arguments:", "argv[0]: '/bin/init_test'",
        "argv[3]: 'last'", "Process id ", "Current working directory /", " at ",
        "Build tool: ", "DEBUG BINARY -- Performance may suffer"}) {
    CAPTURE(text);
    EXPECT(r.err.find(text) != std::string::npos);
  }
  r = InitInChild({"--silent_init", "--nice_priority_level=1"});
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT(r.err.find("Command line arguments:") == std::string::npos);
  EXPECT(r.err.find("Linux version") == std::string::npos);
  EXPECT(r.err.find("Changed the nice priority level") == std::string::npos);
}

TEST_CASE("start-up changes the nice level by the flag") {
  const testing::ChildResult r = InitInChild({"--nice_priority_level=2"}, [] {
    printf("%d", getpriority(PRIO_PROCESS, 0));
  });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, std::to_string(getpriority(PRIO_PROCESS, 0) + 2));
  EXPECT(r.err.find("Changed the nice priority level by 2") !=
         std::string::npos);
}

TEST_CASE("mlock_style is checked and may come from TAVREL_MLOCK_HINT") {
  EXPECT(base::internal::IsValidMlockStyle(""));
  for (const char* style : {"all", "executable", "none", "startup"}) {
    EXPECT(base::internal::IsValidMlockStyle(style));
  }
  EXPECT_FALSE(base::internal::IsValidMlockStyle("ALL"));

  testing::ChildResult r = InitInChild(
      {"--mlock_style=ALL"}, [] { printf("[%s]", FLAGS_mlock_style.c_str()); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "[]");
  EXPECT(r.err.find("invalid mlock_style value: must be '', 'none', "
                    "'startup', 'all' or 'executable', not: 'ALL'") !=
         std::string::npos);

  setenv("TAVREL_MLOCK_HINT", "none", 1);
  r = InitInChild({}, [] { printf("[%s]", FLAGS_mlock_style.c_str()); });
  unsetenv("TAVREL_MLOCK_HINT");
  EXPECT_EQ(r.out, "[none]");
}

TEST_CASE("TEST_TMPDIR becomes the data directory unless it is empty") {
  setenv("TEST_TMPDIR", "/some/tmp", 1);
  testing::ChildResult r =
      InitInChild({}, [] { printf("%s", FLAGS_datadir.c_str()); });
  EXPECT_EQ(r.out, "/some/tmp");
  setenv("TEST_TMPDIR", "", 1);
  r = InitInChild({}, [] { printf("%s", FLAGS_datadir.c_str()); });
  EXPECT_EQ(r.out, ".");
}

TEST_CASE("libraries that must wait for start-up are stopped before it") {
  EXPECT_DEATH(CheckInitTavrelIsDone("File"),
               "File: InitTavrel() has not finished yet.  ");
  EXPECT_DEATH(AssertInitTavrelIsDone(), "InitTavrel() has not executed yet.");
  EXPECT_DEATH(AssertMainHasStarted(), "main() has not started yet");
  const testing::ChildResult r = InitInChild({}, [] {
    CheckInitTavrelIsDone("File");
    AssertInitTavrelIsDone();
    AssertMainHasStarted();
    printf("%d", DebugOnlyMainHasNotFinished());
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "1");
  // Both actions at 0 turn the check off.
  const testing::ChildResult off = testing::RunInChild([] {
    SetCommandLineOption("temp_bad_calls_before_init_tavrel_returns_action",
                         "0");
    SetCommandLineOption(
        "temp_grandfathered_bad_calls_before_init_tavrel_returns_action", "0");
    CheckInitTavrelIsDone("File");
  });
  EXPECT_MESSAGE(Succeeded(off), off.Describe());
  // Action 2 logs an ERROR and goes on.
  const testing::ChildResult logged = testing::RunInChild([] {
    SetCommandLineOption("temp_bad_calls_before_init_tavrel_returns_action",
                         "2");
    CheckInitTavrelIsDone("RPC");
  });
  EXPECT_MESSAGE(Succeeded(logged), logged.Describe());
  EXPECT(logged.err.find("RPC: InitTavrel() has not finished yet.  ") !=
         std::string::npos);
  EXPECT(logged.err.find("Initializers running: {  }   ") != std::string::npos);
}

TEST_CASE("a grandfathered module is reported at its own level, once") {
  const testing::ChildResult r = testing::RunInChild([] {
    static TavrelInitializer file("module", "file", [] {
      CheckInitTavrelIsDone("File");
      CheckInitTavrelIsDone("File");
    });
    file.Require();
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  const std::string message = "File: InitTavrel() has not finished yet.  ";
  const size_t at = r.err.find(message);
  REQUIRE(at != std::string::npos);
  EXPECT_EQ(r.err.find(message, at + 1), std::string::npos);
  EXPECT(r.err.find("Initializers running: { file }   grandfathered: file  ") !=
         std::string::npos);
  const size_t line_start = r.err.rfind('\n', at);
  EXPECT_EQ(r.err[line_start == std::string::npos ? 0 : line_start + 1],
            'E');  // at ERROR
}

TEST_CASE("the grandfather lists: three for RPC and Plenth, 70 for the rest") {
  struct Case {
    const char* caller;
    const char* module;
    int action;
  } cases[] = {
      {"File", "file", 2},
      {"File", "logging", 0},
      {"Lockwarden", "lockwarden_hmac_key", 2},
      {"File", "no_such_module", -1},
      {"RPC", "telvaz_collect", 2},
      {"Plenth", "fault_injector_rpc2", 2},
      {"RPC", "file", -1},
      {"File", "zephcookie", 2},
      {"File", "aes_encryptor", 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.caller);
    CAPTURE(c.module);
    EXPECT_EQ(InitTavrelFindWhitelistEntryForTest(c.caller, c.module),
              c.action);
  }
}

void Hook() { printf("hook "); }

TEST_CASE("end-of-start-up hooks run once after the state is done") {
  testing::ChildResult r = testing::RunInChild([] {
    VoskletLibPhantomDetectionInit::Set([] {
      CheckInitTavrelIsDone("File");  // start-up is done by now
      printf("phantom ");
    });
    UnifiedLoggingSinkInitializer::Set(&Hook);
    Args a({"/bin/prog", "--silent_init"});
    InitTavrel("", a.argc(), a.argv(), false);
    printf("done");
  });
  EXPECT_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out, "phantom hook done");

  EXPECT_DEATH(
      {
        VoskletLibPhantomDetectionInit::Set(&Hook);
        VoskletLibPhantomDetectionInit::Set(&Hook);
      },
      "Check failed: previous_phantom_init == NULL "
      "VoskletLibPhantomDetectionInit::Set() called twice.");
  EXPECT_DEATH(
      {
        UnifiedLoggingSinkInitializer::Set(&Hook);
        UnifiedLoggingSinkInitializer::Set(&Hook);
      },
      "Check failed: previous_uls_init == NULL "
      "UnifiedLoggingSinkInitializer::Set() called twice.");
  EXPECT_DEATH(UnifiedLoggingSinkInitializer::Set(nullptr),
               "'initializer' Must be non NULL");
}

TEST_CASE("an unhandled exception is reported, then the process aborts") {
  const testing::ChildResult r = InitInChild({"--silent_init"}, [] {
    // Nothing catches an exception that leaves a thread's function.
    std::thread t([] { throw std::runtime_error("nobody catches this"); });
    t.join();
  });
  EXPECT_FALSE(r.exited);
  EXPECT(r.err.find("Unhandled exception:\n    @ ") != std::string::npos);
}

}  // namespace

// Outside the anonymous namespace, so that the compiler cannot know every
// class derived from Shape and resolve the call itself.
namespace pure {

// Calls its pure method from its destructor, through a helper the compiler
// cannot see through.
class Shape {
 public:
  virtual ~Shape() { sides_seen = describe(this); }
  virtual int Sides() const = 0;
  static ATTRIBUTE_NOINLINE int Describe(const Shape* shape) {
    asm volatile("" : "+r"(shape));  // hide the dynamic type
    return shape->Sides();
  }
  static volatile int sides_seen;
  // Called through a pointer the compiler cannot follow.
  static int (*volatile describe)(const Shape*);
};

class Square : public Shape {
 public:
  int Sides() const override { return 4; }
};

volatile int Shape::sides_seen = 0;
int (*volatile Shape::describe)(const Shape*) = &Shape::Describe;

}  // namespace pure

namespace {

TEST_CASE("a pure virtual call names the class being torn down") {
  EXPECT_DEATH(
      {
        pure::Shape* shape = new pure::Square;
        delete shape;
      },
      "C++ pure virtual method on class pure::Shape invoked in "
      "constructor/destructor; ");
}

TEST_CASE("the start time is the ctime text without its newline") {
  const testing::ChildResult r =
      InitInChild({"--silent_init"}, [] { printf("%s", GetStartTime()); });
  REQUIRE_MESSAGE(Succeeded(r), r.Describe());
  EXPECT_EQ(r.out.size(), 24u);  // "Thu Jan  1 00:00:00 1970"
  EXPECT(r.out.find('\n') == std::string::npos);
}

}  // namespace
