// TransientClosure: an abortable closure always bound to a select server,
// which may be run, and aborted, from any thread. Run off the loop thread,
// it queues itself on the select server and runs on the loop thread
// (unless it is aborted before), so completions reach their owner's loop:
//
//   TransientClosure* tc = TransientCallbackFactory::New(
//       NewCallback(this, &Channel::Done), ss);
//   tc->DeleteWhenDoneIfAborted(request);
//   ... any thread: tc->Run();            // Done runs on ss's loop thread
//   ... any thread: tc->Abort();          // while still pending
//
// Each select server keeps a canary of the transient closures queued on it
// and not yet run: it checks that they come off the queue in the order they
// went on, and releases those still queued when the select server is
// destroyed (their dependents then run or are deleted). Owners abort their
// pending transient closures before the select server goes away.
#ifndef UTIL_CALLBACK_TRANSIENT_CLOSURE_H_
#define UTIL_CALLBACK_TRANSIENT_CLOSURE_H_

#include <deque>

#include "base/mutex.h"
#include "util/callback/abortable_closure.h"

class TransientClosure : public AbortableClosure {
 public:
  // The record of one select server's queued transient closures.
  class Canary {
   public:
    Canary() = default;
    Canary(const Canary&) = delete;
    Canary& operator=(const Canary&) = delete;
    // Releases the closures still queued.
    ~Canary();

    // Records transient_closure and queues it on ss, whose loop will run it.
    void PushAndRunInSelectLoop(TransientClosure* transient_closure,
                                SelectServer* ss);
    // Takes transient_closure off the record; fatal unless it is the oldest
    // recorded.
    void PopGivenClosureOrDie(TransientClosure* transient_closure);

   private:
    std::deque<TransientClosure*> active_;  // guarded by mu_; oldest first
    Mutex mu_;  // also guards the in-canary flags of the recorded closures
  };

  // The checks and references of AbortableClosure; ss must not be null.
  TransientClosure(Closure* closure, SelectServer* ss);
  TransientClosure(Callback1<AbortableClosure*>* closure, SelectServer* ss);

  // Any thread; see the header comment.
  void Run() override;
  // Queues the closure on its select server even on the loop thread: it
  // runs in a later turn.
  void RunInSelectLoop();
  // Any thread, while pending.
  void Abort() override;
  void InternalRun() override;

 protected:
  ~TransientClosure() override = default;

 private:
  void SetSelectServerAndCanary(SelectServer* ss);
  // Takes the closure off its canary if it is recorded there.
  void MaybeRemoveFromCanary();

  Canary* canary_ = nullptr;  // not owned
  bool in_canary_ = false;    // guarded by canary_->mu_ while recorded
  Mutex mu_;                  // serialises Run, Abort and leaving the canary
};

class TransientCallbackFactory {
 public:
  static TransientClosure* New(Closure* closure, SelectServer* ss) {
    return new TransientClosure(closure, ss);
  }
};

#endif  // UTIL_CALLBACK_TRANSIENT_CLOSURE_H_
