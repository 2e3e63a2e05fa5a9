#include "thread/thread.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/callback.h"
#include "base/cpu_profiler.h"
#include "base/debug_writers.h"
#include "base/dynamic_annotations.h"
#include "base/heap_checker.h"
#include "base/logging.h"
#include "base/malloc_extension.h"
#include "base/per_thread_sem.h"
#include "base/raw_logging.h"
#include "base/once.h"
#include "base/scheduling/domain.h"
#include "base/signal_handler_switch.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "thread/cpu_subcontainer.h"
#include "thread/livethread.h"
#include "thread/process_watchers.h"
#include "thread/run_in_thread.h"
#include "thread/thread_stack_dump.h"
#include "util/priority/io_priority.h"

namespace {

const size_t kDefaultGuardSize = 1048576;

// The size of the static thread-local storage, looked up once at load time.
size_t static_tls_size = 0;
std::atomic<size_t> last_requested_stack_size{0};

struct StaticTlsSizeLookup {
  StaticTlsSizeLookup() {
    using Fn = void (*)(size_t*, size_t*);
    auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "_dl_get_tls_static_info"));
    if (fn != nullptr) {
      size_t size = 0, align = 0;
      fn(&size, &align);
      static_tls_size = size;
    }
  }
} static_tls_size_lookup;

size_t RoundUp(size_t n, size_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

// The detached thread of StartDetachedThread.
class DetachedThread : public Thread {
 public:
  DetachedThread(const thread::Options& options, const std::string& name_prefix,
                 Closure* closure)
      : Thread(options, name_prefix), closure_(closure) {}

  void Run() override {
    closure_->Run();
    HeapLeakChecker::UnIgnoreObject(this);
    delete this;
  }

 private:
  Closure* closure_;  // not owned
};

TavrelOnceType run_in_thread_once = TAVREL_ONCE_INIT;

void CreateRunInThread() { Thread_InitStacks(); }

// Gives the calling thread its own signal stack, which its live-thread
// record unmaps when the thread ends.
void InstallAlternateSignalStack(LiveThread* live_thread) {
  const size_t size = static_cast<size_t>(GetRequiredAlternateSignalStackSize());
  void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) RAW_LOG(FATAL, "mmap for alternate signal stack: %s", strerror(errno));
  stack_t sigstk = {};
  sigstk.ss_sp = stack;
  sigstk.ss_size = size;
  if (sigaltstack(&sigstk, nullptr) != 0) RAW_LOG(FATAL, "sigaltstack: %s", strerror(errno));
  live_thread->SetAltSignalStack(stack, size);
}

void WriteToStderrAndString(const char* text, void* arg) {
  DebugWriteToStderr(text, nullptr);
  static_cast<std::string*>(arg)->append(text);
}

}  // namespace

bool IsValidThreadNamePrefix(const std::string& name_prefix) {
  for (size_t i = 0; i < name_prefix.size(); ++i) {
    const char c = name_prefix[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                    c == '_' || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

void SetThreadName(const char* name) {
  // At most 15 characters and the terminator reach the kernel.
  char buffer[16];
  const size_t length = strnlen(name, sizeof buffer - 1);
  memcpy(buffer, name, length);
  buffer[length] = '\0';
  const int error = pthread_setname_np(pthread_self(), buffer);
  if (error != 0) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
      LOG(INFO) << "Can't set pthread names: name: \"" << name
                << "\"; error: " << error;
    }
  }
  AnnotateThreadName(__FILE__, __LINE__, name);
}

Thread::Thread() : Thread(thread::Options(), "") {}

Thread::Thread(const thread::Options& options, const std::string& name_prefix)
    : name_prefix_(name_prefix), options_(options) {
  if (!IsValidThreadNamePrefix(name_prefix)) {
    RAW_LOG(ERROR,
            "Thread name prefix \"%s\" contains a disallowed character: names "
            "may contain only A-Z, a-z, 0-9, - and _ and may not start with a digit.",
            name_prefix.c_str());
  }
  CHECK(0 == sem_init(&tid_set_sem_, 0 , 0 ));
}

Thread::~Thread() {
  if (join_pending_) {
    RAW_LOG(ERROR,
            "Joinable thread was not joined.  This will likely leak resources "
            "associated with the thread.");
  }
  sem_destroy(&tid_set_sem_);
}

void Thread::SetJoinable(bool joinable) {
  RAW_CHECK(!created_, "Only call SetJoinable() *before* Start!");
  options_.set_joinable(joinable);
}

void Thread::SetNamePrefix(const std::string& name_prefix) {
  CHECK(!created_) << "Only call SetNamePrefix() *before* Start!";
  CHECK(IsValidThreadNamePrefix(name_prefix))
      << "Thread name prefix \"" << name_prefix << "\" contains a disallowed character.";
  name_prefix_ = name_prefix;
}

size_t Thread::LastRequestedStackSizeForTesting() {
  return last_requested_stack_size.load(std::memory_order_relaxed);
}

void Thread::Start() {
  CHECK(!created_) << "Thread is not restartable! Do not call Start() more than once.";
  created_ = true;
  join_pending_ = options_.joinable();
  // The signal through which other code runs in this thread, and the
  // crash report's dump of all threads.
  TavrelOnceInit(&run_in_thread_once, &CreateRunInThread);
  thread::StartProcessWatchers();

  pthread_attr_t attr;
  CHECK(pthread_attr_init(&attr) == 0);
  (void)pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
  const int detach =
      options_.joinable() ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED;
  CHECK(pthread_attr_setdetachstate(&attr, detach) == 0);

  size_t required = options_.stack_size() == 0
                        ? thread::kProdDefault
                        : options_.stack_size() + options_.stack_offset();
  // Tools that grow every stack frame (memory checkers) say by how much.
  size_t multiplier = 0;
  if (MallocExtension::instance()->GetNumericProperty("dynamic_tool.stack_size_multiplier",
                                                      &multiplier)) {
    required *= multiplier;
  }
  const size_t page = static_cast<size_t>(getpagesize());
  const size_t guard =
      RoundUp(options_.guard_size() == 0 ? kDefaultGuardSize : options_.guard_size(), page);
  required += guard;
  if (VLOG_IS_ON(2)) RAW_LOG(INFO, "Thread stack size: %ld", static_cast<long>(required));

  size_t stack_size = required + static_tls_size;
  if (stack_size < thread::kMinStackSize) stack_size = thread::kMinStackSize;
  stack_size = RoundUp(stack_size, page);
  last_requested_stack_size.store(stack_size, std::memory_order_relaxed);
  int error = pthread_attr_setstacksize(&attr, stack_size);
  if (error != 0) {
    RAW_LOG(FATAL, "pthread_attr_setstacksize: (%s) required_stack = %zu, PTHREAD_STACK_MIN= %zu",
            strerror(error), required, static_cast<size_t>(thread::kMinStackSize));
  }
  error = pthread_attr_setguardsize(&attr, guard);
  if (error != 0) RAW_LOG(FATAL, "pthread_attr_setguardsize: (%s)", strerror(error));

  const bool fifo = options_.scheduling_policy() == thread::SCHED_FIFO_POLICY;
  if (fifo) {
    CHECK(subcontainer_ == NULL);
    // Without explicit scheduling the thread would inherit the creator's
    // policy and the FIFO request would be ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
    sched_param param = {};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    pthread_attr_setschedparam(&attr, &param);
  }

  creator_stack_depth_ = GetStackTrace(creator_stack_, kStackCount, 0);

  error = pthread_create(&tid_, &attr, &Thread::ThreadBody, this);
  if (error == EPERM && fifo && geteuid() != 0) {
    RAW_LOG(INFO, "###### Warning: not running as root -- can't use high-priority threads");
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    sched_param param = {};
    pthread_attr_setschedparam(&attr, &param);
    error = pthread_create(&tid_, &attr, &Thread::ThreadBody, this);
  }
  sem_post(&tid_set_sem_);
  if (error == ENOMEM) {
    RAW_LOG(FATAL,
            "pthread_create failed due to lack of memory. This might be due to thread "
            "stack size issue, a possible workaround it to try running with "
            "--default_thread_stack_size set to something reasonable, or better yet, "
            "fixing it by with a call to Thread::SetDefaultStackSize() at the start of "
            "the program.");
  } else if (error != 0) {
    RAW_LOG(FATAL, "pthread_create: %s", strerror(error));
  }
  RAW_CHECK(pthread_attr_destroy(&attr) == 0, "pthread_attr_destroy failed");
}

void Thread::ThreadExitHandler(void*) {
  std::string text;
  DumpStackTrace(1, &WriteToStderrAndString, &text);
  LOG(ERROR) << text;
  text.clear();
  DumpAddressMap(&WriteToStderrAndString, &text);
  LOG(ERROR) << text;
}

void* Thread::ThreadBody(void* arg) {
  Thread* const this_thread = static_cast<Thread*>(arg);
  pthread_cleanup_push(&Thread::ThreadExitHandler, nullptr);

  const size_t offset = this_thread->options_.stack_offset();
  // Skips offset bytes of this thread's stack; the word written keeps the
  // reservation in use.
  volatile long* reserved = nullptr;
  if (offset > 0) {
    if (VLOG_IS_ON(2)) {
      RAW_LOG(INFO, "Offsetting thread stack by %ld bytes.", static_cast<long>(offset));
    }
    reserved = static_cast<volatile long*>(__builtin_alloca(RoundUp(offset, 16)));
    reserved[0] = 123;
    if (VLOG_IS_ON(1)) RAW_LOG(INFO, "ThreadBody stack addr %p", static_cast<void*>(&arg));
  }

  LiveThread* live_thread = new LiveThread(this_thread->name_prefix_);
  if (UseAlternateSignalHandlerStack()) InstallAlternateSignalStack(live_thread);
  live_thread->SetCreatorStack(this_thread->creator_stack_, this_thread->creator_stack_depth_);
  SetThreadName(LiveThread_NamePrefix(live_thread));
  live_thread->MakeLive();
  ProfilerRegisterThread();

  const int nice_level = this_thread->options_.nice_priority_level();
  if (nice_level != 0) {
    errno = 0;
    if (nice(nice_level) == -1 && errno != 0) {
      LOG(FATAL) << "Error : " << strerror(errno) << "\n"
                 << "Could not change the nice priority level by " << nice_level;
    }
    LOG(INFO) << "Changed the nice priority level by " << nice_level;
  }

  while (sem_wait(&this_thread->tid_set_sem_) != 0 && errno == EINTR) {
  }
  CHECK(pthread_equal(pthread_self(), this_thread->tid_));

  thread::Options& options = this_thread->options_;
  if (options.io_priority_level() >= 0 && options.io_class() >= 0) {
    const int tid = GetTID();
    if (!util::SetIOPriority(tid, static_cast<util::IOPriorityClass>(options.io_class()),
                             options.io_priority_level())) {
      util::IOPriorityClass io_class;
      int level;
      if (util::GetIOPriority(tid, &io_class, &level)) {
        options.set_io_priority(io_class, level);
      }
    }
  }

  if (this_thread->subcontainer_ != nullptr) this_thread->subcontainer_->RegisterThread();

  this_thread->Run();
  if (reserved != nullptr) asm volatile("" : : "r"(reserved) : "memory");
  pthread_cleanup_pop(0);
  return nullptr;
}

void Thread::Join() {
  CHECK(options_.joinable());
  CHECK(created_) << "Thread was not started before attempting to join";
  Atomic32* blocked = base::internal::PerThreadSem::GetThreadBlockedCounter();
  if (blocked != nullptr) base::subtle::NoBarrier_AtomicIncrement(blocked, 1);
  base::scheduling::Domain::StartPotentiallyBlockingRegion();
  const int result = pthread_join(tid_, nullptr);
  base::scheduling::Domain::FinishPotentiallyBlockingRegion();
  if (blocked != nullptr) base::subtle::NoBarrier_AtomicIncrement(blocked, -1);
  CHECK(0 == result) << ": Error code returned was " << result << ". "
                     << (result == EDEADLK ? "(Maybe thread tries to join itself?) " : "")
                     << "See the pthread_join man page for error codes.";
  join_pending_ = false;
}

ClosureThread::ClosureThread(const thread::Options& options,
                             const std::string& name_prefix, Closure* closure)
    : Thread(options, name_prefix), closure_(closure) {}

ClosureThread::ClosureThread(Closure* closure) : Thread(), closure_(closure) {}

ClosureThread::~ClosureThread() { delete closure_; }

void ClosureThread::Run() {
  CHECK(closure_->IsRepeatable());
  closure_->Run();
}

void StartDetachedThread(const std::string& name_prefix, Closure* closure) {
  StartDetachedThread(thread::Options(), name_prefix, closure);
}

void StartDetachedThread(const thread::Options& options,
                         const std::string& name_prefix, Closure* closure) {
  HeapLeakChecker::IgnoreObject(new DetachedThread(options, name_prefix, closure))->Start();
}
