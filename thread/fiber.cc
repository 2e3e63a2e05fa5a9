#include "thread/fiber.h"

#include <utility>

#include "base/callback.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/per_thread.h"
#include "base/scheduling/domain.h"
#include "base/scheduling/downcalls.h"
#include "base/scheduling/scheduler.h"
#include "base/time/time.h"
#include "base/vlog_is_on.h"
#include "thread/default_domain.h"
#include "thread/fiber_flags.h"
#include "thread/fiber_scheduler.h"
#include "thread/threadmanager.h"
#include "util/time/clock.h"

namespace thread {

using base::scheduling::Scheduler;

namespace {

int current_fiber_key = PerThread::kInvalid;
TavrelOnceType current_fiber_key_once = TAVREL_ONCE_INIT;

void AllocateCurrentFiberKey() {
  PerThread::Allocate(&current_fiber_key, &internal::ReleaseDynamicallyCreatedFiber);
}

void** CurrentFiberSlot() {
  TavrelOnceInit(&current_fiber_key_once, &AllocateCurrentFiberKey);
  return PerThread::Data(current_fiber_key);
}

// The calling thread's fiber, or null; makes no fiber.
Fiber* PeekCurrentFiber() {
  TavrelOnceInit(&current_fiber_key_once, &AllocateCurrentFiberKey);
  return static_cast<Fiber*>(PerThread::GetData(current_fiber_key));
}

void CancelFiber(void* fiber) { static_cast<Fiber*>(fiber)->Cancel(); }

}  // namespace

Fiber::Fiber(Type type, bool detached, Fiber* parent, const FiberOptions& options,
             std::function<void()> fn, Closure* closure, const base::Context& context)
    : type_(type),
      detached_(detached),
      state_(UNBOUND),
      parent_(parent),
      options_(options),
      fn_(std::move(fn)),
      closure_(closure),
      closure_repeatable_(closure != nullptr && closure->IsRepeatable()),
      context_(context) {}

Fiber::Fiber(std::function<void()> fn) : Fiber(FiberOptions(), std::move(fn)) {}

Fiber::Fiber(const FiberOptions& options, std::function<void()> fn)
    : Fiber(kChild, false, Fiber::Current(), options, std::move(fn), nullptr,
            base::Context(base::Context::THREAD)) {
  Init();
  Start();
}

Fiber::Fiber(Closure* closure) : Fiber(closure, FiberOptions()) {}

Fiber::Fiber(Closure* closure, const FiberOptions& options)
    : Fiber(kChild, false, Fiber::Current(), options, nullptr, closure,
            closure->IsRepeatable() ? base::Context(base::Context::THREAD)
                                    : base::Context(base::Context::DEFAULT)) {
  Init();
  Start();
}

Fiber::~Fiber() {
  if (type_ == kDynamic) MarkFinished();
  if (detached_) MarkJoined();
  {
    MutexLock l(&mu_);
    CHECK(state_ == JOINED) << "F " << this << " attempting to destroy an "
                            << "unjoined Fiber.  (Did you forget to Join() "
                            << "on a child?)";
    CHECK(children_ == nullptr);
    if (deadline_armed_) deadline_timer_.Set(TimedCall::Stop, nullptr, nullptr, 1);
  }
  VLOG(2) << "F " << this << " destroyed";
}

base::Context* Fiber::used_context() {
  CHECK(state_ == UNBOUND || state_ == RUNNING);
  if (closure_ == nullptr || closure_repeatable_) return &context_;
  return closure_->context_ptr();
}

Fiber* Fiber::NewRoot(bool detached, const TreeOptions& options, std::function<void()> fn,
                      Closure* closure) {
  Fiber* f = new Fiber(kRoot, detached, nullptr, options.fiber_options(), std::move(fn), closure,
                       options.context());
  f->InitTreeScheduler(options);
  f->Init();
  f->Start();
  return f;
}

std::unique_ptr<Fiber> NewTree(const TreeOptions& options, std::function<void()> fn) {
  return std::unique_ptr<Fiber>(Fiber::NewRoot(false, options, std::move(fn), nullptr));
}

void Detach(const TreeOptions& options, std::function<void()> fn) {
  Fiber::NewRoot(true, options, std::move(fn), nullptr);
}

namespace {
TreeOptions RootOptions(Closure* closure, const FiberOptions& options,
                        base::scheduling::Scheduler* scheduler) {
  TreeOptions tree;
  tree.set_fiber_options(options).set_scheduler(scheduler);
  if (closure->IsRepeatable()) tree.set_context(base::Context(base::Context::THREAD));
  return tree;
}
}  // namespace

Fiber* Fiber::NewRootFiber(Closure* closure, const FiberOptions& options,
                           base::scheduling::Domain*, base::scheduling::Scheduler* scheduler) {
  return NewRoot(false, RootOptions(closure, options, scheduler), nullptr, closure);
}

void Fiber::StartDetachedRootFiber(Closure* closure, const FiberOptions& options,
                                   base::scheduling::Domain*,
                                   base::scheduling::Scheduler* scheduler) {
  NewRoot(true, RootOptions(closure, options, scheduler), nullptr, closure);
}

void Fiber::InitTreeScheduler(const TreeOptions& options) {
  CHECK(parent_ == nullptr) << "InitTreeScheduler called on non-root fiber.";
  if (options.scheduler() != nullptr) {
    CHECK(options.parent_scheduler() == nullptr)
        << "Specifying parent scheduler with scheduler() set";
    CHECK(options.parallelism() == 0) << "Specifying parallelism with scheduler() set";
  } else {
    CHECK(0 <= options.parallelism()) << "Invalid parallelism specified";
  }
  if (!FLAGS_fibers_use_cooperative_scheduling) return;
  if (options.scheduler() != nullptr) {
    tree_scheduler_ = options.scheduler();
    tree_scheduler_->Ref();
    return;
  }
  Scheduler* parent = options.parent_scheduler() != nullptr
                          ? options.parent_scheduler()
                          : DefaultDomain()->root_scheduler();
  tree_scheduler_ =
      NewChildLIFOScheduler(parent, options.parallelism() < 1 ? 1 : options.parallelism());
  tree_scheduler_->Ref();
  tree_scheduler_->Orphan();
}

void Fiber::AddChild(Fiber* child) {
  MutexLock l(&mu_);
  CHECK(state_ == RUNNING);
  if (children_ == nullptr) {
    children_ = child->next_sibling_ = child->prev_sibling_ = child;
  } else {
    child->next_sibling_ = children_;
    child->prev_sibling_ = children_->prev_sibling_;
    children_->prev_sibling_->next_sibling_ = child;
    children_->prev_sibling_ = child;
  }
  if (cancelled_.HasBeenNotified()) {
    VLOG(2) << "F " << child << " joining cancelled sub-tree.";
    child->cancelled_.Notify();
  }
}

void Fiber::Init() {
  children_ = nullptr;
  state_ = UNBOUND;
  if (type_ == kBundle && detached_) CHECK(kBundle == parent_->type_);
  if (parent_ != nullptr) {
    tree_scheduler_ = parent_->tree_scheduler_;
    parent_->AddChild(this);
  }
  base::Time deadline;
  if (used_context() == &context_) {
    deadline = context_.deadline();
  } else {
    CHECK(used_context() == closure_->context_ptr());
    deadline = base::CurrentContext()->deadline();
    *closure_->context_ptr() =
        base::ContextBuilder(*closure_->context_ptr()).set_deadline(deadline).BuildValue();
  }
  if (deadline == base::InfiniteFuture()) return;
  if (deadline == base::InfinitePast()) {
    Cancel();
    return;
  }
  if (parent_ != nullptr && parent_->used_context()->deadline() <= deadline) return;
  MutexLock l(&mu_);
  if (cancelled_.HasBeenNotified()) return;
  deadline_armed_ = true;
  deadline_timer_.Set(base::ToWallTime(deadline), &CancelFiber, this);
}

namespace {

TavrelOnceType executor_mode_once = TAVREL_ONCE_INIT;
ThreadManager* executor_mode_manager = nullptr;
ManagedQueue* executor_mode_queue = nullptr;

// Executor mode runs every fiber body on one queue of a manager of its own;
// the manager and the queue live as long as the process.
void MakeExecutorModeQueue() {
  ManagerOptions options;
  options.thread_options.set_stack_size(FLAGS_fibers_default_thread_stack_size);
  executor_mode_manager = new ThreadManager("Fibers", options);
  executor_mode_queue = executor_mode_manager->NewQueue("", ManagedQueueOptions());
}

}  // namespace

void Fiber::Start() {
  VLOG(2) << "F " << this << " starting; parent = " << parent_;
  if (!FLAGS_fibers_use_cooperative_scheduling) {
    TavrelOnceInit(&executor_mode_once, &MakeExecutorModeQueue);
    executor_mode_queue->Schedule([this] { Body(); });
    return;
  }
  CHECK(tree_scheduler_ != __null);
  base::scheduling::Schedulable* s = tree_scheduler_->domain()->CreateExecutableSchedulable(
      tree_scheduler_, &Fiber::InvokeFiberBody, this);
  if (parent_ == nullptr && base::scheduling::DomainThreadDonator::ConsiderDonatingTo(s)) return;
  base::scheduling::Downcalls::Post(s);
}

void Fiber::InvokeFiberBody(void* fiber) { static_cast<Fiber*>(fiber)->Body(); }

void Fiber::Body() {
  VLOG(2) << "F " << this << " running ";
  void** slot = CurrentFiberSlot();
  void* saved = *slot;
  *slot = this;
  bool swapped;
  {
    MutexLock l(&mu_);
    state_ = RUNNING;
    swapped = used_context() == &context_;
  }
  if (swapped) base::SwapCurrentContext(&context_);
  if (fn_) {
    std::function<void()> fn = std::move(fn_);
    fn_ = nullptr;
    fn();
  } else {
    closure_->Run();
  }
  if (swapped) base::RestoreCurrentContext(&context_);
  void** ptr = CurrentFiberSlot();
  CHECK(*ptr == this);
  *ptr = saved;
  VLOG(2) << "F " << this << " finished";
  {
    MutexLock l(&mu_);
    CHECK(children_ == nullptr) << "F " << this << " completed with unjoined "
                                << "children.";
  }
  const bool detached = detached_;  // a joiner may destroy this once finished
  MarkFinished();
  if (detached) delete this;
}

void Fiber::MarkFinished() {
  Scheduler* release = nullptr;
  {
    MutexLock l(&mu_);
    if (state_ == FINISHED || state_ == JOINED) return;
    CHECK(state_ == RUNNING);
    if (parent_ == nullptr) {
      release = tree_scheduler_;
      tree_scheduler_ = nullptr;
    }
    state_ = FINISHED;
    CHECK(children_ == nullptr || type_ == kBundle);
    // Under mu_: a joiner may destroy the fiber once it has taken mu_.
    if (!detached_ && children_ == nullptr) joinable_.Notify();
  }
  if (release != nullptr) release->Unref();
}

void Fiber::Join() {
  CHECK(!detached_) << "Join() on detached fiber.";
  if (parent_ != nullptr) {
    CHECK(parent_ == Fiber::Current()) << "Join() called from non-parent fiber";
  }
  Select({joinable_.OnEvent()});
  MarkJoined();
}

void Fiber::RemoveChild(Fiber* child) {
  MutexLock l(&mu_);
  if (child->next_sibling_ == child) {
    children_ = nullptr;
  } else {
    child->prev_sibling_->next_sibling_ = child->next_sibling_;
    child->next_sibling_->prev_sibling_ = child->prev_sibling_;
    if (children_ == child) children_ = child->next_sibling_;
  }
  child->next_sibling_ = child->prev_sibling_ = nullptr;
  if (children_ == nullptr && state_ == FINISHED) {
    CHECK(type_ == kBundle);
    joinable_.Notify();
  }
}

void Fiber::MarkJoined() {
  CHECK(detached_ || joinable_.HasBeenNotified());
  bool joined = false;
  {
    MutexLock l(&mu_);
    if (state_ != JOINED) {
      CHECK(state_ == FINISHED);
      VLOG(2) << "F " << this << " joined";
      state_ = JOINED;
      joined = true;
    }
  }
  if (joined && parent_ != nullptr) parent_->RemoveChild(this);
}

void Fiber::Cancel() {
  MutexLock l(&mu_);
  CancelLocked();
}

void Fiber::CancelLocked() {
  if (cancelled_.HasBeenNotified()) return;
  if (children_ != nullptr) {
    Fiber* child = children_;
    do {
      MutexLock l(&child->mu_);
      child->CancelLocked();
      child = child->next_sibling_;
    } while (child != children_);
  }
  if (deadline_armed_) deadline_timer_.Set(TimedCall::Stop, nullptr, nullptr, 1);
  cancelled_.Notify();
}

Fiber* Fiber::Current() {
  void** slot = CurrentFiberSlot();
  if (*slot != nullptr) return static_cast<Fiber*>(*slot);
  Fiber* f = new Fiber(kDynamic, true, nullptr, FiberOptions(), nullptr, nullptr,
                       base::Context(base::Context::DEFAULT));
  f->InitTreeScheduler(TreeOptions());
  f->Init();
  {
    MutexLock l(&f->mu_);
    f->state_ = RUNNING;
  }
  *slot = f;
  return f;
}

bool Fiber::IsDescendantOf(const Fiber* ancestor) {
  for (const Fiber* f = this; f != nullptr; f = f->parent_) {
    if (f == ancestor) return true;
  }
  return false;
}

namespace internal {

void ReleaseDynamicallyCreatedFiber(void* fiber) {
  if (fiber == nullptr) {
    void** slot = CurrentFiberSlot();
    Fiber* current = static_cast<Fiber*>(*slot);
    if (current == nullptr || current->type_ != Fiber::kDynamic) return;
    *slot = nullptr;
    fiber = current;
  }
  Fiber* f = static_cast<Fiber*>(fiber);
  CHECK(f->type_ == Fiber::kDynamic);
  delete f;
}

}  // namespace internal

bool Cancelled() {
  Fiber* f = PeekCurrentFiber();
  return f != nullptr && f->Cancelled();
}

Case OnCancel() { return Fiber::Current()->cancelled_.OnEvent(); }

bool SleepUnlessCancelled(base::Duration d) { return SleepUnlessCancelled(nullptr, d); }

bool SleepUnlessCancelled(util::Clock* clock, base::Duration d) {
  const base::Time deadline = (clock != nullptr ? clock->TimeNow() : base::Now()) + d;
  return SelectUntil(clock, deadline, {OnCancel()}) == -1;
}

Bundle::Bundle() : Bundle(FiberOptions()) {}

Bundle::Bundle(const FiberOptions& options)
    : bundle_fiber_(new Fiber(Fiber::kBundle, false, Fiber::Current(), options, nullptr, nullptr,
                              base::Context(base::Context::THREAD))) {
  Closure* closure = bundle_fiber_->closure_;
  CHECK(closure == nullptr);
  bundle_fiber_->Init();
  MutexLock l(&bundle_fiber_->mu_);
  bundle_fiber_->state_ = Fiber::RUNNING;
}

Bundle::~Bundle() { delete bundle_fiber_; }

bool Bundle::IsDescendantAdd() {
  return bundle_fiber_->parent_ == nullptr || Fiber::Current()->IsDescendantOf(bundle_fiber_->parent_);
}

void Bundle::AddMember(std::function<void()> fn, Closure* closure) {
  CHECK(IsDescendantAdd());
  base::Context context = closure == nullptr || closure->IsRepeatable()
                              ? base::Context(base::Context::THREAD)
                              : base::Context(base::Context::DEFAULT);
  Fiber* member = new Fiber(Fiber::kBundle, true, bundle_fiber_, bundle_fiber_->options_,
                            std::move(fn), closure, context);
  member->Init();
  member->Start();
}

void Bundle::Add(std::function<void()> fn) { AddMember(std::move(fn), nullptr); }
void Bundle::Add(Closure* closure) { AddMember(nullptr, closure); }

void Bundle::JoinAll() {
  bundle_fiber_->MarkFinished();
  bundle_fiber_->Join();
}

void Bundle::CancelAll() { bundle_fiber_->Cancel(); }

Case Bundle::OnJoinable() {
  bundle_fiber_->MarkFinished();
  return bundle_fiber_->OnJoinable();
}

}  // namespace thread
