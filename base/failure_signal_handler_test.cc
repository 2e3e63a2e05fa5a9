#include "base/failure_signal_handler.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "base/callback_factories.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/eventbuf.h"
#include "base/failure_callbacks.h"
#include "base/failure_core.h"
#include "base/failure_flags.h"
#include "base/signal_handler_switch.h"
#include "base/syslog_on_start.h"
#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "testing/unix_socket.h"

namespace {

// Never inlined, so that the report's stack names it.
__attribute__((noinline)) void CrashAt0x10() {
  *reinterpret_cast<volatile int*>(0x10) = 1;
}

void Print(const char* text) {
  ssize_t ignored = write(1, text, strlen(text));
  (void)ignored;
}

void PrintSignal(const char* text, int sig, void* context) {
  char line[64];
  snprintf(line, sizeof line, "%s%d%s ", text, sig, context != nullptr ? "+" : "");
  Print(line);
}

void PrintCoreLimit() {
  struct rlimit limit;
  getrlimit(RLIMIT_CORE, &limit);
  char line[64];
  snprintf(line, sizeof line, "core %lu %lu ", static_cast<unsigned long>(limit.rlim_cur),
           static_cast<unsigned long>(limit.rlim_max));
  Print(line);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first line of the report on standard error (log lines may precede it).
std::string FirstLine(const std::string& err) {
  const size_t start = err.find("*** ");
  if (start == std::string::npos) return "";
  return err.substr(start, err.find('\n', start) + 1 - start);
}

void BlockForever() {
  for (;;) pause();
}

// Installs the handlers over the default dispositions (the test framework
// has handlers of its own, which would count as previous handlers).
void Install() {
  for (int sig : {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM}) signal(sig, SIG_DFL);
  InstallSignalHandlers();
}

}  // namespace

TEST_CASE("a segmentation fault at 0x10 gives the whole report and death by SIGSEGV") {
  const testing::ChildResult r = testing::RunInChild([] {
    InitEventBuffer(8);
    EventBuffer::Event("an event worth %ld", 42, 0, 0, 0);
    RunSignalSafeClosureOnFailure(NewPermanentCallback(&Print, "safe-closure "));
    RunOnFailure(NewPermanentCallback(&Print, "closure "));
    RunSignalSafeOnFailureCallback2(NewPermanentCallback(&PrintSignal, "safe-callback"));
    RunOnFailureCallback2(NewPermanentCallback(&PrintSignal, "callback"));
    Install();
    CrashAt0x10();
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  const std::string line = FirstLine(r.err);
  REQUIRE_MESSAGE(line.find("*** SIGSEGV (@0x10), see ") == 0, r.Describe());
  EXPECT(Has(line, " received by PID "));
  EXPECT(Has(line, "; stack trace: ***\n"));
  // The faulting function is named on the PC line although the fault is
  // its first instruction; its callers follow.
  const size_t pc = r.err.find("PC: @ ");
  REQUIRE(pc != std::string::npos);
  const std::string pc_line = r.err.substr(pc, r.err.find('\n', pc) - pc);
  EXPECT_MESSAGE(Has(pc_line, "(unknown)  (anonymous namespace)::CrashAt0x10()"), pc_line);
  EXPECT(Has(r.err, "RunInChild()"));
  EXPECT(Has(r.err, "--- Stack contents: ---"));
  EXPECT_EQ(Count(r.err, "\n  0x"), 14);
  EXPECT(Has(r.err, "--- CPU registers: ---"));
  EXPECT(Has(r.err, "Global EventBuffer:\n"));
  EXPECT(Has(r.err, "an event worth 42"));
  // Signal-safe callbacks first, each list once.
  EXPECT_EQ(r.out, "safe-callback11+ safe-closure callback11+ closure ");
}

namespace {

bool IsDefault(int sig) {
  struct sigaction action;
  sigaction(sig, nullptr, &action);
  return action.sa_handler == SIG_DFL;
}

bool IsIgnored(int sig) {
  struct sigaction action;
  sigaction(sig, nullptr, &action);
  return action.sa_handler == SIG_IGN;
}

}  // namespace

TEST_CASE("installation follows the groups; \"failure,-11\" leaves SIGSEGV alone") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_install_named_signal_handlers = "failure,-11";
    Install();
    printf("%d", IsDefault(SIGSEGV));
    for (int sig : {SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM}) printf(" %d", IsDefault(sig));
    printf(" %d %d", IsIgnored(SIGHUP), IsIgnored(SIGPIPE));
    fflush(stdout);
    CrashAt0x10();
  });
  EXPECT_EQ(r.out, "1 0 0 0 0 0 1 1");
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_FALSE(Has(r.err, "***"));
}

TEST_CASE("\"-hup\" without failure handlers keeps SIGHUP at its default, SIGPIPE ignored") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_install_signal_handlers = false;
    FLAGS_install_named_signal_handlers = "-hup";
    Install();
    printf("%d %d %d", IsDefault(SIGHUP), IsIgnored(SIGPIPE), IsDefault(SIGSEGV));
  });
  EXPECT_EQ(r.out, "1 1 1");
}

namespace {

// The SIGSEGV handler of a host that was there first (a JVM's): it shows
// what it was given.
void PreviousHandler(int sig, siginfo_t* info, void* context) {
  char line[96];
  snprintf(line, sizeof line, "previous handler: %d %p %s\n", sig, info->si_addr,
           context != nullptr ? "with context" : "without context");
  Print(line);
}

sigjmp_buf resume_point;

// Like the host's handler of its own faults: it resumes elsewhere.
void PreviousHandlerThatResumes(int sig, siginfo_t* info, void* context) {
  PreviousHandler(sig, info, context);
  siglongjmp(resume_point, 1);
}

void InstallOver(void (*previous)(int, siginfo_t*, void*)) {
  for (int sig : {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM}) signal(sig, SIG_DFL);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = previous;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
  InstallSignalHandlers();
}

// Generated code, outside every loaded object: stores 1 at its argument.
using Store = void (*)(volatile int*);
Store GenerateStore() {
  static const unsigned char kCode[] = {0xc7, 0x07, 0x01, 0x00, 0x00, 0x00, 0xc3};
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  REQUIRE(page != MAP_FAILED);
  memcpy(page, kCode, sizeof kCode);
  REQUIRE(mprotect(page, 4096, PROT_READ | PROT_EXEC) == 0);
  return reinterpret_cast<Store>(page);
}

// Returns once the store has faulted and the previous handler resumed.
void StoreAt0x10(Store store) {
  if (sigsetjmp(resume_point, 1) == 0) store(reinterpret_cast<volatile int*>(0x10));
}

}  // namespace

TEST_CASE("faults in generated code go untouched to the handler that was there before") {
  const testing::ChildResult r = testing::RunInChild([] {
    InstallOver(&PreviousHandlerThatResumes);
    const Store store = GenerateStore();
    for (int i = 0; i < 3; ++i) StoreAt0x10(store);
    Print("resumed\n");
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "previous handler: 11 0x10 with context\n"
            "previous handler: 11 0x10 with context\n"
            "previous handler: 11 0x10 with context\n"
            "resumed\n");
  EXPECT_MESSAGE(!Has(r.err, "*** "), r.err);
}

TEST_CASE("a fault in our own code is reported, then the previous handler gets the real signal") {
  const testing::ChildResult r = testing::RunInChild([] {
    InstallOver(&PreviousHandler);
    CrashAt0x10();
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_MESSAGE(FirstLine(r.err).find("*** SIGSEGV (@0x10), see ") == 0, r.Describe());
  EXPECT_EQ(r.out, "previous handler: 11 0x10 with context\n");
}

TEST_CASE("SIGTERM names its sender and leaves no core") {
  const testing::ChildResult r = testing::RunInChild([] {
    struct rlimit limit = {1 << 20, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &limit);
    RunOnFailure(NewPermanentCallback(&PrintCoreLimit));
    Install();
    kill(getpid(), SIGTERM);
    BlockForever();
  });
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT(FirstLine(r.err).find("*** SIGTERM received by PID ") == 0);
  EXPECT(Has(r.err, ") from PID "));
  EXPECT_EQ(r.out, "core 0 0 ");
}

TEST_CASE("SIGBUS without a user-space core ends by SIGABRT") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_userspace_coredumper = false;
    FLAGS_test_indicate_sighandler_done = true;
    Install();
    raise(SIGBUS);
    BlockForever();
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT(FirstLine(r.err).find("*** SIGBUS (@") == 0);
  EXPECT(Has(r.err, "Signal handler completed\n"));
}

TEST_CASE("an abort after a printed trace skips the trace on standard error") {
  const testing::ChildResult r = testing::RunInChild([] {
    Install();
    suppress_sigabort_trace = true;
    abort();
  });
  EXPECT_EQ(r.signal, SIGABRT);
  const std::string line = FirstLine(r.err);
  EXPECT(line.find("*** SIGABRT received by PID ") == 0);
  EXPECT(Has(line, "; ***\n"));
  // Standard error's own part of the report; the log lines after it go to
  // standard error only because the child has no log files.
  const std::string direct = r.err.substr(0, r.err.find("starting unsafe phase"));
  EXPECT_FALSE(Has(direct, "PC: @ "));
  EXPECT_FALSE(Has(r.err, "--- Stack contents: ---"));
}

TEST_CASE("a handler that hangs is ended by the alarm after 3 seconds") {
  const testing::ChildResult r = testing::RunInChild([] {
    RunSignalSafeClosureOnFailure(NewPermanentCallback(&BlockForever));
    Install();
    CrashAt0x10();
  }, 30);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, SIGABRT);
}

TEST_CASE("a fault inside the handler ends the process at once by that signal") {
  const testing::ChildResult r = testing::RunInChild([] {
    RunSignalSafeClosureOnFailure(NewPermanentCallback(&CrashAt0x10));
    RunOnFailure(NewPermanentCallback(&Print, "not reached"));
    Install();
    raise(SIGFPE);
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_EQ(Count(r.err, "***"), 2);  // one first line only
  EXPECT_EQ(r.out, "");
}

namespace {

std::atomic<bool> second_may_fault{false};
std::atomic<bool> second_in_handler{false};

// The first failing thread's signal-safe callback: lets the second thread
// fault and waits until that thread is inside the handler.
void LetTheSecondThreadFault(int, void*) {
  second_may_fault = true;
  for (int i = 0; i < 2000 && !second_in_handler; ++i) usleep(1000);
}

// A signal-safe closure; the first thread has not taken this list yet, so
// the second thread runs it.
void NoteSecondThread() {
  Print(GetTID() != getpid() ? "closure on the second thread " : "closure on the first thread ");
  second_in_handler = true;
}

}  // namespace

TEST_CASE("a second failing thread runs the signal-safe closures left and waits") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_stacktrace_timeout = 30;
    FLAGS_coredump_timeout = 30;
    FLAGS_test_indicate_sighandler_done = true;
    RunSignalSafeOnFailureCallback2(NewPermanentCallback(&LetTheSecondThreadFault));
    RunSignalSafeClosureOnFailure(NewPermanentCallback(&NoteSecondThread));
    Install();
    std::thread second([] {
      while (!second_may_fault) usleep(1000);
      CrashAt0x10();
    });
    second.detach();
    raise(SIGFPE);
  }, 30);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, SIGFPE);
  EXPECT_EQ(r.out, "closure on the second thread ");
  // The first thread finished its report; the second one only waited.
  EXPECT(Has(r.err, "Signal handler completed\n"));
  EXPECT_EQ(Count(r.err, "*** SIGSEGV"), 0);
}

TEST_CASE("a stack overflow is reported on the alternate stack") {
  const long page = sysconf(_SC_PAGESIZE);
  const long wanted = std::max(16384L, sysconf(_SC_SIGSTKSZ));
  EXPECT_EQ(GetRequiredAlternateSignalStackSize(), (wanted + page - 1) / page * page);
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_use_alternate_stack_for_signal_handlers = true;
    struct rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_STACK, &limit);
    Install();
    std::function<int(int)> recurse = [&](int depth) -> int {
      volatile char pad[256];
      pad[0] = static_cast<char>(depth);
      return recurse(depth + 1) + pad[0];
    };
    recurse(0);
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_MESSAGE(FirstLine(r.err).find("*** SIGSEGV (@") == 0, r.Describe());
}

TEST_CASE("the looping handler prints the report and waits for a debugger") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_infinite_loop_on_signal = true;
    Install();
    CrashAt0x10();
  }, 2);
  EXPECT(r.timed_out);
  EXPECT(FirstLine(r.err).find("*** SIGSEGV (@0x10)") == 0);
  EXPECT(Has(r.err, "CrashAt0x10"));
  EXPECT(Has(r.err, "Sleeping for you to attach to me."));
}

namespace {

std::string UniqueName(const char* what) {
  return std::string("@quarrow-test-") + what + "-" + std::to_string(getpid());
}

}  // namespace

TEST_CASE("the core socket is an abstract stream socket of this user, connected blocking") {
  const std::string name = UniqueName("core");
  EXPECT_EQ(base::internal::ConnectToCoredumpSocket(name.c_str()), -1);
  const int listener = testing::BindUnixSocket(name, SOCK_STREAM);
  const int fd = base::internal::ConnectToCoredumpSocket(name.c_str());
  REQUIRE(fd >= 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
  close(listener);
  const std::string too_long = "@" + std::string(107, 'x');
  EXPECT_DEATH(base::internal::ConnectToCoredumpSocket(too_long.c_str()),
               "socket name too long; check length limit in FailureSignalHandler");
}

TEST_CASE("without a core daemon the core goes to a file in the first logging directory") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_userspace_coredumper_pattern = UniqueName("nobody-listens");
    RunOnFailure(NewPermanentCallback(&Print, "pattern "));
    Install();
    CrashAt0x10();
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT(Has(r.err, "Attempting to connect to coredump socket @quarrow-test-nobody-listens"));
  EXPECT(Has(r.err, "Attempting to dump core"));
  // The child runs with a core limit of 0: the user-space core is empty.
  EXPECT(Has(r.err, "WriteCoreDumpWith returns: 0"));
}

TEST_CASE("syslog_on_core_dump sends one line to the system log") {
  testing::TempDir tmp;
  const std::string path = tmp.File("log");
  const int log = testing::BindUnixSocket(path, SOCK_DGRAM);
  const testing::ChildResult r = testing::RunInChild([&] {
    base::internal::SetSyslogEndpointsForTesting(path.c_str(), nullptr, nullptr);
    FLAGS_syslog_on_core_dump = true;
    Install();
    CrashAt0x10();
  });
  EXPECT_EQ(r.signal, SIGSEGV);
  char buf[512] = {};
  const ssize_t n = recv(log, buf, sizeof buf - 1, MSG_DONTWAIT);
  close(log);
  REQUIRE(n > 0);
  const std::string line(buf, n);
  std::string program = GetArgv0();
  program = program.substr(program.rfind('/') + 1);
  EXPECT_MESSAGE(line.find("<139>" + program + ": caught SIGSEGV @ PC:     0x") == 0, line);
  EXPECT_MESSAGE(Has(line, " (addr:               0x10) ["), line);
  EXPECT_MESSAGE(Has(line, "/" + std::to_string(getuid()) + "], dumping core"), line);
}
