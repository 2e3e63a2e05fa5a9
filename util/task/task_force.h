// util::TaskForce: adds children to one parent task on a fixed executor.
//
//   util::TaskForce force(parent);
//   force.set_executor(io_executor);
//   util::Task* read = force.Add(NewCallback(&OnReadDone));
//
// Holds no lock of its own: the parent task's operations are thread-safe;
// set_executor is for use before the force is shared.
#ifndef UTIL_TASK_TASK_FORCE_H_
#define UTIL_TASK_TASK_FORCE_H_

#include "base/callback.h"

namespace thread {
class Executor;
}  // namespace thread

namespace util {

class Task;

class TaskForce {
 public:
  // task is the parent; not owned.
  explicit TaskForce(Task* task) : task_(task), executor_(nullptr) {}

  // Null means the parent's executor.
  void set_executor(thread::Executor* executor) { executor_ = executor; }

  // A child of the parent, done on the force's executor.
  Task* Add(Callback1<Task*>* callback);

 private:
  Task* task_;                  // not owned
  thread::Executor* executor_;  // not owned
};

}  // namespace util

#endif  // UTIL_TASK_TASK_FORCE_H_
