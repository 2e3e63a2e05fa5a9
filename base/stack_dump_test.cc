#include "base/stack_dump.h"

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/debug_writers.h"
#include "base/macros.h"
#include "base/procfs_test_util.h"
#include "testing/death.h"
#include "testing/skip.h"
#include "testing/test.h"

namespace stack_dump_test {

ATTRIBUTE_NOINLINE void TraceHere(std::string* trace) {
  *trace = CurrentStackTrace();
  asm volatile("" ::: "memory");
}

}  // namespace stack_dump_test

namespace {

using procfs_testing::FakeProc;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST_CASE("CurrentStackTrace names its caller on the first line") {
  std::string trace;
  stack_dump_test::TraceHere(&trace);
  const std::vector<std::string> lines = Lines(trace);
  REQUIRE_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Stack trace:");
  // "    @ " + 18 columns of address + two blanks + the symbol.
  EXPECT_EQ(lines[1].substr(0, 6), "    @ ");
  EXPECT_EQ(lines[1].substr(24), "  stack_dump_test::TraceHere()");
}

TEST_CASE("with symbolize_stacktrace false every line is only the address") {
  FLAGS_symbolize_stacktrace = false;
  std::string trace;
  stack_dump_test::TraceHere(&trace);
  FLAGS_symbolize_stacktrace = true;
  const std::vector<std::string> lines = Lines(trace);
  REQUIRE_GE(lines.size(), 3u);
  for (size_t i = 1; i < lines.size(); ++i) {
    CAPTURE(lines[i]);
    EXPECT_EQ(lines[i].size(), 24u);
    EXPECT_EQ(lines[i].substr(0, 6), "    @ ");
    EXPECT(lines[i].find(" 0x") != std::string::npos);
  }
}

TEST_CASE("DumpPCAndStackTrace writes the PC line and one line per address") {
  // A return address inside TraceHere.
  void* stack[] = {reinterpret_cast<char*>(&stack_dump_test::TraceHere) + 1,
                   reinterpret_cast<void*>(0x10)};
  std::string text;
  DumpPCAndStackTrace(reinterpret_cast<void*>(0x20), stack, 2, DebugWriteToString, &text);
  const std::vector<std::string> lines = Lines(text);
  REQUIRE_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "PC: @               0x20  (unknown)");
  EXPECT(lines[1].find("  stack_dump_test::TraceHere()") != std::string::npos);
  EXPECT_EQ(lines[2], "    @               0x10  (unknown)");
  text.clear();
  DumpPCAndStackTrace(nullptr, stack, 0, DebugWriteToString, &text);
  EXPECT(text.empty());
}

// Records what the debug stack-trace hook is given.
int hook_depth = -1;
const void* hook_first = nullptr;
void RecordingHook(const void* const* pcs, int depth, DebugWriter writer, void* arg) {
  hook_depth = depth;
  hook_first = depth > 0 ? pcs[0] : nullptr;
  writer("hook\n", arg);
}

TEST_CASE("the stack dumps hand their addresses to the debug stack-trace hook") {
  DebugStackTraceHook::Register(&RecordingHook);
  std::string text;
  DumpStackTrace(0, DebugWriteToString, &text);
  DebugStackTraceHook::Register(nullptr);
  const std::vector<std::string> lines = Lines(text);
  REQUIRE_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "hook");
  EXPECT_EQ(hook_depth, static_cast<int>(lines.size()) - 1);
}

// Recurses so that the signal handler finds more than 32 frames below it.
std::string handler_text;
void DumpingHandler(int, siginfo_t*, void* context) {
  DumpPCAndStackTraceForSignalHandler(context, DebugWriteToString, &handler_text);
}

ATTRIBUTE_NOINLINE int RecurseAndSignal(int n) {
  if (n == 0) {
    raise(SIGUSR1);
    return 0;
  }
  const int r = RecurseAndSignal(n - 1) + 1;
  asm volatile("" ::: "memory");
  return r;
}

TEST_CASE("a signal handler's dump gives the PC, frame sizes and the frames it dropped") {
#if defined(__SANITIZE_THREAD__)
  // There the handler runs later, from the race detector's own frames, not
  // on the frame the signal interrupted.
  testing::SkipRestOfTestCase("ThreadSanitizer defers signal handlers");
  return;
#endif
  struct sigaction action = {};
  action.sa_sigaction = &DumpingHandler;
  action.sa_flags = SA_SIGINFO;
  struct sigaction old;
  REQUIRE(sigaction(SIGUSR1, &action, &old) == 0);
  handler_text.clear();
  DebugStackTraceHook::Register(&RecordingHook);
  RecurseAndSignal(50);
  DebugStackTraceHook::Register(nullptr);
  sigaction(SIGUSR1, &old, nullptr);

  const std::vector<std::string> lines = Lines(handler_text);
  REQUIRE_EQ(lines.size(), 1u + 32u + 1u + 1u);  // PC, frames, dropped, hook
  EXPECT_EQ(lines[0].substr(0, 6), "PC: @ ");
  EXPECT_EQ(lines[0].substr(24, 13), "  (unknown)  ");
  int recursion_frames = 0;
  for (int i = 1; i <= 32; ++i) {
    CAPTURE(lines[i]);
    EXPECT_EQ(lines[i].substr(0, 6), "    @ ");
    if (lines[i].find("RecurseAndSignal(") != std::string::npos) {
      ++recursion_frames;
      // A frame of the recursion has a known size, right-aligned in 9.
      EXPECT(lines[i].substr(24, 11).find_first_not_of(' ') != std::string::npos);
    }
  }
  EXPECT_GT(recursion_frames, 20);
  const std::string dropped = lines[33];
  EXPECT_EQ(dropped.substr(0, 23), "    @ ... and at least ");
  const int more = std::stoi(dropped.substr(23));
  EXPECT_GE(more, 1);
  EXPECT_LE(more, 1000);
  EXPECT_EQ(lines[34], "hook");
  // The hook gets the PC in front of the 32 addresses.
  EXPECT_EQ(hook_depth, 33);
}

// The maps file of the calling thread's process, relative to /proc.
std::string TaskMaps() {
  const std::string pid = std::to_string(getpid());
  return pid + "/task/" + pid + "/maps";
}

const char kMaps[] =
    "00400000-0040b000 r-xp 00000000 08:01 1 /home/x/proj-opt/bin/server\n"
    "0060a000-0060b000 rw-p 0000a000 08:01 1 /home/x/proj-opt/bin/server\n"
    "0060b000-0062c000 rw-p 00000000 00:00 0 [heap]\n"
    "7f0000000000-7f0000021000 r-xp 00001000 08:01 2 /home/x/proj-opt/lib/libfoo.so\n"
    "7f0000100000-7f0000200000 rw-p 00000000 00:00 0 \n"
    "7f0000300000-7f0000301000 r-xp 00000000 08:01 3 /lib/libc.so.6\n";

TEST_CASE("the address map shows executable file mappings and shortens build paths") {
  FakeProc proc;
  proc.Write(TaskMaps(), kMaps);
  std::string text;
  DumpAddressMap(DebugWriteToString, &text);
  EXPECT_EQ(text,
            "--- Memory map: ---\n"
            "  build=/home/x/proj-opt\n"
            "  00400000-0040b000: $build/bin/server\n"
            "  7f0000000000-7f0000021000: $build/lib/libfoo.so (@1000)\n"
            "  7f0000300000-7f0000301000: /lib/libc.so.6\n");
}

TEST_CASE("dump_all_maps_on_failure shows every mapping") {
  FakeProc proc;
  proc.Write(TaskMaps(), kMaps);
  FLAGS_dump_all_maps_on_failure = true;
  std::string text;
  DumpAddressMap(DebugWriteToString, &text);
  FLAGS_dump_all_maps_on_failure = false;
  const std::vector<std::string> lines = Lines(text);
  REQUIRE_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3], "  0060a000-0060b000: $build/bin/server (@a000)");
  EXPECT_EQ(lines[4], "  0060b000-0062c000: [heap]");
  EXPECT_EQ(lines[6], "  7f0000100000-7f0000200000: ");
}

TEST_CASE("an unreadable maps file gives no address map at all") {
  const std::string saved = FLAGS_procfs_prefix;
  FLAGS_procfs_prefix = "/nonexistent/prefix";
  std::string text;
  DumpAddressMap(DebugWriteToString, &text);
  FLAGS_procfs_prefix = saved;
  EXPECT(text.empty());
}

TEST_CASE("the real address map lists this test binary") {
  std::string text;
  DumpAddressMap(DebugWriteToString, &text);
  EXPECT_EQ(text.substr(0, 20), "--- Memory map: ---\n");
  EXPECT(text.find("base_test") != std::string::npos);
}

TEST_CASE("the allocator statistics come as one block of ten fields") {
  std::vector<std::string> blocks;
  DumpMallocStats([](const char* text, void* arg) {
    static_cast<std::vector<std::string>*>(arg)->push_back(text);
  }, &blocks);
  REQUIRE_EQ(blocks.size(), 1u);
  const std::vector<std::string> lines = Lines(blocks[0]);
  REQUIRE_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "Malloc info:");
  EXPECT_EQ(lines[1].substr(0, 11), " arena:    ");
  EXPECT_EQ(lines[10].substr(21), " (top-most, releasable (via malloc_trim) space)");
}

}  // namespace
