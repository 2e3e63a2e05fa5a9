#include "base/heap_checker.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/context.h"
#include "base/vlog_is_on.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

// Each behaviour runs in a process of its own, started afresh so that the
// checker's early start sees the environment and command line it is given.
// The test binary's operator new and delete report to the allocation hooks
// in those processes (testing/hooked_allocator.cc).

namespace {

const char kScenarioVariable[] = "QUARROW_HEAPCHECK_SCENARIO";
const char kModeVariable[] = "QUARROW_HEAPCHECK_MODE";
const char kScenarioCase[] = "heap checker scenario in a fresh process";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A scan reads every writable mapping, the sanitizer's shadow included.
const bool kCanScan = false;
#else
const bool kCanScan = true;
#endif

struct Scenario {
  const char* scenario;
  const char* heapcheck;  // HEAPCHECK, or null for unset
  std::vector<std::string> leading_args;
  const char* mode;  // heap_check as the later flag parse would set it, or null
  std::vector<std::pair<std::string, std::string>> env = {};  // more variables
};

testing::ChildResult RunScenario(const Scenario& s, const std::string& log_dir) {
  return testing::RunInChild([&] {
    setenv("QUARROW_TEST_FRESH_PROCESS", "1", 1);
    setenv("QUARROW_TEST_HOOKED_NEW", "1", 1);
    setenv(kScenarioVariable, s.scenario, 1);
    if (s.heapcheck != nullptr) {
      setenv("HEAPCHECK", s.heapcheck, 1);
    } else {
      unsetenv("HEAPCHECK");
    }
    if (s.mode != nullptr) setenv(kModeVariable, s.mode, 1);
    setenv("TAVREL_LOG_DIR", log_dir.c_str(), 1);
    for (const auto& [name, value] : s.env) setenv(name.c_str(), value.c_str(), 1);
    const std::string filter = std::string("--test-case=") + kScenarioCase;
    std::vector<const char*> argv = {"hcprog"};
    for (const std::string& a : s.leading_args) argv.push_back(a.c_str());
    argv.push_back(filter.c_str());
    argv.push_back("--no-version=true");
    argv.push_back("--no-intro=true");
    argv.push_back(nullptr);
    execv("/proc/self/exe", const_cast<char**>(argv.data()));
    _exit(127);
  });
}

bool Has(const testing::ChildResult& r, const std::string& text) {
  return r.out.find(text) != std::string::npos || r.err.find(text) != std::string::npos;
}

// The start-up step with the mode the later flag parse would have set.
void Start() {
  const char* mode = getenv(kModeVariable);
  if (mode != nullptr) FLAGS_heap_check = mode;
  HeapLeakChecker::InternalInitStart();
}

// --- Scenario bodies, run in the fresh process. ---

void EarlyStart() {
  printf("tracking=%d explicitly_disabled=%d v=%d\n", HeapLeakChecker::IsActive() ? 1 : 0,
         HeapLeakChecker::IsExplicitlyDisabled() ? 1 : 0, static_cast<int>(FLAGS_v));
}

void StartUp() {
  Start();
  printf("active=%d global=%d flags=%d%d%d%d heap_check=[%s]\n",
         HeapLeakChecker::IsActive() ? 1 : 0, HeapLeakChecker::GlobalChecker() != nullptr ? 1 : 0,
         FLAGS_heap_check_before_constructors ? 1 : 0, FLAGS_heap_check_after_destructors ? 1 : 0,
         FLAGS_heap_check_ignore_thread_live ? 1 : 0, FLAGS_heap_check_ignore_global_live ? 1 : 0,
         FLAGS_heap_check.c_str());
  HeapLeakChecker::CancelGlobalCheck();
  if (HeapLeakChecker::GlobalChecker() == nullptr) EXPECT(HeapLeakChecker::NoGlobalLeaks());
  if (!HeapLeakChecker::IsActive()) {
    // Off: the interface does nothing and says nothing.
    int local = 0;
    HeapLeakChecker::DoIgnoreObject(&local);
    HeapLeakChecker::UnIgnoreObject(&local);
    HeapLeakChecker::RegisterRoot(&local, sizeof(local));
    HeapLeakChecker::UnRegisterRoot(&local, 1);
  }
}

void Ignores() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  char* object = new char[100];
  HeapLeakChecker::DoIgnoreObject(object + 10);
  HeapLeakChecker::DoIgnoreObject(object);  // the same object: a warning
  int local = 0;
  HeapLeakChecker::DoIgnoreObject(&local);
  HeapLeakChecker::UnIgnoreObject(object + 99);
  delete[] object;
  char* never = new char[8];
  EXPECT_DEATH(HeapLeakChecker::UnIgnoreObject(never), "has not been ignored");
  char root[64];
  HeapLeakChecker::RegisterRoot(root, 64);
  HeapLeakChecker::RegisterRoot(root, 64);
  EXPECT_DEATH(HeapLeakChecker::UnRegisterRoot(root, 32), "Root range at ");
  EXPECT_DEATH(HeapLeakChecker::UnRegisterRoot(root, 32), "has not been registered");
  HeapLeakChecker::UnRegisterRoot(root, 64);
  delete[] never;

  // Never checked, never destroyed: the main check is cancelled.
  HeapLeakChecker* checker = new HeapLeakChecker("unchecked");
  EXPECT_DEATH(checker->BytesLeaked(), "*NoLeaks must execute before this call");
  EXPECT_DEATH({ HeapLeakChecker c("_main_"); }, "_main_ is reserved");
  EXPECT_DEATH({ HeapLeakChecker c("checked_never"); }, "*NoLeaks method must be called");
}

// The root the scan tests plant a pointer in: global data of the program.
// Only the planted pointer leads to the object.
alignas(8) __attribute__((used)) unsigned char g_roots[32];
size_t g_pointer_offset = 0;
size_t g_root_offset = 0;

__attribute__((noinline)) void Plant(size_t size, size_t pointer_offset, size_t root_offset) {
  char* p = new char[size] + pointer_offset;
  memcpy(g_roots + root_offset, &p, sizeof(p));
  g_pointer_offset = pointer_offset;
  g_root_offset = root_offset;
  asm volatile("" : : : "memory");
}

__attribute__((noinline)) void Unplant() {
  char* p;
  memcpy(&p, g_roots + g_root_offset, sizeof(p));
  memset(g_roots, 0, sizeof(g_roots));
  delete[] (p - g_pointer_offset);
}

// Wipes stack below the caller, where copies of planted pointers may stay.
__attribute__((noinline)) void ClobberStack() {
  volatile char buffer[16384];
  for (size_t i = 0; i < sizeof(buffer); ++i) buffer[i] = 0;
}

struct ScanCase {
  int64_t max_pointer_offset;
  int32_t alignment;
  size_t size;
  size_t pointer_offset;
  size_t root_offset;
  bool live;
};

__attribute__((noinline)) bool RunScanCase(const ScanCase& c) {
  FLAGS_heap_check_max_pointer_offset = c.max_pointer_offset;
  FLAGS_heap_check_pointer_source_alignment = c.alignment;
  HeapLeakChecker checker("scan");
  Plant(c.size, c.pointer_offset, c.root_offset);
  ClobberStack();
  const bool no_leaks = checker.DoNoLeaks();
  Unplant();
  FLAGS_heap_check_max_pointer_offset = 1024;
  FLAGS_heap_check_pointer_source_alignment = 8;
  return no_leaks;
}

__attribute__((noinline)) void LeakThree() {
  for (int i = 0; i < 3; ++i) {
    char* p = new char[32];
    asm volatile("" : : "r"(p) : "memory");
  }
}

__attribute__((noinline)) void AllocateOnThread(bool disabled) {
  std::thread t([disabled] {
    {
      // Only a disabled scope's allocation stays reachable (through the
      // scope's mark); the other is dropped.
      if (disabled) {
        HeapLeakChecker::Disabler disabler;
        char* p = new char[48];
        asm volatile("" : : "r"(p) : "memory");
      } else {
        char* p = new char[40];
        asm volatile("" : : "r"(p) : "memory");
      }
    }
    // The thread's stack may be kept for the next thread: no copies left.
    ClobberStack();
  });
  t.join();
}

void Scan() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  const ScanCase cases[] = {
      {1024, 8, 2000, 1000, 0, true},   // 1000 bytes in: within the default cap
      {512, 8, 2000, 1000, 0, false},   // beyond a cap of 512
      {-1, 8, 2000, 1000, 0, true},     // no cap
      {1024, 8, 64, 0, 4, false},       // a pointer at 4 mod 8 is missed at 8
      {1024, 4, 64, 0, 4, true},
      {1024, 1, 64, 0, 4, true},
      {1024, 8, 64, 0, 0, true},
  };
  for (const ScanCase& c : cases) {
    CAPTURE(c.max_pointer_offset);
    CAPTURE(c.alignment);
    CAPTURE(c.root_offset);
    EXPECT(RunScanCase(c) == c.live);
  }

  // Leaks are counted, and reported to the leak profile file.
  {
    HeapLeakChecker checker("foo");
    LeakThree();
    ClobberStack();
    EXPECT_FALSE(checker.DoNoLeaks());
    EXPECT(checker.BytesLeaked() == 96);
    EXPECT(checker.ObjectsLeaked() == 3);
    char pid[16];
    snprintf(pid, sizeof(pid), "%d", static_cast<int>(getpid()));
    const std::string file = std::string(getenv("TAVREL_LOG_DIR")) + "/" +
                             ProgramInvocationShortName() + "." + pid + ".foo-end.heap";
    EXPECT(access(file.c_str(), R_OK) == 0);
    printf("leak file %s\n", file.c_str());
  }

  // Ignoring through an inner pointer keeps the whole object, and what it
  // points to, live.
  {
    HeapLeakChecker checker("ignored");
    char** holder = new char*[4];
    holder[2] = new char[16];
    HeapLeakChecker::DoIgnoreObject(reinterpret_cast<char*>(holder) + 9);
    holder = nullptr;
    ClobberStack();
    EXPECT(checker.DoNoLeaks());
  }

  // Disabled scopes belong to their thread.
  {
    HeapLeakChecker checker("disabled");
    AllocateOnThread(true);
    ClobberStack();
    EXPECT(checker.DoNoLeaks());
    AllocateOnThread(false);
    ClobberStack();
    EXPECT_FALSE(checker.DoNoLeaks());
    EXPECT(checker.BytesLeaked() == 40);
  }
}

// Another thread holds the only pointer to an object, in a register or on
// its stack, while the main thread checks.
std::atomic<int> holder_state{0};  // 1: holding, 2: release

__attribute__((noinline)) void HoldOnThread() {
  char* p = new char[56];
  holder_state.store(1);
  while (holder_state.load() != 2) asm volatile("" : "+r"(p) : : "memory");
  delete[] p;
}

void Threads() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  HeapLeakChecker checker("threads");
  std::thread holder(&HoldOnThread);
  while (holder_state.load() != 1) {
  }
  ClobberStack();
  EXPECT(checker.DoNoLeaks());
  holder_state.store(2);
  holder.join();
}

// Threads that made their request context and ended: the context was
// ignored while the thread lived and forgotten when it went.
void ThreadContexts() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  HeapLeakChecker checker("contexts");
  for (int i = 0; i < 3; ++i) {
    std::thread t([] { asm volatile("" : : "r"(base::CurrentContext()) : "memory"); });
    t.join();
  }
  ClobberStack();
  EXPECT(checker.DoNoLeaks());
  HeapLeakChecker again("contexts-again");
  EXPECT(again.DoNoLeaks());
}

// An object whose only pointer a GetAllocCaller test looks up.
__attribute__((noinline)) char* AllocateHere() { return new char[12]; }

void Caller() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  char* p = AllocateHere();
  const uintptr_t caller = reinterpret_cast<uintptr_t>(HeapLeakChecker::GetAllocCaller(p));
  const uintptr_t here = reinterpret_cast<uintptr_t>(&AllocateHere);
  EXPECT(caller > here);
  EXPECT(caller < here + 64);
  delete[] p;
  int local = 0;
  EXPECT_DEATH(HeapLeakChecker::GetAllocCaller(&local),
               "Check heap_profile->FindAllocDetails(ptr, &info) failed");
}

void MainLeak() {
  Start();
  char* leaked = new char[24];
  asm volatile("" : : "r"(leaked) : "memory");
  ClobberStack();
  // The whole-program check runs at exit.
}

// A leak found only without pointer alignment, then the alignment test
// when the alignment is 1 already.
void AlignmentTest() {
  Start();
  HeapLeakChecker::CancelGlobalCheck();
  FLAGS_heap_check_test_pointer_alignment = true;
  EXPECT_FALSE(RunScanCase({1024, 8, 64, 0, 4, false}));
  {
    HeapLeakChecker checker("aligned1");
    FLAGS_heap_check_pointer_source_alignment = 1;
    LeakThree();
    ClobberStack();
    EXPECT_FALSE(checker.DoNoLeaks());
    FLAGS_heap_check_pointer_source_alignment = 8;
  }
}

void MainLeakIdentified() {
  FLAGS_heap_check_identify_leaks = true;
  MainLeak();
}

void MainClean() {
  Start();
  // Nothing leaks: the whole-program check at exit passes.
}

struct NamedScenario {
  const char* name;
  void (*body)();
} const kScenarios[] = {
    {"early", &EarlyStart}, {"start", &StartUp}, {"ignores", &Ignores},
    {"scan", &Scan},        {"main-leak", &MainLeak}, {"threads", &Threads},
    {"contexts", &ThreadContexts},
    {"caller", &Caller},    {"main-clean", &MainClean}, {"alignment", &AlignmentTest},
    {"main-leak-identified", &MainLeakIdentified},
};

TEST_CASE("heap checker scenario in a fresh process") {
  const char* scenario = getenv(kScenarioVariable);
  if (!testing::InFreshProcess() || scenario == nullptr) return;
  // The first observed allocation event runs it; make sure it has run.
  HeapLeakChecker_BeforeConstructors();
  for (const NamedScenario& s : kScenarios) {
    if (strcmp(s.name, scenario) == 0) {
      s.body();
      fflush(stdout);
      return;
    }
  }
  FAIL("unknown scenario");
}

// --- The tests, run in the ordinary test process. ---

TEST_CASE("heap checker: the early start reads the command line and HEAPCHECK") {
  testing::TempDir dir;
  struct Case {
    Scenario scenario;
    const char* expected;
  } cases[] = {
      {{"early", "normal", {}, nullptr}, "tracking=1 explicitly_disabled=0"},
      {{"early", "", {}, nullptr}, "tracking=0 explicitly_disabled=1"},
      {{"early", nullptr, {}, nullptr}, "tracking=0 explicitly_disabled=0"},
      {{"early", nullptr, {"--heap_check=strict"}, nullptr}, "tracking=1"},
      {{"early", nullptr, {"-heap_check=strict"}, nullptr}, "tracking=1"},
      {{"early", nullptr, {"--heap_check", "strict"}, nullptr}, "tracking=1"},
      {{"early", nullptr, {"--heap_check="}, nullptr}, "tracking=0"},
      {{"early", "normal", {"--heap_check="}, nullptr}, "tracking=1"},
      {{"early", "", {"--heap_check=strict"}, nullptr}, "tracking=1"},
      {{"early", nullptr, {"x", "--heap_check=normal"}, nullptr}, "tracking=0"},
      {{"early", nullptr, {"--v=12"}, nullptr}, "v=12"},
      {{"early", nullptr, {"--v=-3"}, nullptr}, "v=-3"},
      {{"early", nullptr, {"--v=123"}, nullptr}, "v=0"},
      {{"early", nullptr, {"--silent_init", "--v=7"}, nullptr}, "v=7"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.scenario.heapcheck ? c.scenario.heapcheck : "(unset)");
    CAPTURE(c.scenario.leading_args.empty() ? "" : c.scenario.leading_args[0]);
    const testing::ChildResult r = RunScenario(c.scenario, dir.path());
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    EXPECT_MESSAGE(Has(r, c.expected), r.out);
  }
}

TEST_CASE("heap checker: the start-up step applies the mode table or fails") {
  testing::TempDir dir;
  struct Case {
    Scenario scenario;
    int exit_code;
    const char* expected;
  } cases[] = {
      {{"start", "normal", {}, nullptr}, 0, "active=1 global=1 flags=1011"},
      {{"start", "minimal", {}, nullptr}, 0, "active=1 global=1 flags=0011"},
      {{"start", nullptr, {"--heap_check=strict"}, "strict"}, 0, "active=1 global=1 flags=1111"},
      {{"start", "draconian", {}, nullptr}, 0, "active=1 global=1 flags=1100"},
      {{"start", "as-is", {}, nullptr}, 0, "active=1 global=1 flags=1011"},
      {{"start", "local", {}, nullptr}, 0, "active=1 global=0"},
      {{"start", "", {}, nullptr}, 0, "active=0 global=0"},
      {{"start", "paranoid", {}, nullptr}, -1, "Unsupported --heap_check flag value: \"paranoid\""},
      {{"start", nullptr, {"x", "--heap_check=normal"}, "normal"}, -1, "Can not start so late"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    const testing::ChildResult r = RunScenario(c.scenario, dir.path());
    if (c.exit_code == 0) {
      EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    } else {
      EXPECT_MESSAGE(r.died(), r.Describe());
    }
    EXPECT_MESSAGE(Has(r, c.expected), r.Describe() << r.out);
    EXPECT_FALSE(Has(r, "No live heap object at"));  // off, or nothing ignored
  }
}

TEST_CASE("heap checker: ignored objects, root ranges and checker misuse") {
  testing::TempDir dir;
  const testing::ChildResult r = RunScenario({"ignores", "normal", {}, nullptr}, dir.path());
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
  EXPECT(Has(r, "has already been added"));
  EXPECT(Has(r, "No live heap object at"));
  EXPECT(Has(r, "Root range at "));
}

TEST_CASE("heap checker: the scan follows pointers by offset and alignment, reports leaks") {
  if (!kCanScan) {
    MESSAGE("skipped: a scan under a sanitizer would read the sanitizer's shadow memory");
    return;
  }
  testing::TempDir dir;
  const testing::ChildResult r = RunScenario({"scan", "normal", {}, nullptr}, dir.path());
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
  EXPECT(Has(r, "Leak check foo detected leaks of 96 bytes in 3 objects"));
  EXPECT(Has(r, "Found no leaks without max_pointer_offset restriction"));
  EXPECT(Has(r, "If the preceding stack traces are not enough to find the leaks"));
}

TEST_CASE("heap checker: other threads' stacks and registers are read while they are stopped") {
  if (!kCanScan) {
    MESSAGE("skipped: a scan under a sanitizer would read the sanitizer's shadow memory");
    return;
  }
  testing::TempDir dir;
  const testing::ChildResult r = RunScenario({"threads", "normal", {}, nullptr}, dir.path());
  if (Has(r, "Thread finding failed")) {
    MESSAGE("skipped: the thread lister was refused here (ptrace): " << r.err);
    return;
  }
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
  EXPECT_FALSE(Has(r, "Could not find thread stacks"));
  EXPECT_FALSE(Has(r, "Thread stacks not found"));
}

TEST_CASE("heap checker: the request contexts of ended threads are neither leaks nor missing") {
  if (!kCanScan) {
    MESSAGE("skipped: a scan under a sanitizer would read the sanitizer's shadow memory");
    return;
  }
  testing::TempDir dir;
  const testing::ChildResult r = RunScenario({"contexts", "normal", {}, nullptr}, dir.path());
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
}

TEST_CASE("heap checker: the alignment test and the hint's remote forms") {
  if (!kCanScan) {
    MESSAGE("skipped: a scan under a sanitizer would read the sanitizer's shadow memory");
    return;
  }
  testing::TempDir dir;
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> expected;
  } cases[] = {
      {{},
       {"Found no leaks without pointer alignment: something might be placing pointers at "
        "unaligned addresses! This needs to be fixed.",
        "--heap_check_test_pointer_alignment has no effect: "
        "--heap_check_pointer_source_alignment was already set to 1",
        "try running THIS shell command:\n\n/usr/bin/pprof "}},
      {{{"UNITTEST_ON_VOSK", "1"}},
       {"This program is being executed remotely",
        "--test_env='RUNTEST_FETCH_PATHS=tmp/*.heap*'"}},
      {{{"VOSK_TASK_HANDLE", "h7"}}, {":4901/task/h7/", "\" && /usr/bin/pprof ", "\"/tmp/"}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected[0]);
    const testing::ChildResult r =
        RunScenario({"alignment", "normal", {}, nullptr, c.env}, dir.path());
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    for (const std::string& text : c.expected) {
      CAPTURE(text);
      EXPECT(Has(r, text));
    }
  }
}

TEST_CASE("heap checker: GetAllocCaller names the allocating function") {
  testing::TempDir dir;
  const testing::ChildResult r = RunScenario({"caller", "normal", {}, nullptr}, dir.path());
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
}

TEST_CASE("heap checker: whole-program leaks end the process with status 1") {
  if (!kCanScan) {
    MESSAGE("skipped: a scan under a sanitizer would read the sanitizer's shadow memory");
    return;
  }
  testing::TempDir dir;
  struct Case {
    const char* scenario;
    const char* mode;  // "strict" checks after the static destructors
    int exit_code;
    const char* expected;
  } cases[] = {
      {"main-leak", "normal", 1,
       "Exiting with error code (instead of crashing) because of whole-program memory leaks"},
      {"main-leak", "strict", 1,
       "Exiting with error code (instead of crashing) because of whole-program memory leaks"},
      {"main-clean", "normal", 0, "No leaks found for check \"_main_\""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.scenario);
    CAPTURE(c.mode);
    const testing::ChildResult r = RunScenario({c.scenario, c.mode, {}, nullptr}, dir.path());
    EXPECT_MESSAGE((r.exited && r.exit_code == c.exit_code), r.Describe());
    EXPECT_MESSAGE(Has(r, c.expected), r.Describe());
    if (c.exit_code == 1) EXPECT(Has(r, "Leak check _main_ detected leaks of 24 bytes in 1 objects"));
  }

  // Asked to identify the leaked objects: each is listed, then the process dies.
  const testing::ChildResult r =
      RunScenario({"main-leak-identified", "normal", {}, nullptr}, dir.path());
  EXPECT_MESSAGE((r.died() && !r.exited), r.Describe());
  EXPECT(Has(r, "leaked 24 byte object 0x"));
  EXPECT(Has(r, "Whole-program memory leaks found. Use TAVREL_DEBUG_ON_FAILURE env var to "
                "trigger debugger and inspect leaked objects."));
}

TEST_CASE("heap checker: a checker made while checking is off does nothing") {
  const testing::ChildResult r = testing::RunInChild([] {
    HeapLeakChecker checker("idle");
    _exit(checker.DoNoLeaks() ? 0 : 3);
  });
  EXPECT(r.exited);
  EXPECT(r.exit_code == 0);
  EXPECT(r.err.find("Heap checker is not active, hence checker \"idle\" will do nothing!") !=
         std::string::npos);
}

TEST_CASE("heap checker: Disabler must end on its own thread") {
  EXPECT_DEATH(
      {
        HeapLeakChecker::Disabler* d = new HeapLeakChecker::Disabler;
        std::thread t([d] { delete d; });
        t.join();
      },
      "Destroying Disabler in different thread than where it was constructed");
}

}  // namespace
