#include "util/callback/transient_closure.h"

#include <stddef.h>

#include "base/logging.h"
#include "net/base/selectserver.h"

namespace {

// Transient closures for one select server may be made on several threads
// at once, and the local data has no lock: its canary is made under this.
Mutex canary_creation_mu(base::LINKER_INITIALIZED);

}  // namespace

TransientClosure::Canary::~Canary() {
  while (!active_.empty()) {
    TransientClosure* const closure = active_.front();
    closure->in_canary_ = false;
    closure->Unref();  // the reference its queued run would have released
    active_.pop_front();
  }
}

void TransientClosure::Canary::PushAndRunInSelectLoop(
    TransientClosure* transient_closure, SelectServer* ss) {
  MutexLock lock(&mu_);
  active_.push_back(transient_closure);
  transient_closure->in_canary_ = true;
  ss->Add(transient_closure);
}

void TransientClosure::Canary::PopGivenClosureOrDie(
    TransientClosure* transient_closure) {
  MutexLock lock(&mu_);
  CHECK(!active_.empty() && (active_.front() == transient_closure));
  active_.pop_front();
  transient_closure->in_canary_ = false;
}

TransientClosure::TransientClosure(Closure* closure, SelectServer* ss)
    : AbortableClosure(closure) {
  SetSelectServerAndCanary(ss);
}

TransientClosure::TransientClosure(Callback1<AbortableClosure*>* closure,
                                   SelectServer* ss)
    : AbortableClosure(closure) {
  SetSelectServerAndCanary(ss);
}

void TransientClosure::SetSelectServerAndCanary(SelectServer* ss) {
  CHECK(ss != NULL);
  AbortableClosure::SetSelectServer(ss);
  {
    MutexLock lock(&canary_creation_mu);
    canary_ = ss->local_data()->get_or_create<TransientClosure::Canary>();
  }
  in_canary_ = false;
}

void TransientClosure::Run() {
  mu_.Lock();
  const bool is_pending = IsPending();
  bool run_now = false;
  if (is_pending) {
    if (ss()->InSelectThread()) {
      run_now = true;
    } else {
      canary_->PushAndRunInSelectLoop(this, ss());
    }
  }
  mu_.Unlock();
  if (run_now) {
    CHECK(is_pending);
    InternalRun();
    return;
  }
  if (is_pending) return;  // queued: the loop runs it again
  // Aborted (or run) meanwhile: only the reference is left to release.
  MaybeRemoveFromCanary();
  Unref();
}

void TransientClosure::RunInSelectLoop() {
  canary_->PushAndRunInSelectLoop(this, ss());
}

void TransientClosure::Abort() {
  MutexLock lock(&mu_);
  AbortableClosure::Abort();
}

void TransientClosure::InternalRun() {
  MaybeRemoveFromCanary();
  AbortableClosure::InternalRun();
}

void TransientClosure::MaybeRemoveFromCanary() {
  if (in_canary_) {
    MutexLock lock(&mu_);
    canary_->PopGivenClosureOrDie(this);
  }
}
