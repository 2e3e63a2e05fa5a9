#include "thread/livethread.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <memory>

#include "base/logging.h"
#include "base/synchronization_internal.h"
#include "base/sysinfo.h"
#include "thread/static_thread_local.h"

namespace {

// Owns the calling thread's record.
struct LiveThreadHolder {
  std::unique_ptr<LiveThread> record;
};

DEFINE_STATIC_THREAD_LOCAL(LiveThreadHolder, my_live_thread_holder);

int main_thread_os_tid = 0;

}  // namespace

LiveThread::LiveThread(const std::string& name_prefix)
    : pthread_tid(pthread_self()),
      per_thread_synch(base::synchronization_internal::Synch_GetPerThread()),
      process_id_(GetTID()) {
  const char* prefix_to_use = name_prefix.empty() ? "unnamed" : name_prefix.c_str();
  name_prefix_ = strdup(prefix_to_use);
  CHECK(static_cast<char*>(__null) != name_prefix_);
  CHECK(-1 != asprintf(&name_, "%s/%lld", prefix_to_use, static_cast<long long>(process_id_)));
}

LiveThread::~LiveThread() {
  if (listed_) LiveThreadList::Get()->Remove(position_, this);
  free(name_prefix_);
  free(name_);
  if (alt_signal_stack_addr_ != nullptr) {
    // No signal may land on the stack once it is gone.
    if (pthread_equal(pthread_self(), pthread_tid)) {
      stack_t disable = {};
      disable.ss_flags = SS_DISABLE;
      sigaltstack(&disable, nullptr);
    }
    PCHECK(munmap(alt_signal_stack_addr_, alt_signal_stack_size_) == 0)
        << "munmap(alt_signal_stack_addr_, alt_signal_stack_size_)";
  }
}

void LiveThread::MakeLive() {
  LiveThreadHolder* live_thread_holder = my_live_thread_holder.pointer();
  CHECK(static_cast<LiveThread*>(__null) == live_thread_holder->record.get());
  position_ = LiveThreadList::Get()->Add(this);
  listed_ = true;
  live_thread_holder->record.reset(this);
}

void LiveThread::SetCreatorStack(void* const* pcs, int depth) {
  creator_stack_depth_ = std::min(depth, kStackCount);
  std::copy(pcs, pcs + creator_stack_depth_, creator_stack_);
}

int LiveThread_OS_TID(const LiveThread* t) { return t->process_id_; }
pthread_t LiveThread_Pthread_TID(const LiveThread* t) { return t->pthread_tid; }
const char* LiveThread_NamePrefix(const LiveThread* t) { return t->name_prefix_; }
const char* LiveThread_Name(const LiveThread* t) { return t->name_; }

LiveThread* Thread_GetMyLiveThread() {
  LiveThreadHolder* holder = my_live_thread_holder.safe_pointer();
  return holder == nullptr ? nullptr : holder->record.get();
}

void Thread_RegisterExternalThread(const std::string& name_prefix) {
  if (Thread_GetMyLiveThread() != nullptr) return;
  (new LiveThread(name_prefix))->MakeLive();
}

int Thread_MainThreadOSTID() { return main_thread_os_tid; }

LiveThreadList* LiveThreadList::Get() {
  static LiveThreadList* const list = new LiveThreadList;
  return list;
}

LiveThreadList::iterator LiveThreadList::Add(LiveThread* t) {
  iterator position;
  {
    MutexLock l(&pending_mu_);
    pending_.push_back(t);
    position = std::prev(pending_.end());
  }
  if (TryLock()) Unlock();
  return position;
}

void LiveThreadList::TransferPendingLiveThreads() {
  MutexLock l(&pending_mu_);
  list_.splice(list_.end(), pending_);
}

void LiveThreadList::Remove(iterator position, LiveThread* t) {
  Lock();
  LiveThread* live_thread = t;
  CHECK(live_thread == *position);
  list_.erase(position);
  Unlock();
}

void LiveThreadList::Lock() {
  mu_.Lock();
  TransferPendingLiveThreads();
}

bool LiveThreadList::TryLock() {
  if (!mu_.TryLock()) return false;
  TransferPendingLiveThreads();
  return true;
}

void LiveThreadList::Unlock() { mu_.Unlock(); }

LiveThreadList::iterator LiveThreadList::begin() {
  mu_.AssertHeld();
  return list_.begin();
}

LiveThreadList::iterator LiveThreadList::end() {
  mu_.AssertHeld();
  return list_.end();
}

namespace {

// Registers the thread that loads the library as "main".
struct ThreadModuleInitializer {
  ThreadModuleInitializer() {
    LiveThreadList::Get();
    main_thread_os_tid = GetTID();
    Thread_RegisterExternalThread("main");
  }
};

ThreadModuleInitializer thread_module_initializer;

}  // namespace
