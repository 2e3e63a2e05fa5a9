#include "util/callback/abortable_closure.h"

#include <stddef.h>

#include "base/logging.h"
#include "net/base/selectserver.h"

AbortableClosure::AbortableClosure(Closure* wrapped_closure)
    : Closure(base::Context::DEFAULT), wrapped_closure_(wrapped_closure) {
  CHECK(wrapped_closure_);
  CHECK(!wrapped_closure_->IsRepeatable());
  Ref();
}

AbortableClosure::AbortableClosure(
    Callback1<AbortableClosure*>* self_referential_wrapped_closure)
    : Closure(base::Context::DEFAULT), wrapped_closure_(nullptr) {
  CHECK(self_referential_wrapped_closure);
  CHECK(!self_referential_wrapped_closure->IsRepeatable());
  wrapped_closure_ =
      NewCallback(self_referential_wrapped_closure,
                  &Callback1<AbortableClosure*>::Run, this);
  DeleteWhenDoneIfAborted(self_referential_wrapped_closure);
  Ref();
}

AbortableClosure::~AbortableClosure() {
  CHECK_EQ(refcount_, 0);
  CHECK(!IsPending());
  if (dependents_ != nullptr) {
    for (const auto& [if_aborted, closure] : *dependents_) {
      if (!if_aborted || aborted_) {
        closure->Run();
      } else {
        delete closure;
      }
    }
    dependents_->clear();
  }
}

void AbortableClosure::SetSelectServer(SelectServer* ss) {
  CHECK(ss != NULL);
  CHECK(ss_ == NULL);
  ss_ = ss;
}

void AbortableClosure::CheckIsRepeatable() const {
  LOG(FATAL) << "AbortableClosure is not a repeatable callback!";
}

void AbortableClosure::Run() {
  if (ss_ == nullptr || ss_->InSelectThread()) {
    InternalRun();
  } else {
    ss_->Add(NewCallback(this, &AbortableClosure::InternalRun));
  }
}

void AbortableClosure::InternalRun() {
  if (wrapped_closure_ != nullptr) {
    Closure* const closure = wrapped_closure_;
    wrapped_closure_ = nullptr;  // no longer pending while it runs
    closure->Run();
  }
  Unref();
}

void AbortableClosure::Abort() {
  CHECK(IsPending());
  aborted_ = true;
  delete wrapped_closure_;
  wrapped_closure_ = nullptr;
}

bool AbortableClosure::IsPending() { return wrapped_closure_ != nullptr; }

void AbortableClosure::RunWhenDone(Closure* c) { AddDependentClosure(false, c); }

void AbortableClosure::RunWhenDoneIfAborted(Closure* c) {
  AddDependentClosure(true, c);
}

void AbortableClosure::AddDependentClosure(bool if_aborted, Closure* c) {
  CHECK(IsPending());
  if (dependents_ == nullptr) dependents_.reset(new DependentList);
  dependents_->emplace_back(if_aborted, c);
}

void AbortableClosure::Delete() {
  CHECK_EQ(refcount_, 1);
  if (dependents_ != nullptr) {
    for (const auto& dependent : *dependents_) delete dependent.second;
    dependents_->clear();
  }
  delete wrapped_closure_;
  wrapped_closure_ = nullptr;
  Unref();
}

void AbortableClosure::Ref() { ++refcount_; }

void AbortableClosure::Unref() {
  CHECK_GT(refcount_, 0);
  if (--refcount_ == 0) delete this;
}

AbortableCallbackHandle::AbortableCallbackHandle(
    AbortableCallbackInterface* abortable_callback)
    : abortable_callback_(abortable_callback) {
  CHECK(abortable_callback_);
  CheckThread();
  abortable_callback_->Ref();
}

AbortableCallbackHandle::~AbortableCallbackHandle() {
  CheckThread();
  abortable_callback_->Unref();
}

void AbortableCallbackHandle::CheckThread() {
  CHECK(abortable_callback_->ss() == NULL ||
        abortable_callback_->ss()->InSelectThread());
}

bool AbortableCallbackHandle::TryAbort() {
  CheckThread();
  if (!abortable_callback_->IsPending()) return false;
  abortable_callback_->Abort();
  return true;
}
