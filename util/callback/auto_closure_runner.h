// AutoClosureRunner runs a closure when its scope ends, unless the closure
// was replaced or cancelled first: clean-up on every exit path.
//
//   AutoClosureRunner remove_temp(NewCallback(&RemoveFile, temp_path));
//   if (!Write(temp_path)) return false;     // the file is removed
//   if (!Rename(temp_path, path)) return false;
//   remove_temp.Reset(nullptr);              // keep it: nothing runs
//
// It owns the closure it holds. A scope object of one thread.
#ifndef UTIL_CALLBACK_AUTO_CLOSURE_RUNNER_H_
#define UTIL_CALLBACK_AUTO_CLOSURE_RUNNER_H_

#include "base/callback.h"

class AutoClosureRunner {
 public:
  // closure may be null: then nothing runs.
  explicit AutoClosureRunner(Closure* closure) : closure_(closure) {}
  AutoClosureRunner(const AutoClosureRunner&) = delete;
  AutoClosureRunner& operator=(const AutoClosureRunner&) = delete;
  ~AutoClosureRunner() {
    if (closure_ != nullptr) closure_->Run();
  }

  // Deletes the held closure unrun and holds closure instead; Reset(nullptr)
  // cancels the run. Resetting to the held closure changes nothing.
  void Reset(Closure* closure) {
    if (closure == closure_) return;
    delete closure_;
    closure_ = closure;
  }

 private:
  Closure* closure_;  // owned; may be null
};

#endif  // UTIL_CALLBACK_AUTO_CLOSURE_RUNNER_H_
