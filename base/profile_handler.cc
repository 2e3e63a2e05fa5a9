#include "base/profile_handler.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include <list>

#include "base/once.h"
#include "base/raw_logging.h"
#include "base/signal_handler_switch.h"
#include "base/spinlock.h"
#include "base/tavrel_initializer.h"

// Present when the process also holds a Go runtime, whose threads need
// every handler on the alternate stack.
extern "C" void x_cgo_init() __attribute__((weak));

namespace {

// The process's profiling timer and the list of tick callbacks.
class ProfileHandler {
 public:
  static const int32_t kMaxFrequency = 4000;
  static const int32_t kDefaultFrequency = 100;

  static ProfileHandler* Instance();

  void RegisterThread();
  ProfileHandlerToken* RegisterCallback(ProfileHandlerCallback callback,
                                        void* callback_arg);
  void UnregisterCallback(ProfileHandlerToken* token);
  void Reset();
  void GetState(ProfileHandlerState* state);

 private:
  // Whether the kernel keeps one timer for the process or one per thread,
  // learnt from the first two threads that register.
  enum TimerSharing { kUntouched, kSetByFirstThread, kShared, kSeparate };

  // Never destroyed: ticks may arrive until the process ends.
  ProfileHandler();

  static void Init();
  static void SignalHandler(int sig, siginfo_t* sinfo, void* ucontext);

  void StartTimer();
  void StopTimer();
  bool IsTimerRunning();
  void EnableHandler();
  void DisableHandler();
  bool IsSignalHandlerAvailable();

  static ProfileHandler* instance_;  // written once, read by the handler
  static TavrelOnceType once_;

  int64_t interrupts_;      // guarded by signal_lock_
  int32_t frequency_;
  int timer_type_;
  int signal_number_;
  int32_t callback_count_;  // guarded by control_lock_
  bool allowed_;
  TimerSharing timer_sharing_;  // guarded by control_lock_
  SpinLock control_lock_;
  SpinLock signal_lock_;
  std::list<ProfileHandlerToken*> callbacks_;  // guarded by signal_lock_
};

ProfileHandler* ProfileHandler::instance_ = nullptr;
TavrelOnceType ProfileHandler::once_ = TAVREL_ONCE_INIT;

// The tick frequency named by the environment: a positive decimal number
// without trailing characters, capped at kMaxFrequency; else the default.
int32_t FrequencyFromEnvironment() {
  const char* value = getenv("CPUPROFILE_FREQUENCY");
  if (value == nullptr) value = getenv("FREQUENCY");
  if (value == nullptr) return ProfileHandler::kDefaultFrequency;
  unsigned int parsed = 0;
  char junk;
  if (sscanf(value, "%u%c", &parsed, &junk) != 1) {
    return ProfileHandler::kDefaultFrequency;
  }
  // A leading minus sign wraps to a value that reads back negative.
  const int32_t frequency = static_cast<int32_t>(parsed);
  if (frequency <= 0) return ProfileHandler::kDefaultFrequency;
  return frequency > ProfileHandler::kMaxFrequency ? ProfileHandler::kMaxFrequency
                                                   : frequency;
}

ProfileHandler::ProfileHandler()
    : interrupts_(0),
      frequency_(kDefaultFrequency),
      timer_type_(ITIMER_PROF),
      signal_number_(SIGPROF),
      callback_count_(0),
      allowed_(true),
      timer_sharing_(kUntouched) {
  SpinLockHolder cl(&control_lock_);
  if (getenv("CPUPROFILE_REALTIME") != nullptr) {
    timer_type_ = ITIMER_REAL;
    signal_number_ = SIGALRM;
  }
  allowed_ = ShouldInstallDefaultSignalHandler("profiling", signal_number_);
  frequency_ = FrequencyFromEnvironment();
  if (!allowed_) return;
  if (!IsSignalHandlerAvailable()) {
    RAW_LOG(INFO, "Disabling profiler because %s handler is already in use.",
            timer_type_ == ITIMER_REAL ? "SIGALRM" : "SIGPROF");
    allowed_ = false;
  } else {
    DisableHandler();
  }
}

void ProfileHandler::Init() {
  __atomic_store_n(&instance_, new ProfileHandler(), __ATOMIC_RELEASE);
}

ProfileHandler* ProfileHandler::Instance() {
  TavrelOnceInit(&once_, Init);
  return instance_;
}

void ProfileHandler::RegisterThread() {
  SpinLockHolder cl(&control_lock_);
  if (!allowed_) return;
  switch (timer_sharing_) {
    case kUntouched:
      StartTimer();
      timer_sharing_ = kSetByFirstThread;
      break;
    case kSetByFirstThread:
      if (IsTimerRunning()) {
        // The first thread's timer is visible here: one timer per process.
        timer_sharing_ = kShared;
        if (callback_count_ == 0) StopTimer();
      } else {
        timer_sharing_ = kSeparate;
        StartTimer();
      }
      break;
    case kShared:
      break;
    case kSeparate:
      StartTimer();
      break;
  }
}

ProfileHandlerToken* ProfileHandler::RegisterCallback(
    ProfileHandlerCallback callback, void* callback_arg) {
  ProfileHandlerToken* token = new ProfileHandlerToken{callback, callback_arg};
  SpinLockHolder cl(&control_lock_);
  DisableHandler();
  {
    SpinLockHolder sl(&signal_lock_);
    callbacks_.push_back(token);
  }
  if (callback_count_ == 0 && timer_sharing_ == kShared) StartTimer();
  ++callback_count_;
  EnableHandler();
  return token;
}

void ProfileHandler::UnregisterCallback(ProfileHandlerToken* token) {
  SpinLockHolder cl(&control_lock_);
  bool found = false;
  for (ProfileHandlerToken* t : callbacks_) {
    if (t == token) found = true;
  }
  if (!found) RAW_LOG(FATAL, "Invalid token");
  RAW_CHECK(callback_count_ > 0, "Invalid callback count");
  DisableHandler();
  {
    SpinLockHolder sl(&signal_lock_);
    callbacks_.remove(token);
    delete token;
  }
  --callback_count_;
  if (callback_count_ > 0) {
    EnableHandler();
  } else if (timer_sharing_ == kShared) {
    StopTimer();
  }
}

void ProfileHandler::Reset() {
  SpinLockHolder cl(&control_lock_);
  DisableHandler();
  {
    SpinLockHolder sl(&signal_lock_);
    for (ProfileHandlerToken* t : callbacks_) delete t;
    callbacks_.clear();
  }
  callback_count_ = 0;
  if (timer_sharing_ == kShared) StopTimer();
  timer_sharing_ = kUntouched;
}

void ProfileHandler::GetState(ProfileHandlerState* state) {
  SpinLockHolder cl(&control_lock_);
  DisableHandler();
  {
    SpinLockHolder sl(&signal_lock_);
    state->interrupts = interrupts_;
  }
  if (callback_count_ > 0) EnableHandler();
  state->frequency = frequency_;
  state->callback_count = callback_count_;
  state->allowed = allowed_;
}

void ProfileHandler::StartTimer() {
  if (!allowed_) return;
  struct itimerval timer;
  timer.it_interval.tv_sec = 0;
  timer.it_interval.tv_usec = 1000000 / frequency_;
  timer.it_value = timer.it_interval;
  setitimer(timer_type_, &timer, nullptr);
}

void ProfileHandler::StopTimer() {
  if (!allowed_) return;
  struct itimerval timer;
  memset(&timer, 0, sizeof(timer));
  setitimer(timer_type_, &timer, nullptr);
}

bool ProfileHandler::IsTimerRunning() {
  if (!allowed_) return false;
  struct itimerval current_timer;
  RAW_CHECK(0 == getitimer(timer_type_, &current_timer), "getitimer failed");
  return current_timer.it_value.tv_sec != 0 ||
         current_timer.it_value.tv_usec != 0;
}

void ProfileHandler::EnableHandler() {
  if (!allowed_) return;
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_sigaction = SignalHandler;
  sa.sa_flags = SA_RESTART | SA_SIGINFO;
  if (&x_cgo_init != nullptr) sa.sa_flags |= SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGPWR);
  RAW_CHECK(sigaction(signal_number_, &sa, nullptr) == 0,
            "sigaction failed");
  // The kernel re-arms a wall-clock interval timer only when it takes the
  // SIGALRM off the queue. A tick that came while the signal was ignored was
  // dropped at once and left the timer stopped for good: start it again.
  if (timer_type_ == ITIMER_REAL && timer_sharing_ != kUntouched &&
      !IsTimerRunning()) {
    StartTimer();
  }
}

void ProfileHandler::DisableHandler() {
  if (!allowed_) return;
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = SIG_IGN;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  RAW_CHECK(sigaction(signal_number_, &sa, nullptr) == 0,
            "sigaction failed");
}

bool ProfileHandler::IsSignalHandlerAvailable() {
  struct sigaction sa;
  RAW_CHECK(sigaction(signal_number_, nullptr, &sa) == 0,
            "sigaction failed");
  return sa.sa_handler == SIG_IGN || sa.sa_handler == SIG_DFL;
}

void ProfileHandler::SignalHandler(int sig, siginfo_t* sinfo, void* ucontext) {
  const int saved_errno = errno;
  ProfileHandler* instance = __atomic_load_n(&instance_, __ATOMIC_ACQUIRE);
  RAW_CHECK(instance != nullptr, "ProfileHandler is not initialized");
  // A thread changing or reading the list holds the lock: drop the tick.
  if (instance->signal_lock_.TryLock()) {
    ++instance->interrupts_;
    for (ProfileHandlerToken* t : instance->callbacks_) {
      t->callback(sig, sinfo, ucontext, t->callback_arg);
    }
    instance->signal_lock_.Unlock();
  }
  errno = saved_errno;
}

}  // namespace

extern "C" {

void ProfileHandlerRegisterThread() { ProfileHandler::Instance()->RegisterThread(); }

ProfileHandlerToken* ProfileHandlerRegisterCallback(
    ProfileHandlerCallback callback, void* callback_arg) {
  return ProfileHandler::Instance()->RegisterCallback(callback, callback_arg);
}

void ProfileHandlerUnregisterCallback(ProfileHandlerToken* token) {
  ProfileHandler::Instance()->UnregisterCallback(token);
}

void ProfileHandlerReset() { ProfileHandler::Instance()->Reset(); }

void ProfileHandlerGetState(ProfileHandlerState* state) {
  ProfileHandler::Instance()->GetState(state);
}

}  // extern "C"

// Registers the thread that runs the module initializers.
REGISTER_MODULE_INITIALIZER(profile_main, { ProfileHandlerRegisterThread(); });
