// Thread: the system's one wrapper around a POSIX thread. A subclass
// supplies Run(); the creator sets options and a name prefix and calls
// Start() once. The new thread registers itself in the live-thread list
// (thread/livethread.h), names itself after its prefix (the kernel sees the
// first 15 characters), applies its priorities and runs Run().
//
//   class Worker : public Thread {
//    public:
//     Worker() : Thread(thread::Options().set_joinable(true), "worker") {}
//     void Run() override { ... }
//   };
//   Worker w;
//   w.Start();
//   w.Join();
//
// ClosureThread runs one closure; StartDetachedThread fires a closure on a
// detached thread that cleans up after itself. Start and Join are called by
// the creator; a joinable thread is joined exactly once before its object
// is destroyed. Every misuse and every failure to create a thread is fatal.
#ifndef THREAD_THREAD_H_
#define THREAD_THREAD_H_

#include <pthread.h>
#include <semaphore.h>

#include <string>

#include "thread/thread_options.h"

class Closure;

namespace thread {
class CpuSubContainer;
}  // namespace thread

// Whether a name prefix has only A-Z, a-z, '-', '_' and digits (not first).
bool IsValidThreadNamePrefix(const std::string& name_prefix);

// Sets the calling thread's kernel name to the first 15 characters of name;
// a failure is logged once per process.
void SetThreadName(const char* name);

class Thread {
 public:
  static constexpr int kStackCount = 32;

  Thread();
  // An invalid prefix is logged and kept.
  Thread(const thread::Options& options, const std::string& name_prefix);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The thread's body. From its start the object is no longer touched by
  // the thread machinery, so Run may delete it.
  virtual void Run() = 0;

  // Before Start only (fatal otherwise).
  void SetJoinable(bool joinable);
  void SetNamePrefix(const std::string& name_prefix);
  // Without effect after Start.
  void SetStackSize(unsigned long size) { options_.set_stack_size(size); }
  void SetFIFOScheduling() { options_.set_scheduling_policy(thread::SCHED_FIFO_POLICY); }
  void set_nice_priority_level(int level) { options_.set_nice_priority_level(level); }
  // The CPU subcontainer the thread joins when it starts; not owned.
  void SetInitialCpuSubContainer(thread::CpuSubContainer* subcontainer) {
    subcontainer_ = subcontainer;
  }

  // Creates the thread; returns once it exists, not once Run has begun.
  void Start();
  // Waits for a joinable, started thread to end.
  void Join();

  pthread_t tid() const { return tid_; }
  const std::string& name_prefix() const { return name_prefix_; }

  static void SetDefaultStackSize(unsigned long size) {
    thread::SetDefaultStackSize(size);
  }

  // Clean-up handler of a thread that is cancelled or exits inside Run:
  // writes the stack and the address map to stderr and to the ERROR log.
  static void ThreadExitHandler(void* arg);

  // For tests: the size the last Start passed to the thread library.
  static size_t LastRequestedStackSizeForTesting();

 private:
  static void* ThreadBody(void* arg);

  pthread_t tid_;
  sem_t tid_set_sem_;
  bool created_ = false;
  bool join_pending_ = false;
  std::string name_prefix_;
  thread::Options options_;
  thread::CpuSubContainer* subcontainer_ = nullptr;  // not owned
  void* creator_stack_[kStackCount];
  int creator_stack_depth_ = 0;
};

// Runs one closure, which must be repeatable; owns and deletes it.
class ClosureThread : public Thread {
 public:
  ClosureThread(const thread::Options& options, const std::string& name_prefix,
                Closure* closure);
  explicit ClosureThread(Closure* closure);
  ~ClosureThread() override;

  void Run() override;

 private:
  Closure* closure_;
};

// Runs closure once on a new detached thread whose object deletes itself;
// the closure is not deleted (a one-shot closure deletes itself).
void StartDetachedThread(const std::string& name_prefix, Closure* closure);
void StartDetachedThread(const thread::Options& options,
                         const std::string& name_prefix, Closure* closure);

#endif  // THREAD_THREAD_H_
