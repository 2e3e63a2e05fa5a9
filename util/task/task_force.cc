#include "util/task/task_force.h"

#include "util/task/task.h"

namespace util {

Task* TaskForce::Add(Callback1<Task*>* callback) {
  return task_->AddChildWithExecutor(callback, executor_);
}

}  // namespace util
