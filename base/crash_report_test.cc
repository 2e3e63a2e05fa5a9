#include "base/crash_report.h"

#include <signal.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/commandlineflags.h"
#include "base/site_settings.h"
#include "base/stacktrace.h"
#include "base/sysinfo.h"
#include "testing/test.h"
#include "unwind_support/stack_bounds.h"

DECLARE_int32(failure_stack_content_words);

namespace {

std::string Prefix(const char* name) {
  return std::string("*** ") + name;
}

std::string Ids() {
  return " received by PID " + std::to_string(getpid()) + " (TID " + std::to_string(GetTID()) +
         ")";
}

}  // namespace

TEST_CASE("signal names") {
  const struct {
    int sig;
    const char* name;
  } cases[] = {{SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
               {SIGFPE, "SIGFPE"},   {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"},
               {SIGUSR1, "Signal 10"}, {64, "Signal 64"}};
  for (const auto& c : cases) {
    CAPTURE(c.sig);
    char buf[128];
    SigName(c.sig, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.name);
  }
}

TEST_CASE("the signal message names the fault address, the sender or the help page") {
  const std::string crash = std::string(", see ") + base::site::kCrashHelp;
  const std::string gp = std::string(", see ") + base::site::kGeneralProtectionHelp;
  const struct {
    int sig;
    int code;
    uintptr_t address;
    int sender;
    bool with_info;
    bool with_trace;
    std::string expected;
  } cases[] = {
      {SIGSEGV, SEGV_ACCERR, 0x10, 0, true, true,
       Prefix("SIGSEGV (@0x10)") + crash + Ids() + "; stack trace: ***\n"},
      {SIGSEGV, SEGV_MAPERR, 0, 0, true, true,
       Prefix("SIGSEGV (@(nil))") + crash + Ids() + "; stack trace: ***\n"},
      {SIGSEGV, SI_KERNEL, 0, 0, true, false, Prefix("SIGSEGV") + gp + Ids() + "; ***\n"},
      {SIGBUS, BUS_ADRERR, 0x2000, 0, true, true,
       Prefix("SIGBUS (@0x2000)") + crash + Ids() + "; stack trace: ***\n"},
      {SIGTERM, SI_USER, 0, 1234, true, true,
       Prefix("SIGTERM") + Ids() + " from PID 1234; stack trace: ***\n"},
      {SIGIO, SI_USER, 0, 1234, true, true, Prefix("Signal 29") + Ids() + "; stack trace: ***\n"},
      {SIGABRT, SI_TKILL, 0, 77, true, false, Prefix("SIGABRT") + Ids() + " from PID 77; ***\n"},
      {SIGSEGV, SEGV_MAPERR, 0x10, 0, false, true, Prefix("SIGSEGV") + Ids() + "; stack trace: ***\n"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.expected);
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_signo = c.sig;
    info.si_code = c.code;
    if (c.sender != 0) {
      info.si_pid = c.sender;
    } else {
      info.si_addr = reinterpret_cast<void*>(c.address);
    }
    char buf[250];
    FormatSignalMessage(buf, sizeof buf, c.sig, c.with_info ? &info : nullptr, c.with_trace);
    EXPECT_EQ(std::string(buf), c.expected);
  }
}

namespace {

// A context whose stack pointer is sp.
ucontext_t ContextWithSp(uintptr_t sp) {
  ucontext_t uc;
  memset(&uc, 0, sizeof uc);
  uc.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(sp);
  return uc;
}

int CountRows(const std::string& text) {
  int rows = 0;
  for (size_t at = text.find("\n  0x"); at != std::string::npos; at = text.find("\n  0x", at + 1)) {
    ++rows;
  }
  return rows;
}

}  // namespace

TEST_CASE("stack contents: 14 rows of words from 128 bytes below the stack pointer") {
  alignas(16) unsigned long words[64];
  for (int i = 0; i < 64; ++i) words[i] = 0x1000 + i;
  const uintptr_t sp = reinterpret_cast<uintptr_t>(&words[16]);
  ucontext_t uc = ContextWithSp(sp);
  std::string out;
  DumpStackContents(&uc, SIGTERM, nullptr, DebugWriteToString, &out);
  EXPECT(out.find("--- Stack contents: ---\n  --- Stack boundaries: [") == 0);
  EXPECT_EQ(CountRows(out), 14);
  char first[160];
  snprintf(first, sizeof first, "\n  0x%016lx: 0x%016lx 0x%016lx 0x%016lx 0x%016lx\n",
           static_cast<unsigned long>(sp - 128), 0x1000ul, 0x1001ul, 0x1002ul, 0x1003ul);
  EXPECT(out.find(first) != std::string::npos);
  EXPECT(out.find("WARNING") == std::string::npos);

  SUBCASE("a misaligned stack pointer is reported and rounded down") {
    ucontext_t odd = ContextWithSp(sp + 4);
    std::string text;
    DumpStackContents(&odd, SIGTERM, nullptr, DebugWriteToString, &text);
    EXPECT(text.find("WARNING: mis-aligned stack: ") == 0);
    EXPECT_EQ(CountRows(text), 14);
  }
  SUBCASE("the flag sets the number of words; zero prints nothing") {
    SetStackContentsNumWordsInFailureHandlerForTesting(0);
    std::string none;
    DumpStackContents(&uc, SIGTERM, nullptr, DebugWriteToString, &none);
    EXPECT_EQ(none, "");
    SetStackContentsNumWordsInFailureHandlerForTesting(2);
    std::string few;
    DumpStackContents(&uc, SIGTERM, nullptr, DebugWriteToString, &few);
    EXPECT_EQ(CountRows(few), 5);  // 18 words: four full rows and one of two
    SetStackContentsNumWordsInFailureHandlerForTesting(40);
  }
}

TEST_CASE("stack contents stay inside the thread's stack") {
  // Memory above a created thread's stack: the main thread's stack.
  unsigned long above[64] = {};
  std::thread([&above] {
    uintptr_t low = 0;
    uintptr_t high = 0;
    libunwind_get_thread_stack_low_high(&low, &high);
    REQUIRE_GT(reinterpret_cast<uintptr_t>(&above[0]), high);

    // A fault outside the stack, as after an overflow, is warned about;
    // the rows stop at the first word outside.
    ucontext_t uc = ContextWithSp(reinterpret_cast<uintptr_t>(&above[32]));
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_addr = &above[30];
    std::string out;
    DumpStackContents(&uc, SIGSEGV, &info, DebugWriteToString, &out);
    char expected[200];
    snprintf(expected, sizeof expected, "WARNING: stack overflow in operation on %p%s\n",
             static_cast<void*>(&above[30]), base::site::kStackOverflowHelp);
    EXPECT_MESSAGE(out.find(expected) == 0, out);
    snprintf(expected, sizeof expected, "\n  0x%016lx:\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&above[16])));
    EXPECT_MESSAGE(out.find(expected) != std::string::npos, out);
    EXPECT_EQ(CountRows(out), 1);

    // Near the top the rows end at the last word below it.
    ucontext_t top = ContextWithSp(high - 8);
    std::string near_top;
    DumpStackContents(&top, SIGTERM, nullptr, DebugWriteToString, &near_top);
    EXPECT(near_top.find("WARNING") == std::string::npos);
    EXPECT_EQ(CountRows(near_top), 5);
    snprintf(expected, sizeof expected, "\n  0x%016lx: 0x%016lx 0x%016lx\n",
             static_cast<unsigned long>(high - 8), *reinterpret_cast<unsigned long*>(high - 8),
             *reinterpret_cast<unsigned long*>(high));
    EXPECT_MESSAGE(near_top.find(expected) != std::string::npos, near_top);
  }).join();
}
