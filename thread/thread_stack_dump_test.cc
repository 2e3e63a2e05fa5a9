#include "thread/thread_stack_dump.h"

#include <signal.h>
#include <sys/ucontext.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/notification.h"
#include "base/sysinfo.h"
#include "base/tracecontext.h"
#include "base/failure_signal_handler.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"
#include "thread/livethread.h"
#include "thread/thread.h"
#include "util/functional/to_callback.h"

namespace {

// ThreadSanitizer delivers signals at its own points, with a context of its
// own: stacks captured in the handler are empty there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSignalContextsWork = false;
#else
constexpr bool kSignalContextsWork = true;
#endif

class StringWriter : public ThreadStackWriter {
 public:
  void Write(const char* data, int len) override { text.append(data, len); }
  std::string text;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A started thread that waits until released, optionally with SIGPWR
// blocked or with a thread status set.
class Waiting {
 public:
  Waiting(const char* prefix, bool block_signal, const char* status)
      : thread_(thread::Options().set_joinable(true), prefix,
                util::functional::ToPermanentCallback([this, block_signal, status] {
                  if (block_signal) {
                    sigset_t set;
                    sigemptyset(&set);
                    sigaddset(&set, SIGPWR);
                    pthread_sigmask(SIG_BLOCK, &set, nullptr);
                  }
                  if (status != nullptr) TraceContext::Current()->set_thread_status(status);
                  name = LiveThread_Name(Thread_GetMyLiveThread());
                  ready.Notify();
                  release.WaitForNotification();
                })) {
    thread_.Start();
    ready.WaitForNotification();
  }
  ~Waiting() {
    release.Notify();
    thread_.Join();
  }
  std::string name;

 private:
  Notification ready, release;
  ClosureThread thread_;
};

// The lines of the dump that belong to the thread named name.
std::vector<std::string> SectionOf(const std::string& dump, const std::string& name) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : Lines(dump)) {
    if (line.rfind("--- Thread ", 0) == 0) in = line.find("(name: " + name + ")") != std::string::npos;
    if (line.rfind("----", 0) == 0) in = false;
    if (in) section.push_back(line);
  }
  return section;
}

}  // namespace

TEST_CASE("a thread that blocks SIGPWR is listed without a stack and counted") {
  Waiting deaf("deaf", true, nullptr);
  Waiting busy("busy", false, "serving request 7");
  // Under load the busy thread too may miss its 10 ms; dump again until it
  // answers, so the checks below see one dump where it did.
  StringWriter writer;
  for (int attempt = 0; attempt < 20; ++attempt) {
    writer.text.clear();
    Thread_ExtractStacks(&writer);
    const std::vector<std::string> lines = SectionOf(writer.text, busy.name);
    if (lines.size() >= 2 && lines[1] == "status: serving request 7") break;
  }

  const std::vector<std::string> deaf_lines = SectionOf(writer.text, deaf.name);
  REQUIRE_GE(deaf_lines.size(), 2u);
  EXPECT_EQ(deaf_lines[1], "status: could not fetch stack trace");
  // No address line: at most the line of its creator's stack follows.
  for (size_t i = 2; i < deaf_lines.size(); ++i) {
    CAPTURE(deaf_lines[i]);
    EXPECT_EQ(deaf_lines[i].rfind("      creator:", 0), 0u);
  }
  // Under load another thread may miss its 10 ms too: the count matches the
  // threads listed without a stack.
  int without_stack = 0;
  for (const std::string& line : Lines(writer.text)) {
    if (line == "status: could not fetch stack trace") ++without_stack;
  }
  EXPECT_GE(without_stack, 1);
  EXPECT(writer.text.find("---- no stack trace for " + std::to_string(without_stack) +
                          " threads ----\n") != std::string::npos);

  const std::vector<std::string> busy_lines = SectionOf(writer.text, busy.name);
  REQUIRE_GE(busy_lines.size(), 3u);
  EXPECT_EQ(busy_lines[1], "status: serving request 7");
  if (kSignalContextsWork) EXPECT_EQ(busy_lines[2].rfind("  PC: 0x", 0), 0u);
}

TEST_CASE("addresses wrap into lines under 80 characters") {
  StackTrace trace = {};
  trace.depth = 20;
  for (int i = 0; i < 20; ++i) trace.pcs[i] = reinterpret_cast<void*>(0x7f0012345000 + 16 * i);
  trace.context.uc_mcontext.gregs[REG_RIP] = 0x55aa55aa1234;
  StringWriter writer;
  StackTrace_Print(&writer, Thread_GetMyLiveThread(), &trace);
  const std::vector<std::string> lines = Lines(writer.text);
  REQUIRE_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("--- Thread ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("  PC: 0x55aa55aa1234 0x7f0012345000", 0), 0u);
  int addresses = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    CAPTURE(lines[i]);
    EXPECT_LT(lines[i].size(), 80u);
    if (i > 1) EXPECT_EQ(lines[i].rfind("     ", 0), 0u);
    for (size_t at = lines[i].find(" 0x"); at != std::string::npos; at = lines[i].find(" 0x", at + 1)) {
      ++addresses;
    }
  }
  EXPECT_EQ(addresses, 21);  // the PC and the 20 return addresses

  const void* pcs[40];
  EXPECT_EQ(StackTrace_GetPCs(&trace, 40, pcs), 21);
  EXPECT_EQ(pcs[0], reinterpret_cast<const void*>(0x55aa55aa1234));
  EXPECT_EQ(StackTrace_GetPCs(&trace, 3, pcs), 3);
}

TEST_CASE("Thread_ProcessStackTraces hands the selected threads' stacks to the callback") {
  Waiting target("picked", false, nullptr);
  struct Seen {
    std::string name;
    int depth = -1;
  } seen;
  Thread_ProcessStackTracesArg arg;
  arg.callback = +[](void* a, const LiveThread* thread, const StackTrace* trace) {
    Seen* s = static_cast<Seen*>(a);
    s->name = LiveThread_Name(thread);
    s->depth = trace == nullptr ? -1 : trace->depth;
  };
  arg.callback_arg = &seen;
  arg.filter = +[](void* a, const LiveThread* thread) {
    return *static_cast<std::string*>(a) == LiveThread_Name(thread);
  };
  arg.filter_arg = &target.name;
  arg.timeout_ms = 5000;
  EXPECT_EQ(Thread_ProcessStackTraces(arg), 0);
  EXPECT_EQ(seen.name, target.name);
  if (kSignalContextsWork) EXPECT_GT(seen.depth, 0);
}

TEST_CASE("the signal-safe dump prints nothing while the live-thread lock is busy") {
  StringWriter writer;
  LiveThreadList::Get()->Lock();
  Thread_SignalSafe_DumpStacksTo(&writer);
  LiveThreadList::Get()->Unlock();
  EXPECT(writer.text.empty());
  Thread_SignalSafe_DumpStacksTo(&writer);
  EXPECT(writer.text.find("--- Thread ") != std::string::npos);
}

TEST_CASE("the crash-report dumper logs every thread and the address map as warnings") {
  const testing::ChildResult r = testing::RunInChild([] { ThreadStackDumper(nullptr); });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("--- Thread ") != std::string::npos);
  EXPECT(r.err.find("(name: main/") != std::string::npos);
}

TEST_CASE("the first thread started installs the all-threads dumper into the crash report") {
  if (!testing::RunningInFreshProcess(
          "the first thread started installs the all-threads dumper into the crash report")) {
    return;
  }
  const bool default_before = thread_stack_dumper == &DefaultStackDumper;
  EXPECT(default_before);
  ClosureThread t(thread::Options().set_joinable(true), "first",
                  util::functional::ToPermanentCallback([] {}));
  t.Start();
  t.Join();
  const bool installed = thread_stack_dumper == &ThreadStackDumper;
  EXPECT(installed);
}
