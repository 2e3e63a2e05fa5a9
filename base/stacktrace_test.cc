#include "base/stacktrace.h"

#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/address_is_readable.h"
#include "base/commandlineflags_declare.h"
#include "base/frame_pointer_unwind.h"
#include "base/macros.h"
#include "base/logging.h"
#include "base/stack_dump.h"
#include "testing/death.h"

DECLARE_int32(failure_stack_content_words);

namespace {

// Where a function's code may lie: from its entry, a generous size.
bool InFunction(void* pc, void* function) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(pc);
  const uintptr_t f = reinterpret_cast<uintptr_t>(function);
  return p > f && p < f + 512;
}

struct Capture {
  void* pcs[16];
  int depth;
  void* return_address;  // of the capturing function
};

ATTRIBUTE_NOINLINE Capture CaptureFrom(int skip) {
  Capture c;
  c.depth = GetStackTrace(c.pcs, 16, skip);
  c.return_address = __builtin_return_address(0);
  asm volatile("" ::: "memory");
  return c;
}

TEST_CASE("GetStackTrace reports its caller first; each skip drops one frame") {
  Capture c = CaptureFrom(0);
  REQUIRE(c.depth >= 2);
  EXPECT(InFunction(c.pcs[0], reinterpret_cast<void*>(&CaptureFrom)));
  EXPECT_EQ(c.pcs[1], c.return_address);

  Capture skipped = CaptureFrom(1);
  REQUIRE(skipped.depth >= 1);
  EXPECT_EQ(skipped.pcs[0], skipped.return_address);

  void* none[4] = {};
  EXPECT_EQ(GetStackTrace(none, 0, 0), 0);
  EXPECT_EQ(none[0], nullptr);
}

ATTRIBUTE_NOINLINE int Recurse(int n, void** pcs, int* sizes, int max_depth, int* dropped) {
  if (n == 0) {
    return sizes == nullptr
               ? GetStackTraceWithContext(pcs, max_depth, 0, nullptr, dropped)
               : GetStackFramesWithContext(pcs, sizes, max_depth, 0, nullptr, dropped);
  }
  const int depth = Recurse(n - 1, pcs, sizes, max_depth, dropped);
  asm volatile("" ::: "memory");
  return depth;
}

TEST_CASE("a trace deeper than the maximum reports the maximum and counts the rest") {
  for (int with_sizes = 0; with_sizes < 2; ++with_sizes) {
    CAPTURE(with_sizes);
    void* pcs[8];
    int sizes[8];
    int dropped = -1;
    const int depth = Recurse(20, pcs, with_sizes ? sizes : nullptr, 8, &dropped);
    EXPECT_EQ(depth, 8);
    EXPECT_GE(dropped, 13);  // the rest of Recurse, and its callers
    EXPECT_LE(dropped, 1000);
    for (int i = 1; i < 8; ++i) {
      EXPECT(InFunction(pcs[i], reinterpret_cast<void*>(&Recurse)));
      if (with_sizes) EXPECT_GT(sizes[i], 0);
    }
    // A maximum depth of 0 stores nothing but still counts.
    dropped = -1;
    EXPECT_EQ(Recurse(3, pcs, with_sizes ? sizes : nullptr, 0, &dropped), 0);
    EXPECT_GE(dropped, 5);
  }
}

TEST_CASE("frame sizes are the distance to the next frame, 0 at the end") {
  void* pcs[64];
  int sizes[64];
  const int depth = GetStackFrames(pcs, sizes, 64, 0);
  REQUIRE(depth >= 2);
  REQUIRE(depth < 64);
  for (int i = 0; i + 1 < depth; ++i) {
    CAPTURE(i);
    EXPECT_GE(sizes[i], 16);
  }
  EXPECT_EQ(sizes[depth - 1], 0);
}

struct Recorded {
  void** pcs;
  int* sizes;
  int max_depth;
  int skip_count;
  const void* uc;
  int* dropped;
  int calls;
} recorded;

int RecordingUnwinder(void** pcs, int* sizes, int max_depth, int skip_count, const void* uc,
                      int* dropped) {
  recorded = {pcs, sizes, max_depth, skip_count, uc, dropped, recorded.calls + 1};
  return 3;
}

TEST_CASE("a custom unwinder gets one more frame to skip; null restores the walker") {
  void* pcs[10];
  int sizes[10];
  int dropped;
  ucontext_t uc{};
  recorded = {};
  base::SetStackUnwinder(&RecordingUnwinder);
  EXPECT_EQ(GetStackTrace(pcs, 10, 2), 3);
  EXPECT_EQ(recorded.pcs, pcs);
  EXPECT_EQ(recorded.max_depth, 10);
  EXPECT_EQ(recorded.skip_count, 3);
  EXPECT_EQ(recorded.sizes, nullptr);
  EXPECT_EQ(recorded.uc, nullptr);
  EXPECT_EQ(recorded.dropped, nullptr);
  EXPECT_EQ(GetStackFramesWithContext(pcs, sizes, 5, 0, &uc, &dropped), 3);
  EXPECT_EQ(recorded.sizes, sizes);
  EXPECT_EQ(recorded.max_depth, 5);
  EXPECT_EQ(recorded.skip_count, 1);
  EXPECT_EQ(recorded.uc, &uc);
  EXPECT_EQ(recorded.dropped, &dropped);
  EXPECT_EQ(GetStackFrames(pcs, sizes, 4, 0), 3);
  EXPECT_EQ(GetStackTraceWithContext(pcs, 4, 0, &uc, nullptr), 3);
  EXPECT_EQ(recorded.calls, 4);

  base::SetStackUnwinder(nullptr);
  Capture c = CaptureFrom(0);
  EXPECT_EQ(c.pcs[1], c.return_address);
  EXPECT_EQ(recorded.calls, 4);
}

// A custom unwinder that delegates to the built-in one.
int DelegatingUnwinder(void** pcs, int* sizes, int max_depth, int skip_count, const void* uc,
                       int* dropped) {
  recorded.calls++;
  const int depth = base::DefaultStackUnwinder(pcs, sizes, max_depth, skip_count, uc, dropped);
  asm volatile("" ::: "memory");  // keeps this frame: no tail call
  return depth;
}

ATTRIBUTE_NOINLINE Capture CaptureFramesWithContext() {
  Capture c;
  int sizes[16];
  ucontext_t uc{};
  int dropped = -1;
  c.depth = GetStackFramesWithContext(c.pcs, sizes, 16, 0, &uc, &dropped);
  c.return_address = __builtin_return_address(0);
  asm volatile("" ::: "memory");
  CHECK_GE(dropped, 0);
  CHECK_GT(sizes[0], 0);
  return c;
}

TEST_CASE("DefaultStackUnwinder walks for a delegating custom unwinder") {
  recorded = {};
  base::SetStackUnwinder(&DelegatingUnwinder);
  Capture c = CaptureFrom(0);
  Capture framed = CaptureFramesWithContext();
  base::SetStackUnwinder(nullptr);
  EXPECT_EQ(recorded.calls, 2);
  // The delegating unwinder's own frame is reported, as a custom unwinder
  // is one more frame below the entry point.
  REQUIRE(c.depth >= 3);
  EXPECT_EQ(c.pcs[2], c.return_address);
  REQUIRE(framed.depth >= 3);
  EXPECT_EQ(framed.pcs[2], framed.return_address);
}

TEST_CASE("stack traces work on created threads and in signal handlers") {
  std::thread t([] {
    Capture c = CaptureFrom(0);
    CHECK_GE(c.depth, 2);
    CHECK_EQ(c.pcs[1], c.return_address);
  });
  t.join();
  testing::ChildResult r = testing::RunInChild([] {
    signal(SIGUSR1, [](int) {
      void* pcs[32];
      const int depth = GetStackTrace(pcs, 32, 0);
      _exit(depth >= 3 ? 0 : 1);
    });
    raise(SIGUSR1);
    _exit(2);
  });
  EXPECT_EQ(r.exit_code, 0);
}

// Frame records built by hand, to drive the step rules.
struct alignas(16) FakeStack {
  void* words[40000];  // 320000 bytes, the record near the start
};

TEST_CASE("the strict step needs a higher, near, aligned frame; the relaxed one only a readable") {
  static FakeStack stack;
  void** base = stack.words + 16;
  void* const ret = reinterpret_cast<void*>(&CaptureFrom);
  struct Row {
    const char* name;
    void* saved;  // the saved frame pointer in the record at base
    bool strict;
    bool relaxed;
  };
  base[1] = ret;
  char* const b = reinterpret_cast<char*>(base);
  const Row rows[] = {
      {"higher", b + 64, true, true},
      {"equal", b, false, false},
      {"lower", b - 64, false, true},
      {"misaligned", b + 60, false, false},
      {"too far", b + 100008, false, true},
      {"at the limit", b + 100000, true, true},
      {"null", nullptr, false, false},
      {"unmapped", reinterpret_cast<char*>(8), false, false},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    base[0] = row.saved;
    EXPECT_EQ(NextStackFrame<true, false>(base, nullptr) != nullptr, row.strict);
    EXPECT_EQ(NextStackFrame<false, false>(base, nullptr) != nullptr, row.relaxed);
    EXPECT_EQ(NextStackFrame<true, true>(base, nullptr) != nullptr, row.strict);
    EXPECT_EQ(NextStackFrame<false, true>(base, nullptr) != nullptr, row.relaxed);
  }
}

TEST_CASE("AddressIsReadable tells mapped from unmapped memory and keeps errno") {
  int local = 1;
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  REQUIRE(page != MAP_FAILED);
  errno = ERANGE;
  EXPECT(base::AddressIsReadable(&local));
  EXPECT(base::AddressIsReadable(reinterpret_cast<void*>(&CaptureFrom)));
  EXPECT_FALSE(base::AddressIsReadable(nullptr));
  EXPECT_FALSE(base::AddressIsReadable(page));
  EXPECT_EQ(errno, ERANGE);
  munmap(page, 4096);
  // A forked child makes its own pipe and leaves the parent's alone.
  testing::ChildResult r = testing::RunInChild([&] {
    _exit(base::AddressIsReadable(&local) && !base::AddressIsReadable(nullptr) ? 0 : 1);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(base::AddressIsReadable(&local));
}

TEST_CASE("the probe word packs the process and both descriptors") {
  int pid, read_fd, write_fd;
  base::Unpack(base::Pack(0xBEEF, 0x123456, 0xABCDEF), &pid, &read_fd, &write_fd);
  EXPECT_EQ(pid, 0xBEEF);
  EXPECT_EQ(read_fd, 0x123456);
  EXPECT_EQ(write_fd, 0xABCDEF);
  EXPECT_DEATH(base::Pack(1, 1 << 24, 3),
               "Check failed: (read_fd >> 24) == 0 && (write_fd >> 24) == 0 ");
}

TEST_CASE("DumpStackTrace writes one line per frame, from its caller on") {
  std::string text;
  // Addresses only; the symbolized form is tested with the stack dumps.
  FLAGS_symbolize_stacktrace = false;
  DumpStackTrace(0, DebugWriteToString, &text);
  FLAGS_symbolize_stacktrace = true;
  REQUIRE(!text.empty());
  EXPECT_EQ(text.substr(0, 6), "    @ ");
  EXPECT_EQ(text.back(), '\n');
  const size_t first_end = text.find('\n');
  EXPECT_EQ(first_end, 6u + 18u);  // the address right-aligned in 18
}

TEST_CASE("CurrentStackTrace heads the frames with a title and starts in its caller") {
  std::string dumped;
  DumpStackTrace(0, DebugWriteToString, &dumped);
  const std::string trace = CurrentStackTrace();
  REQUIRE(trace.rfind("Stack trace:\n", 0) == 0);
  // Both first frames are return addresses into this test function.
  const std::string first_dumped = dumped.substr(0, dumped.find('\n'));
  const std::string first_traced = trace.substr(13, trace.find('\n', 13) - 13);
  EXPECT_EQ(first_traced.substr(0, 6), "    @ ");
  EXPECT_EQ(first_traced.size(), first_dumped.size());
}

}  // namespace

namespace {

TEST_CASE("the failure handler's stack-content word count is a flag, 40 by default") {
  EXPECT_EQ(FLAGS_failure_stack_content_words, 40);
  SetStackContentsNumWordsInFailureHandlerForTesting(0);
  EXPECT_EQ(FLAGS_failure_stack_content_words, 0);
  SetStackContentsNumWordsInFailureHandlerForTesting(40);
}

}  // namespace
