#include "base/context.h"

#include "base/atomic_refcount.h"
#include "base/heap_checker.h"
#include "base/once.h"
#include "base/per_thread.h"

namespace base {
namespace internal {

// Allocated at load time.
int context_key = PerThread::kInvalid;

}  // namespace internal

namespace {

using internal::context_key;

// The checker is told to forget the context as it goes, or the next leak
// check would find an ignored object missing.
void DestroyContext(void* context) {
  HeapLeakChecker::UnIgnoreObject(context);
  delete static_cast<Context*>(context);
}

struct AllocateContextKey {
  AllocateContextKey() { PerThread::Allocate(&context_key, &DestroyContext); }
} allocate_context_key;

TavrelOnceType background_once = TAVREL_ONCE_INIT;
Context* background_context = nullptr;

}  // namespace

Context::Context(const TraceContext* trace, RefcountedSecurity* security,
                 base::Time deadline)
    : trace_(trace), security_(security), deadline_(deadline) {}

Context::Context(const Context& other)
    : trace_(&other.trace_),
      security_(SecurityAccess::RefIfNotNull(other.security_)),
      deadline_(other.deadline_) {}

Context& Context::operator=(const Context& other) {
  if (this == &other) return *this;
  other.trace_.CopyTo(&trace_);
  SecurityAccess::UnrefSecurity(security_);
  security_ = SecurityAccess::RefIfNotNull(other.security_);
  deadline_ = other.deadline_;
  return *this;
}

void Context::SwapSecurity(RefcountedSecurity** security) {
  std::swap(security_, *security);
}

security::context::SecurityContext* Context::security() const {
  return security_ != nullptr ? security_->security() : nullptr;
}

void Context::InitModule() { background_context = new Context(DEFAULT); }

void RefcountedSecurity::Ref() { RefCountInc(&refcount_); }

void RefcountedSecurity::Unref() {
  if (!RefCountDec(&refcount_)) delete this;
}

security::context::SecurityContext* RefcountedSecurity::security() const {
  return security_ != nullptr ? security_->AsSecurityContext() : nullptr;
}

RefcountedSecurity::~RefcountedSecurity() { delete security_; }

Context* internal::CurrentContextSlow() {
  // A static initialiser may ask before ours has allocated the key.
  if (PREDICT_FALSE(context_key == PerThread::kInvalid)) {
    PerThread::Allocate(&context_key, &DestroyContext);
  }
  void** slot = PerThread::Data(context_key);
  if (PREDICT_FALSE(*slot == nullptr)) {
    *slot = HeapLeakChecker::IgnoreObject(new Context(Context::DEFAULT));
  }
  return static_cast<Context*>(*slot);
}

const Context* BackgroundContext() {
  TavrelOnceInit(&background_once, &Context::InitModule);
  return background_context;
}

namespace internal {

TraceContext* MutableCurrentContext::MutableCurrentTrace() {
  return CurrentContext()->trace();
}

TraceContext* MutableCurrentContext::CurrentTraceNoAlloc() {
  if (context_key == PerThread::kInvalid) return nullptr;
  Context* context = static_cast<Context*>(PerThread::GetData(context_key));
  return context != nullptr ? context->trace() : nullptr;
}

}  // namespace internal

RefcountedSecurity* SecurityAccess::RefSecurity(
    Context::InternalSecurityBase* security) {
  return new RefcountedSecurity(security);
}

void SecurityAccess::UnrefSecurity(RefcountedSecurity* holder) {
  if (holder != nullptr) holder->Unref();
}

RefcountedSecurity* SecurityAccess::RefIfNotNull(RefcountedSecurity* holder) {
  if (holder != nullptr) holder->Ref();
  return holder;
}

RefcountedSecurity* SecurityAccess::GetSecurity(const Context& context) {
  return context.security_;
}

security::context::SecurityContext* SecurityAccess::ExtractSecurityContext(
    RefcountedSecurity* holder) {
  return holder != nullptr ? holder->security() : nullptr;
}

void SecurityAccess::SwapCurrentSecurity(RefcountedSecurity** holder) {
  CurrentContext()->SwapSecurity(holder);
}

ContextBuilder::ContextBuilder(const Context& base)
    : base_(base), deadline_(base::InfiniteFuture()) {}

ContextBuilder::~ContextBuilder() = default;

ContextBuilder& ContextBuilder::adopt_security_context(
    Context::InternalSecurityBase* security) {
  security_.reset(security);
  security_set_ = true;
  return *this;
}

ContextBuilder& ContextBuilder::set_trace_context(const TraceContext& trace) {
  trace_ = &trace;
  return *this;
}

ContextBuilder& ContextBuilder::set_deadline(base::Time deadline) {
  deadline_ = deadline;
  deadline_set_ = true;
  return *this;
}

Context* ContextBuilder::Build() {
  RefcountedSecurity* security =
      security_set_
          ? SecurityAccess::RefSecurity(security_.release())
          : SecurityAccess::RefIfNotNull(SecurityAccess::GetSecurity(base_));
  return new Context(trace_ != nullptr ? trace_ : base_.trace(), security,
                     deadline_set_ ? deadline_ : base_.deadline());
}

Context ContextBuilder::BuildValue() {
  std::unique_ptr<Context> built(Build());
  return *built;
}

WithContext::WithContext(const Context& context) : context_(context) {
  SwapCurrentContext(&context_);
}

WithContext::~WithContext() { RestoreCurrentContext(&context_); }

namespace {

// The context of a WithDeadline scope: the current one, with deadline when
// that is earlier.
Context* ContextWithDeadline(base::Time deadline) {
  const Context* current = CurrentContext();
  if (current->deadline() <= deadline) return new Context(*current);
  return ContextBuilder(*current).set_deadline(deadline).Build();
}

}  // namespace

WithDeadline::WithDeadline(base::Time deadline)
    : context_(ContextWithDeadline(deadline)), with_context_(*context_) {}

}  // namespace base
