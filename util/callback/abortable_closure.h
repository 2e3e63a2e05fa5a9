// AbortableClosure wraps a one-shot closure so that the work can be called
// off after it was handed to whoever will run it. The holder runs it as
// usual; if the owner aborted it meanwhile, the inner closure was already
// deleted and the run only releases the holder's reference. Clean-up
// closures attached to it run when the last reference goes: always
// (RunWhenDone), or only after an abort (RunWhenDoneIfAborted).
//
//   AbortableClosure* work = new AbortableClosure(NewCallback(this, &C::Done));
//   work->DeleteWhenDone(request);            // freed when it is all over
//   AbortableCallbackHandle handle(work);     // keeps it alive, may abort
//   executor->Add(work);                      // the runner's reference
//   ...
//   handle.TryAbort();
//
// Bound to a select server (SetSelectServer), it always runs the inner
// closure on the server's loop thread, whichever thread runs it. No lock:
// apart from Run, every operation (and the reference count) belongs to the
// loop thread of its select server, or to one thread at a time without one.
#ifndef UTIL_CALLBACK_ABORTABLE_CLOSURE_H_
#define UTIL_CALLBACK_ABORTABLE_CLOSURE_H_

#include <memory>
#include <utility>
#include <vector>

#include "base/callback.h"
#include "base/callback_factories.h"

class SelectServer;

// What owners and handles see of an abortable closure.
class AbortableCallbackInterface {
 public:
  virtual ~AbortableCallbackInterface() = default;
  virtual void Abort() = 0;
  virtual bool IsPending() = 0;
  virtual void RunWhenDone(Closure* c) = 0;
  virtual void RunWhenDoneIfAborted(Closure* c) = 0;
  virtual void Ref() = 0;
  virtual void Unref() = 0;
  virtual SelectServer* ss() const = 0;
};

class AbortableClosure : public Closure, public AbortableCallbackInterface {
 public:
  // Takes wrapped_closure, which must be one-shot. The new closure holds
  // one reference, for whoever will run it.
  explicit AbortableClosure(Closure* wrapped_closure);
  // The same for a callback that receives the abortable closure that runs
  // it; the callback is deleted unrun if the work is aborted.
  explicit AbortableClosure(
      Callback1<AbortableClosure*>* self_referential_wrapped_closure);
  AbortableClosure(const AbortableClosure&) = delete;
  AbortableClosure& operator=(const AbortableClosure&) = delete;

  // Binds the closure to ss, once.
  void SetSelectServer(SelectServer* ss);

  // Always fatal: the closure runs once.
  void CheckIsRepeatable() const override;
  // Any thread. Without a select server, or on its loop thread, runs at
  // once; otherwise the run is queued on the select server.
  void Run() override;
  // Deletes the inner closure unrun; fatal unless it is pending. The
  // holder's later run only releases its reference.
  void Abort() override;
  // Neither run, nor aborted, nor deleted.
  bool IsPending() override;
  // c runs when the last reference goes. Only while pending.
  void RunWhenDone(Closure* c) override;
  // c runs when the last reference goes if the work was aborted, and is
  // deleted unrun otherwise. Only while pending.
  void RunWhenDoneIfAborted(Closure* c) override;
  // Throws the work away: every dependent and the inner closure are
  // deleted unrun and the closure destroyed. Fatal unless the caller holds
  // the only reference.
  virtual void Delete();
  // Runs the inner closure if it is still pending, then releases the
  // runner's reference.
  virtual void InternalRun();
  void Ref() override;
  void Unref() override;
  SelectServer* ss() const override { return ss_; }

  void AddDependentClosure(bool if_aborted, Closure* c);
  // p is deleted when the last reference goes.
  template <typename T>
  void DeleteWhenDone(T* p) {
    RunWhenDone(DeletePointerClosure(p));
  }
  // p is deleted when the last reference goes if the work was aborted.
  template <typename T>
  void DeleteWhenDoneIfAborted(T* p) {
    RunWhenDoneIfAborted(DeletePointerClosure(p));
  }

 protected:
  // Reached through the last Unref only.
  ~AbortableClosure() override;

 private:
  typedef std::vector<std::pair<bool, Closure*>> DependentList;  // if aborted

  SelectServer* ss_ = nullptr;
  int refcount_ = 0;
  Closure* wrapped_closure_;  // owned; null once run, aborted or deleted
  bool aborted_ = false;
  std::unique_ptr<DependentList> dependents_;  // made on first use
};

// Holds a reference on an abortable closure for as long as it lives, and
// may abort it. Used on the closure's loop thread only (checked).
class AbortableCallbackHandle {
 public:
  explicit AbortableCallbackHandle(AbortableCallbackInterface* abortable_callback);
  AbortableCallbackHandle(const AbortableCallbackHandle&) = delete;
  AbortableCallbackHandle& operator=(const AbortableCallbackHandle&) = delete;
  virtual ~AbortableCallbackHandle();

  // Aborts the closure if it is still pending; false when it was not.
  bool TryAbort();

 private:
  void CheckThread();

  AbortableCallbackInterface* const abortable_callback_;
};

#endif  // UTIL_CALLBACK_ABORTABLE_CLOSURE_H_
