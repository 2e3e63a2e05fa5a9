#include "thread/threadpool.h"

#include <assert.h>

#include <memory>

#include "base/callback_factories.h"
#include "base/logging.h"
#include "thread/add_after_helper.h"
#include "thread/cpu_subcontainer.h"
#include "thread/livethread.h"
#include "thread/producer_consumer_queue.h"
#include "thread/python_stack_size.h"
#include "thread/watchdog.h"

namespace {

void LogNotImplemented(const char* what) {
  LOG(ERROR) << "this implementation of AbstractThreadPool does not " << what;
}

thread::Options OptionsWithStack(unsigned long stack_size) {
  thread::Options options;
  options.set_stack_size(stack_size);
  return options;
}

// Runs a closure shared by reference, whatever watchdog fired.
void RunSharedClosure(std::shared_ptr<Closure> closure, WatchDog*) { closure->Run(); }

// Runs the pool's watchdog callback as it was when the worker started.
void RunPoolCallback(Callback1<WatchDog*>* callback, WatchDog* dog) { callback->Run(dog); }

}  // namespace

void AbstractThreadPool::SetWatchdogTimeout(int64_t) {
  LogNotImplemented("implement SetWatchdogTimeout.");
}
void AbstractThreadPool::SetWatchdogCallback(Callback1<WatchDog*>*) {
  LogNotImplemented("implement SetWatchdogCallback.");
}
int64_t AbstractThreadPool::watchdog_timeout() const {
  LogNotImplemented("implement the watchdog_timeout method.");
  return 0;
}
const thread::Options* AbstractThreadPool::thread_options() const {
  LogNotImplemented("implement the thread_options method.");
  return nullptr;
}
void AbstractThreadPool::SetStackSize(unsigned long) { LogNotImplemented("implement SetStackSize."); }
void AbstractThreadPool::SetFIFOScheduling() { LogNotImplemented("implement SetFIFOScheduling."); }
void AbstractThreadPool::SetNiceLevel(int) { LogNotImplemented("implement SetNiceLevel."); }
void AbstractThreadPool::SetThreadNamePrefix(const std::string&) {
  LogNotImplemented("implement SetThreadNamePrefix.");
}
void AbstractThreadPool::SetWatchdogCallback(Closure*) {
  LogNotImplemented("implement SetWatchdogCallback.");
}

ThreadPoolWorker::ThreadPoolWorker(const thread::Options& options, const std::string& name_prefix,
                                   AbstractThreadPool* pool,
                                   thread::CpuSubContainer* subcontainer,
                                   const int64_t* watchdog_timeout,
                                   Callback1<WatchDog*>* const* watchdog_callback)
    : Thread(options, name_prefix),
      pool_(pool),
      watchdog_timeout_(watchdog_timeout),
      watchdog_callback_(watchdog_callback) {
  SetInitialCpuSubContainer(subcontainer);
}

void ThreadPoolWorker::Run() {
  *thread::Executor::CurrentExecutorPointerInternal() = pool_;
  std::unique_ptr<WatchDog> dog;
  if (*watchdog_timeout_ > 0) {
    dog.reset(new WatchDog(
        std::string("ThreadPool worker ") + LiveThread_Name(Thread_GetMyLiveThread()),
        static_cast<int>(*watchdog_timeout_)));
    if (*watchdog_callback_ != nullptr) {
      dog->SetCallback(NewPermanentCallback(&RunPoolCallback, *watchdog_callback_));
    }
  }
  for (;;) {
    if (dog != nullptr) dog->Disable();
    Closure* closure = static_cast<Closure*>(queue_->Get());
    if (closure == nullptr) break;
    if (dog != nullptr) dog->Alive();
    closure->Run();
  }
}

ThreadPool::ThreadPool(const thread::Options& options, const std::string& name_prefix,
                       int num_threads)
    : thread_options_(options), name_prefix_(name_prefix) {
  SharedConstructorCode(num_threads, kUnlimited);
}

ThreadPool::ThreadPool(int num_threads) : thread_options_(OptionsWithStack(65536)) {
  SharedConstructorCode(num_threads, kUnlimited);
}

ThreadPool::ThreadPool(const std::string& name_prefix, int num_threads)
    : thread_options_(OptionsWithStack(65536)), name_prefix_(name_prefix) {
  SharedConstructorCode(num_threads, kUnlimited);
}

ThreadPool::ThreadPool(int queue_capacity, int num_threads, int normal_threads,
                       int normal_delay_msec)
    : thread_options_(OptionsWithStack(thread::DefaultStackSize())) {
  if (normal_threads != 0 && normal_threads != num_threads) {
    LOG(WARNING) << "Obsolete ThreadPool constructor usage: " << "num_threads=" << num_threads
                 << " and normal_threads=" << normal_threads << " do not match";
  }
  if (normal_delay_msec != 0) {
    LOG(WARNING) << "Obsolete ThreadPool constructor usage: "
                 << "normal_delay_msec=" << normal_delay_msec << " must be zero";
  }
  SharedConstructorCode(num_threads, queue_capacity);
}

void ThreadPool::SharedConstructorCode(int num_threads, int queue_capacity) {
  if (num_threads == 0) num_threads = 1;
  CHECK(num_threads > 0);
  CHECK(queue_capacity > 0);
  queue_ = new ProducerConsumerQueue(queue_capacity);
  num_threads_ = num_threads;
  workers_ = new ThreadPoolWorker*[num_threads_];
  subcontainer_ = thread::CpuSubContainer::Create(thread_options_, name_prefix_);
  add_after_helper_ = new thread::AddAfterHelper(
      nullptr, NewPermanentCallback(this, &ThreadPool::ForcePut));
  thread_options_.set_joinable(true);
  thread_options_.set_stack_size(
      thread::python::MaybeAdjustStackSize(thread_options_.stack_size(), "ThreadPool"));
  for (int i = 0; i < num_threads_; ++i) {
    workers_[i] = new ThreadPoolWorker(thread_options_, name_prefix_, this, subcontainer_,
                                       &watchdog_timeout_, &watchdog_callback_);
  }
}

ThreadPool::~ThreadPool() {
  stopping_.Notify();
  if (started_) {
    add_after_helper_->ShutdownAndRunPendingImmediately();
    for (int i = 0; i < num_threads_; ++i) queue_->ForcePut(nullptr);
    for (int i = 0; i < num_threads_; ++i) workers_[i]->Join();
  }
  for (int i = 0; i < num_threads_; ++i) delete workers_[i];
  delete[] workers_;
  delete add_after_helper_;
  delete queue_;
  delete watchdog_callback_;
  delete subcontainer_;
}

void ThreadPool::SetQueueCapacity(int capacity) {
  CHECK(!started_);
  CHECK(capacity > 0) << "queue_capacity > 0";
  delete queue_;
  queue_ = new ProducerConsumerQueue(capacity);
}

void ThreadPool::SetStackSize(unsigned long size) {
  CHECK(!started_);
  thread_options_.set_stack_size(size);
  for (int i = 0; i < num_threads_; ++i) workers_[i]->SetStackSize(size);
}

void ThreadPool::SetFIFOScheduling() {
  CHECK(!started_);
  thread_options_.set_scheduling_policy(thread::SCHED_FIFO_POLICY);
  for (int i = 0; i < num_threads_; ++i) workers_[i]->SetFIFOScheduling();
}

void ThreadPool::SetNiceLevel(int level) {
  CHECK(!started_);
  thread_options_.set_nice_priority_level(level);
  for (int i = 0; i < num_threads_; ++i) workers_[i]->set_nice_priority_level(level);
}

void ThreadPool::SetThreadNamePrefix(const std::string& prefix) {
  CHECK(!started_);
  name_prefix_ = prefix;
  for (int i = 0; i < num_threads_; ++i) workers_[i]->SetNamePrefix(prefix);
}

void ThreadPool::SetWatchdogTimeout(int64_t seconds) {
  CHECK(!started_);
  watchdog_timeout_ = seconds;
}

void ThreadPool::SetWatchdogCallback(Callback1<WatchDog*>* callback) {
  CHECK(!started_);
  CHECK(callback == NULL || callback->IsRepeatable());
  delete watchdog_callback_;
  watchdog_callback_ = callback;
}

void ThreadPool::SetWatchdogCallback(Closure* callback) {
  CHECK(!started_);
  CHECK(callback == NULL || callback->IsRepeatable());
  if (callback == nullptr) {
    SetWatchdogCallback(static_cast<Callback1<WatchDog*>*>(nullptr));
    return;
  }
  std::shared_ptr<Closure> shared(callback);
  SetWatchdogCallback(NewPermanentCallback(&RunSharedClosure, shared));
}

void ThreadPool::StartWorkers() {
  CHECK(!started_);
  started_ = true;
  for (int i = 0; i < num_threads_; ++i) {
    workers_[i]->set_queue(queue_);
    workers_[i]->Start();
  }
}

void ThreadPool::CheckAdd(Closure* closure, const char* note) const {
  assert(closure != __null);
  assert(started_);
  CHECK(!stopping_.HasBeenNotified()) << note;
}

void ThreadPool::Add(Closure* closure) {
  CheckAdd(closure, "Closure added after destructor started");
  queue_->Put(closure);
}

bool ThreadPool::TryAdd(Closure* closure) {
  CheckAdd(closure, "Trying to add closure after destructor started");
  return queue_->TryPut(closure);
}

bool ThreadPool::AddIfReadyToRun(Closure* closure) {
  CheckAdd(closure, "Trying to add closure after destructor started");
  return queue_->PutIfReadyToRun(closure);
}

void ThreadPool::AddAfter(int delay_ms, Closure* closure) {
  CHECK(closure != __null);
  CHECK(started_);
  CHECK(!stopping_.HasBeenNotified()) << "Trying to add closure added after destructor started";
  add_after_helper_->ScheduleAddAfter(delay_ms, closure);
}

void ThreadPool::ForcePut(Closure* closure) { queue_->ForcePut(closure); }

int ThreadPool::queue_count() const { return queue_->count(); }

int ThreadPool::queue_capacity() const { return queue_->capacity(); }

Thread* ThreadPool::thread(int index) const {
  CHECK(0 <= index && index < num_threads_);
  return workers_[index];
}
