#include "util/callback/cancellable_closure.h"

#include "base/condition.h"
#include "base/logging.h"
#include "base/time/duration.h"
#include "base/time/time.h"

namespace util {
namespace callback {
namespace {

bool IsComplete(int* state) { return *state == 1 || *state == 3; }

// a - b, saturated to the int64 range.
int64 SaturatedSub(int64 a, int64 b) {
  int64 d;
  if (__builtin_sub_overflow(a, b, &d)) return b < 0 ? kint64max : kint64min;
  return d;
}

}  // namespace

CancellableClosure* CancellableClosure::New(Closure* closure) {
  return new CancellableClosure(closure);
}

CancellableClosure::CancellableClosure(Closure* closure)
    : Closure(base::Context::DEFAULT),
      refcount_(2),
      state_(kNotStarted),
      closure_(closure) {}

void CancellableClosure::RunStep() {
  if (state_ == kNotStarted) {
    Closure* const closure = closure_;
    closure_ = nullptr;
    state_ = kRunning;
    mu_.Unlock();
    closure->Run();
    mu_.Lock();
  }
  state_ = kFinished;
}

void CancellableClosure::Run() {
  mu_.Lock();
  RunStep();
  UnrefAndUnlock();
}

int CancellableClosure::Cancel(Closure** closure) {
  MutexLock lock(&mu_);
  switch (state_) {
    case kNotStarted:
      state_ = kCancelled;
      *closure = closure_;
      closure_ = nullptr;
      return 1;
    case kRunning:
      *closure = nullptr;
      return 0;
    case kCancelled:
      *closure = nullptr;
      return 2;
    default:
      *closure = nullptr;
      return 3;
  }
}

bool CancellableClosure::WaitUntil(int64 deadline_ms, int options) {
  mu_.Lock();
  CHECK_GT(this->refcount_, 0)
      << "Call to CancellableClosure::WaitUntil with reference count==0";
  bool result;
  if (state_ == kNotStarted && (options & kRunInCaller) != 0) {
    RunStep();
    result = true;
  } else if (deadline_ms == kForever) {
    mu_.Await(Condition(&IsComplete, &state_));
    result = true;
  } else {
    const int64 now_ms = base::ToUnixMillis(base::Now());
    result = mu_.AwaitWithTimeout(
        Condition(&IsComplete, &state_),
        base::Milliseconds(SaturatedSub(deadline_ms, now_ms)));
  }
  mu_.Unlock();
  return result;
}

void CancellableClosure::Ref() {
  MutexLock lock(&mu_);
  ++refcount_;
}

void CancellableClosure::Unref() {
  mu_.Lock();
  UnrefAndUnlock();
}

void CancellableClosure::UnrefAndUnlock() {
  mu_.AssertHeld();
  --refcount_;
  CHECK_GE(this->refcount_, 0);
  const bool last = refcount_ == 0;
  mu_.Unlock();
  if (last) delete this;
}

void CancellableClosure::CheckIsRepeatable() const { LOG(FATAL); }

}  // namespace callback
}  // namespace util
