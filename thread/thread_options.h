// thread::Options: how a Thread is started (stack, guard, stack offset,
// scheduling policy, nice and I/O priority, joinable or detached), and the
// process-wide default stack size.
//
//   thread::Options options;
//   options.set_stack_size(65536).set_joinable(true);
//   MyThread t(options, "worker");
//
// An Options object is a plain value. Its constructor reads the flags
// stack_offset, max_stack_offset, default_thread_stack_size and
// default_thread_stack_guard; successive objects built while stack_offset
// is positive get growing offsets, so threads begin their work at
// different depths of their stacks. Any thread.
#ifndef THREAD_THREAD_OPTIONS_H_
#define THREAD_THREAD_OPTIONS_H_

#include <cstdint>

#include "base/commandlineflags_declare.h"

DECLARE_int32(stack_offset);
DECLARE_int32(max_stack_offset);
DECLARE_int32(default_thread_stack_size);
DECLARE_int32(default_thread_stack_guard);

namespace thread {

// Scheduling classes; only SCHED_FIFO_POLICY maps to a kernel policy (the
// kernel's FIFO policy), the others matter to CPU subcontainers. The FIFO
// class carries a suffix because the C library defines SCHED_FIFO as a
// macro.
enum SchedPolicy : int32_t {
  SCHED_BESTEFFORT = 0,
  SCHED_NORMAL = 1,
  SCHED_URGENT = 2,
  SCHED_FIFO_POLICY = 3,
};

// The usable stack of a thread whose stack size is 0: 2 MiB less a page.
inline constexpr unsigned long kProdDefault = 0x1FF000;
// The smallest stack the thread library accepts.
inline constexpr unsigned long kMinStackSize = 16384;

// Start-up settings of a Thread; setters chain.
class Options {
 public:
  Options();
  ~Options() {}

  Options& set_stack_size(unsigned long size) {
    stack_size_ = size;
    return *this;
  }
  Options& set_guard_size(unsigned long size) {
    guard_size_ = size;
    return *this;
  }
  // Stored modulo the flag max_stack_offset when that is positive.
  Options& set_stack_offset(unsigned long offset);
  Options& set_scheduling_policy(SchedPolicy policy) {
    scheduling_policy_ = policy;
    return *this;
  }
  Options& set_nice_priority_level(int level) {
    nice_priority_level_ = level;
    return *this;
  }
  Options& set_io_priority(int io_class, int level) {
    io_class_ = io_class;
    io_priority_level_ = level;
    return *this;
  }
  Options& set_joinable(bool joinable) {
    joinable_ = joinable;
    return *this;
  }

  unsigned long stack_size() const { return stack_size_; }
  unsigned long guard_size() const { return guard_size_; }
  unsigned long stack_offset() const { return stack_offset_; }
  SchedPolicy scheduling_policy() const { return scheduling_policy_; }
  int nice_priority_level() const { return nice_priority_level_; }
  int io_priority_level() const { return io_priority_level_; }
  int io_class() const { return io_class_; }
  bool joinable() const { return joinable_; }

 private:
  uint64_t stack_size_;
  uint64_t guard_size_;
  uint64_t stack_offset_;
  SchedPolicy scheduling_policy_ = SCHED_NORMAL;
  int32_t nice_priority_level_ = 0;
  int32_t io_priority_level_ = -1;
  int32_t io_class_ = -1;
  bool joinable_ = false;
};

// The default usable stack size of Options built from now on (0: the
// built-in kProdDefault). A size below kMinStackSize, other than 0, is
// logged as an error and raised to kMinStackSize.
void SetDefaultStackSize(unsigned long size);
unsigned long DefaultStackSize();

}  // namespace thread

#endif  // THREAD_THREAD_OPTIONS_H_
