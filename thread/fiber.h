// Fibers: units of work, a function or a closure, that run once, with a
// parent, children, cancellation, a deadline and a join. Fibers form trees:
// a fiber made inside a fiber body is that fiber's child, must be joined
// by it, and is cancelled with it. Each tree runs under a scheduler of a
// scheduling domain (default_domain.h), which bounds how many of its
// bodies run at once (one by default).
//
//   thread::Fiber child([&] { Work(); });
//   ...
//   child.Join();
//
//   std::unique_ptr<thread::Fiber> root =
//       thread::NewTree(thread::TreeOptions(), [] { FanOut(); });
//   root->Join();
//
// Cancellation does not stop a body; code notices it through
// thread::Cancelled(), thread::OnCancel() or SleepUnlessCancelled(). A
// deadline in the request context cancels the fiber when it passes.
// A Bundle is a group of detached members joined or cancelled together.
//
// Misuse (joining a detached fiber or from another fiber than the parent,
// destroying an unjoined fiber, finishing with unjoined children, adding
// to a bundle from outside its sub-tree, invalid tree options) is fatal.
//
// Thread-safety: a fiber's own lock guards its state, children and timer;
// its operations may be called from any thread within those rules.
#ifndef THREAD_FIBER_H_
#define THREAD_FIBER_H_

#include <functional>
#include <memory>

#include "base/context.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "thread/select.h"
#include "thread/timedcall.h"

class Closure;

namespace base {
namespace scheduling {
class Domain;
class Scheduler;
}  // namespace scheduling
}  // namespace base

namespace util {
class Clock;
}  // namespace util

namespace thread {

// Options of a fiber; it has none yet, but children inherit their parent's.
class FiberOptions {};

// How a new fiber tree is scheduled and under which request context.
class TreeOptions {
 public:
  TreeOptions() : context_(base::Context::DEFAULT) {}

  TreeOptions& set_fiber_options(const FiberOptions& o) {
    fiber_options_ = o;
    return *this;
  }
  // A scheduler for the tree itself, instead of a new one-slot child of
  // the default domain's root.
  TreeOptions& set_scheduler(base::scheduling::Scheduler* s) {
    scheduler_ = s;
    return *this;
  }
  TreeOptions& set_context(const base::Context& c) {
    context_ = c;
    return *this;
  }

  const FiberOptions& fiber_options() const { return fiber_options_; }
  int parallelism() const { return parallelism_; }
  base::scheduling::Scheduler* parent_scheduler() const { return parent_scheduler_; }
  base::scheduling::Scheduler* scheduler() const { return scheduler_; }
  const base::Context& context() const { return context_; }

 private:
  FiberOptions fiber_options_;
  int parallelism_ = 0;
  base::scheduling::Scheduler* parent_scheduler_ = nullptr;
  base::scheduling::Scheduler* scheduler_ = nullptr;
  base::Context context_;
};

class Bundle;

namespace internal {
// Deletes a dynamic fiber; null means the calling thread's, if any.
void ReleaseDynamicallyCreatedFiber(void* fiber);
}  // namespace internal

// A unit of work running once in a fiber tree; starts when constructed.
class Fiber {
 public:
  enum Type { kChild = 0, kDynamic = 1, kRoot = 2, kBundle = 3 };
  enum State { UNBOUND = 0, RUNNING = 1, FINISHED = 2, JOINED = 3 };

  // A child of Fiber::Current() running fn; options default to the parent's.
  explicit Fiber(std::function<void()> fn);
  Fiber(const FiberOptions& options, std::function<void()> fn);
  // The same with a closure, which the fiber does not own.
  explicit Fiber(Closure* closure);
  Fiber(Closure* closure, const FiberOptions& options);
  // Fatal unless joined.
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // A joinable root fiber running closure under scheduler (the default
  // domain's when null); the domain argument is not used.
  static Fiber* NewRootFiber(Closure* closure, const FiberOptions& options,
                             base::scheduling::Domain* domain,
                             base::scheduling::Scheduler* scheduler);
  static void StartDetachedRootFiber(Closure* closure, const FiberOptions& options,
                                     base::scheduling::Domain* domain,
                                     base::scheduling::Scheduler* scheduler);

  // The calling thread's fiber: the one whose body runs, else the thread's
  // dynamic fiber, made on first use.
  static Fiber* Current();

  // Waits until the fiber has finished and its children were joined. Only
  // its parent may join it.
  void Join();
  // Cancels the fiber and its sub-tree, once.
  void Cancel();
  bool Cancelled() const { return cancelled_.HasBeenNotified(); }
  Case OnJoinable() { return joinable_.OnEvent(); }
  const FiberOptions& options() const { return options_; }

 private:
  friend class Bundle;
  friend std::unique_ptr<Fiber> NewTree(const TreeOptions&, std::function<void()>);
  friend void Detach(const TreeOptions&, std::function<void()>);
  friend void internal::ReleaseDynamicallyCreatedFiber(void* fiber);
  friend Case OnCancel();

  Fiber(Type type, bool detached, Fiber* parent, const FiberOptions& options,
        std::function<void()> fn, Closure* closure, const base::Context& context);

  static Fiber* NewRoot(bool detached, const TreeOptions& options, std::function<void()> fn,
                        Closure* closure);
  static void InvokeFiberBody(void* fiber);
  // The context the body runs under: the closure's for a one-shot closure.
  base::Context* used_context();
  void InitTreeScheduler(const TreeOptions& options);
  void Init();
  void Start();
  void Body();
  void AddChild(Fiber* child);
  void RemoveChild(Fiber* child);
  void CancelLocked();
  void MarkFinished();
  void MarkJoined();
  bool IsDescendantOf(const Fiber* ancestor);

  const Type type_;
  const bool detached_;
  Mutex mu_;
  State state_;                 // guarded by mu_
  bool deadline_armed_ = false;  // guarded by mu_
  Fiber* const parent_;
  Fiber* children_ = nullptr;      // guarded by mu_; ring through the links
  Fiber* next_sibling_ = nullptr;  // guarded by the parent's mu_
  Fiber* prev_sibling_ = nullptr;  // guarded by the parent's mu_
  PermanentEvent cancelled_;
  PermanentEvent joinable_;
  FiberOptions options_;
  std::function<void()> fn_;
  Closure* closure_;
  bool closure_repeatable_ = false;
  base::scheduling::Scheduler* tree_scheduler_ = nullptr;  // one reference for roots
  base::Context context_;
  TimedCall deadline_timer_;  // guarded by mu_
};

// A new joinable root fiber running fn.
std::unique_ptr<Fiber> NewTree(const TreeOptions& options, std::function<void()> fn);
// A new detached root fiber running fn.
void Detach(const TreeOptions& options, std::function<void()> fn);

// Whether the calling thread's current fiber, if it has one, is cancelled;
// makes no fiber.
bool Cancelled();
// A case on the cancellation of Fiber::Current().
Case OnCancel();
// Sleeps for d (on clock, or in real time when null) unless the current
// fiber is cancelled first; true when the full duration passed.
bool SleepUnlessCancelled(base::Duration d);
bool SleepUnlessCancelled(util::Clock* clock, base::Duration d);

// Detached member fibers that are joined or cancelled together.
class Bundle {
 public:
  Bundle();
  explicit Bundle(const FiberOptions& options);
  // JoinAll must have been called.
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // Starts a member; only from the bundle's parent fiber or a descendant.
  void Add(std::function<void()> fn);
  void Add(Closure* closure);
  // Waits until every member has finished.
  void JoinAll();
  void CancelAll();
  // No member may be added after this.
  Case OnJoinable();

 private:
  void AddMember(std::function<void()> fn, Closure* closure);
  bool IsDescendantAdd();

  Fiber* bundle_fiber_;
};

}  // namespace thread

#endif  // THREAD_FIBER_H_
