#include "base/failure_signal_handler.h"

#include <errno.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "base/atomicops.h"
#include "base/build_data.h"
#include "base/commandlineflags_argv.h"
#include "base/coredump.h"
#include "base/crash_report.h"
#include "base/debug_writers.h"
#include "base/debugger.h"
#include "base/eventbuf.h"
#include "base/failure_callbacks.h"
#include "base/failure_core.h"
#include "base/failure_flags.h"
#include "base/log_files.h"
#include "base/log_message.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/process_state.h"
#include "base/raw_logging.h"
#include "base/signal_context.h"
#include "base/signal_handler_switch.h"
#include "base/stack_dump.h"
#include "base/status_message.h"
#include "base/syslog_on_start.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"

DECLARE_bool(silent_init);
DECLARE_bool(logtostderr);
DECLARE_int32(stderrthreshold);

bool suppress_sigabort_trace = false;

void DefaultStackDumper(void*) {
  if (FLAGS_skip_address_map) return;
  base_logging::LogMessage message(__FILE__, __LINE__, base_logging::WARNING);
  DumpAddressMap(DebugWriteToStream, &message);
}

void (*thread_stack_dumper)(void* context) = &DefaultStackDumper;

namespace {

// Null until a failure is handled; then the address of a variable on the
// handling thread's stack that holds its kernel thread id. Never reset: a
// process handles one failure.
AtomicWord failed_tid_ptr = 0;

const int kFailureSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM};

void SetDefaultAction(int sig) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(sig, &action, nullptr);
}

// Sleeps the whole time, resuming after interruptions.
void SleepSeconds(int seconds) {
  struct timespec left = {seconds, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void WriteToStderr(const char* text) {
  ssize_t ignored = write(2, text, strlen(text));
  (void)ignored;
}

void ImmediateAbortSignalHandler(int) {
  base::SignalThatProcessIsDying();
  SetDefaultAction(SIGABRT);
  raise(SIGABRT);
}

// Stores the core file name for tid into name and changes into the core
// directory: the pattern's directory part, or the first logging directory
// that accepts the chdir. Where no chdir works, the core goes to the
// current directory.
void EnterCoreDirectory(int tid, char* name, int size) {
  char path[65];
  base::DetermineUserspaceCorefilePath(tid, path, sizeof path);
  char* slash = strrchr(path, '/');
  if (slash != nullptr) {
    *slash = '\0';
    const int ignored = chdir(path[0] != '\0' ? path : "/");
    (void)ignored;
    snprintf(name, size, "%s", slash + 1);
    return;
  }
  snprintf(name, size, "%s", path);
  for (const std::string& dir : GetLoggingDirectories()) {
    if (chdir(dir.c_str()) == 0) break;
  }
}

void SendFailureToSyslog(int sig, const siginfo_t* info, void* context) {
  if (sig != SIGSEGV && sig != SIGILL && sig != SIGFPE && sig != SIGABRT && sig != SIGBUS) {
    return;
  }
  char address[32] = "";
  if ((sig == SIGSEGV || sig == SIGBUS) && info != nullptr) {
    snprintf(address, sizeof address, " (addr: %*p)", 18, info->si_addr);
  }
  const char* program = GetArgv0();
  const char* slash = strrchr(program, '/');
  if (slash != nullptr) program = slash + 1;
  char name[128];
  SigName(sig, name, sizeof name);
  char line[256];
  snprintf(line, sizeof line, "<%d>%s: caught %s @ PC: %*p%s [%d/%d], dumping core", 139,
           program, name, 18, GetPC(context), address, GetMainThreadPid(),
           static_cast<int>(getuid()));
  SendSyslog(line, true);
}

void FailureSignalHandler(int sig, siginfo_t* info, void* context);

// Finds the loaded objects whose segments hold some addresses.
struct ObjectsOf {
  static const int kCount = 3;
  uintptr_t address[kCount];
  const void* object[kCount];  // the object's program headers; null: none
};

int FindObjects(struct dl_phdr_info* info, size_t, void* data) {
  ObjectsOf* objects = static_cast<ObjectsOf*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    for (int a = 0; a < ObjectsOf::kCount; ++a) {
      if (objects->address[a] - start < segment.p_memsz) objects->object[a] = info->dlpi_phdr;
    }
  }
  return 0;
}

// A host that installed its handler before ours (a JVM) raises faults on
// purpose in its own code and in the code it generates. A fault is the
// host's when the kernel raised it and the faulting instruction lies in
// no loaded object at all, or in the previous handler's object when that
// is not ours.
bool IsPreviousHandlersFault(int sig, const siginfo_t* info, void* context) {
  if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) return false;
  if (info == nullptr || info->si_code <= 0 || context == nullptr) return false;
  const void* handler = base::internal::PreviousHandlerFunction(sig);
  if (handler == nullptr) return false;
  ObjectsOf objects = {{reinterpret_cast<uintptr_t>(GetPC(context)),
                        reinterpret_cast<uintptr_t>(handler),
                        reinterpret_cast<uintptr_t>(&FailureSignalHandler)},
                       {nullptr, nullptr, nullptr}};
  dl_iterate_phdr(&FindObjects, &objects);
  if (objects.object[0] == nullptr) return true;
  return objects.object[0] == objects.object[1] && objects.object[1] != objects.object[2];
}

void SigHandlerFlushInitTavrelResources() {
  FlushLogFilesUnsafe(base_logging::INFO);
  if (FLAGS_suppress_failure_output || !HasGlobalEventBuffer()) return;
  LOG(INFO) << "Global EventBuffer:\n" << ShowGlobalEventbufferReverse() << "\nDone";
  FlushLogFilesUnsafe(base_logging::INFO);
}

void FailureSignalHandler(int sig, siginfo_t* info, void* context) {
  if (IsPreviousHandlersFault(sig, info, context)) {
    base::internal::CallPreviousHandler(sig, info, context);
    return;
  }
  int tid = GetTID();
  const AtomicWord previous = base::subtle::Acquire_CompareAndSwap(
      &failed_tid_ptr, 0, reinterpret_cast<AtomicWord>(&tid));
  if (previous != 0) {
    if (*reinterpret_cast<const int*>(previous) != tid) {
      base::internal::ExecuteFailureCallbacks(sig, context, base::internal::kSignalSafe);
      base::internal::ExecuteFailureClosures(sig, base::internal::kSignalSafe);
      SleepSeconds(FLAGS_stacktrace_timeout + FLAGS_coredump_timeout);
    }
    SetDefaultAction(sig);
    raise(sig);
    return;
  }

  InvokeDebugger(kFailureSignalHandlerName);

  if (FLAGS_alarm_on_failure) {
    alarm(0);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = &ImmediateAbortSignalHandler;
    sigaction(SIGALRM, &action, nullptr);
    alarm(3);
  }

  int core_fd = -1;
  if (FLAGS_userspace_coredumper && FLAGS_userspace_coredumper_pattern[0] == '@') {
    core_fd = base::internal::ConnectToCoredumpSocket(FLAGS_userspace_coredumper_pattern.c_str());
    if (core_fd < 0) FLAGS_userspace_coredumper_pattern.clear();
  }
  char core_name[65];
  EnterCoreDirectory(tid, core_name, sizeof core_name);

  const bool with_trace = !(sig == SIGABRT && suppress_sigabort_trace);
  suppress_sigabort_trace = false;

  char message[250];
  FormatSignalMessage(message, sizeof message, sig, info, with_trace);
  WriteToStderr(message);
  if (with_trace) DumpPCAndStackTraceForSignalHandler(context, DebugWriteToStderr, nullptr);

  base::internal::ExecuteFailureCallbacks(sig, context, base::internal::kSignalSafe);
  base::internal::ExecuteFailureClosures(sig, base::internal::kSignalSafe);

  RAW_LOG(INFO, "FailureSignalHandler(): starting unsafe phase");
  if (sig == SIGTERM) SetNoCoreOnError();
  Mutex::InternalAttemptToUseMutexInFatalSignalHandler();

  const bool kernel_core_suppressed =
      base::internal::DumpCore(sig, info, context, core_name, core_fd);
  if (FLAGS_syslog_on_core_dump) SendFailureToSyslog(sig, info, context);
  FlushLogFilesUnsafe(base_logging::INFO);

  if (!FLAGS_logtostderr) {
    const int32 saved_threshold = FLAGS_stderrthreshold;
    FLAGS_stderrthreshold = 4;
    if (!with_trace) FormatSignalMessage(message, sizeof message, sig, info, true);
    LOG(ERROR) << message;
    {
      base_logging::LogMessage trace(__FILE__, __LINE__, base_logging::ERROR);
      DumpPCAndStackTraceForSignalHandler(context, DebugWriteToStream, &trace);
    }
    FLAGS_stderrthreshold = saved_threshold;
  }

  InitMainThreadID();

  if (!FLAGS_suppress_failure_output) {
    {
      base_logging::LogMessage registers(__FILE__, __LINE__, base_logging::WARNING);
      DumpRegisterContext(context, DebugWriteToStream, &registers);
    }
    if (with_trace) {
      base_logging::LogMessage words(__FILE__, __LINE__, base_logging::WARNING);
      DumpStackContents(context, sig, info, DebugWriteToStream, &words);
    }
    if (FLAGS_alarm_on_failure) alarm(FLAGS_stacktrace_timeout + 3);
    thread_stack_dumper(context);
    if (FLAGS_alarm_on_failure) alarm(3);
    FlushLogFilesUnsafe(base_logging::INFO);
  }

  base::internal::ExecuteFailureCallbacks(sig, context, base::internal::kNotSignalSafe);
  base::internal::ExecuteFailureClosures(sig, base::internal::kNotSignalSafe);

  SigHandlerFlushInitTavrelResources();
  ReprintFatalMessage();
  FlushLogFilesUnsafe(base_logging::INFO);

  if (BuildData::IsCoverageEnabled()) exit(sig);

  if (sig != SIGABRT) {
    char status[64];
    snprintf(status, sizeof status, "Killed by signal %d!", sig);
    PELQStatusMessage(status);
  }

  SetDefaultAction(sig);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, nullptr);

  if (FLAGS_test_indicate_sighandler_done) WriteToStderr("Signal handler completed\n");

  if (!kernel_core_suppressed && sig == SIGBUS) {
    SetDefaultAction(SIGABRT);
    raise(SIGABRT);
  } else {
    raise(sig);
  }
  RAW_LOG(INFO, "FailureSignalHandler() exiting");
}

void LoopingSignalHandler(int sig, siginfo_t* info, void* context) {
  if (IsPreviousHandlersFault(sig, info, context)) {
    base::internal::CallPreviousHandler(sig, info, context);
    return;
  }
  char message[250];
  FormatSignalMessage(message, sizeof message, sig, info, true);
  WriteToStderr(message);
  DumpPCAndStackTraceForSignalHandler(context, DebugWriteToStderr, nullptr);
  for (;;) {
    WriteToStderr("Sleeping for you to attach to me.");
    poll(nullptr, 0, 2147483647);
  }
}

void IgnoreSignal(int sig) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(sig, &action, nullptr);
}

void SetUpAlternateStack() {
  const int size = GetRequiredAlternateSignalStackSize();
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) PLOG(FATAL) << "mmap for alternate signal stack";
  stack_t sigstk;
  memset(&sigstk, 0, sizeof sigstk);
  sigstk.ss_sp = stack;
  sigstk.ss_size = size;
  if (sigaltstack(&sigstk, NULL) != 0) PLOG(FATAL) << "sigaltstack(&sigstk, NULL)";
}

void InstallFailureHandlers(bool looping) {
  for (struct sigaction& old : base::internal::old_signal_actions) {
    memset(&old, 0, sizeof old);
    old.sa_handler = SIG_DFL;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGPWR);
  action.sa_flags = SA_SIGINFO;
  if (!looping) action.sa_flags |= SA_NODEFER;
  if (FLAGS_use_alternate_stack_for_signal_handlers) action.sa_flags |= SA_ONSTACK;
  action.sa_sigaction = looping ? &LoopingSignalHandler : &FailureSignalHandler;
  for (int sig : kFailureSignals) {
    if (!ShouldInstallDefaultSignalHandler("failure", sig)) continue;
    if (sigaction(sig, &action, &base::internal::old_signal_actions[sig]) != 0) {
      char name[128];
      SigName(sig, name, sizeof name);
      LOG(FATAL) << "Could not set " << name << " handler";
    }
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (ShouldInstallDefaultSignalHandler("hup", SIGHUP)) {
    if (!FLAGS_silent_init) VLOG(1) << "Ignoring SIGHUPs";
    IgnoreSignal(SIGHUP);
  }
  if (ShouldInstallDefaultSignalHandler("pipe", SIGPIPE)) {
    if (!FLAGS_silent_init) VLOG(1) << "Ignoring SIGPIPEs";
    IgnoreSignal(SIGPIPE);
  }
  if (UseAlternateSignalHandlerStack()) SetUpAlternateStack();
  InstallFailureHandlers(FLAGS_infinite_loop_on_signal);
}

bool InFailureSignalHandler() {
  const int* tid = reinterpret_cast<const int*>(base::subtle::Acquire_Load(&failed_tid_ptr));
  return tid != nullptr && *tid == GetTID();
}

bool IsFailureSignalHandlerRunning() {
  return base::subtle::Acquire_Load(&failed_tid_ptr) != 0;
}
