#include "util/callback/blocking_closure.h"

#include "base/callback_factories.h"
#include "base/condition.h"
#include "base/logging.h"

BlockingClosure::BlockingClosure()
    : Closure(base::Context::DEFAULT), closure_(nullptr), repeatable_(true) {}

BlockingClosure::BlockingClosure(Closure* closure)
    : Closure(base::Context::DEFAULT),
      closure_(closure),
      repeatable_(closure == nullptr || closure->IsRepeatable()) {}

void BlockingClosure::Run() {
  if (closure_ != nullptr) closure_->Run();
  MutexLock lock(&mu_);
  called_ = true;
  ++num_called_;
}

void BlockingClosure::Wait() {
  mu_.LockWhen(Condition(&called_));
  mu_.Unlock();
}

bool BlockingClosure::WaitWithTimeout(base::Duration timeout) {
  const bool called = mu_.LockWhenWithTimeout(Condition(&called_), timeout);
  mu_.Unlock();
  return called;
}

bool BlockingClosure::WaitWithTimeout(long long timeout_ms) {
  return WaitWithTimeout(base::Milliseconds(timeout_ms));
}

bool BlockingClosure::NumCalledCondition(int n) { return num_called_ >= n; }

void BlockingClosure::WaitForNum(int n) {
  MutexLock lock(&mu_);
  ResultCallback<bool>* condition =
      NewPermanentCallback(this, &BlockingClosure::NumCalledCondition, n);
  mu_.Await(Condition(condition, &ResultCallback<bool>::Run));
  delete condition;
}

bool BlockingClosure::WaitForNumCalled(int n, base::Duration timeout) {
  MutexLock lock(&mu_);
  ResultCallback<bool>* condition =
      NewPermanentCallback(this, &BlockingClosure::NumCalledCondition, n);
  const bool reached =
      mu_.AwaitWithTimeout(Condition(condition, &ResultCallback<bool>::Run), timeout);
  delete condition;
  return reached;
}

bool BlockingClosure::WaitForNumCalled(int n, int timeout_ms) {
  return WaitForNumCalled(n, base::Milliseconds(timeout_ms));
}

void BlockingClosure::Reset() {
  CHECK(IsRepeatable());
  MutexLock lock(&mu_);
  called_ = false;
  num_called_ = 0;
}

int BlockingClosure::num_called() const {
  ReaderMutexLock lock(&mu_);
  return num_called_;
}

void BlockingClosure::CheckIsRepeatable() const { CHECK(IsRepeatable()); }
