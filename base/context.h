// base::Context: the request context that travels with work across
// threads - the request's trace context, its security context and its
// deadline. Every thread has a current context. Callbacks capture their
// creator's context and make it current while they run:
//
//   base::Context captured(base::Context::THREAD);   // at creation
//   ...
//   base::SwapCurrentContext(&captured);             // when run
//   RunBody();
//   base::RestoreCurrentContext(&captured);
//
// WithContext and WithDeadline do the same for a scope; ContextBuilder makes
// a changed copy. The current context belongs to its thread and is used
// without locks; security holders are reference-counted atomically, so
// contexts on different threads may share one.
#ifndef BASE_CONTEXT_H_
#define BASE_CONTEXT_H_

#include <memory>
#include <utility>

#include "base/atomicops.h"
#include "base/macros.h"
#include "base/per_thread.h"
#include "base/time/time.h"
#include "base/tracecontext.h"

namespace security {
namespace context {
class SecurityContext;
}  // namespace context
}  // namespace security

namespace base {

class RefcountedSecurity;

class Context {
 public:
  // DEFAULT: empty trace, no security, no deadline. THREAD: a copy of the
  // calling thread's current context.
  enum Initializer { DEFAULT = 0, THREAD = 1 };

  // The abstract base of the security layer's SecurityContext.
  class InternalSecurityBase {
   public:
    virtual ~InternalSecurityBase() = default;
    virtual security::context::SecurityContext* AsSecurityContext() = 0;
  };

  explicit Context(Initializer initializer);  // inline, below
  // Copies the trace, adopts security's reference (no new one is taken),
  // takes the deadline.
  Context(const TraceContext* trace, RefcountedSecurity* security,
          base::Time deadline);
  Context(const Context& other);
  Context& operator=(const Context& other);
  ~Context();  // inline, below

  // Exchanges traces, security holders and deadlines.
  void Swap(Context* other) {
    trace_.Swap(&other->trace_);
    std::swap(security_, other->security_);
    std::swap(deadline_, other->deadline_);
  }
  // Undoes a Swap with the same object: takes back the trace and deadline
  // from *other and exchanges the security holders again.
  void RestoreFrom(Context* other) {
    trace_.RestoreFrom(&other->trace_);
    std::swap(security_, other->security_);
    deadline_ = other->deadline_;
  }
  // Exchanges this context's security holder with *security.
  void SwapSecurity(RefcountedSecurity** security);

  base::Time deadline() const { return deadline_; }
  const TraceContext* trace() const { return &trace_; }
  TraceContext* trace() { return &trace_; }
  // Null when there is no security holder or it holds nothing.
  security::context::SecurityContext* security() const;

  // Builds the background context (BackgroundContext).
  static void InitModule();

 private:
  friend class SecurityAccess;

  TraceContext trace_;  // first: the thread's trace context lives here
  RefcountedSecurity* security_;  // one reference, or null
  base::Time deadline_;
};

// A reference-counted holder of one security context (or of null). Created
// with count 1; the last Unref deletes the security context and the holder.
class RefcountedSecurity {
 public:
  explicit RefcountedSecurity(Context::InternalSecurityBase* security)
      : security_(security), refcount_(1) {}
  RefcountedSecurity(const RefcountedSecurity&) = delete;
  RefcountedSecurity& operator=(const RefcountedSecurity&) = delete;

  void Ref();
  void Unref();
  security::context::SecurityContext* security() const;

 private:
  ~RefcountedSecurity();

  Context::InternalSecurityBase* const security_;
  AtomicWord refcount_;  // atomic increments and decrements
};

namespace internal {

// The per-thread key of each thread's current context.
extern int context_key;
// CurrentContext when the thread has no context yet (or the key is not
// allocated yet): makes them.
Context* CurrentContextSlow();

}  // namespace internal

// The calling thread's current context, created on first use; never null.
// Inline: every one-shot callback looks it up when made and when run.
inline Context* CurrentContext() {
  const int key = internal::context_key;
  if (PREDICT_TRUE(key != PerThread::kInvalid &&
                   PerThread::per_thread_data[0] != nullptr)) {
    void* context = PerThread::GetData(key);
    if (PREDICT_TRUE(context != nullptr)) return static_cast<Context*>(context);
  }
  return internal::CurrentContextSlow();
}

// Makes *context current; *context receives the previous current context.
inline void SwapCurrentContext(Context* context) {
  CurrentContext()->Swap(context);
}
// Undoes SwapCurrentContext(context).
inline void RestoreCurrentContext(Context* context) {
  CurrentContext()->RestoreFrom(context);
}

// The shared context of work that belongs to no request.
const Context* BackgroundContext();

namespace internal {

class MutableCurrentContext {
 public:
  // The trace part of the current context, created when missing.
  static TraceContext* MutableCurrentTrace();
  // The same, or null when the thread has no context yet. Allocates
  // nothing; safe in signal handlers.
  static TraceContext* CurrentTraceNoAlloc();
};

}  // namespace internal

// Security holders for the security layer. The security contexts are passed
// as their base, InternalSecurityBase, to which a SecurityContext converts.
class SecurityAccess {
 public:
  // A new holder with count 1 around security (also around null).
  static RefcountedSecurity* RefSecurity(
      Context::InternalSecurityBase* security);
  // Drops a reference; null is ignored.
  static void UnrefSecurity(RefcountedSecurity* holder);
  // Takes a reference and returns the holder; null gives null.
  static RefcountedSecurity* RefIfNotNull(RefcountedSecurity* holder);
  static RefcountedSecurity* GetSecurity(const Context& context);
  // The holder's security context, or null for a null holder.
  static security::context::SecurityContext* ExtractSecurityContext(
      RefcountedSecurity* holder);
  // Exchanges the current context's holder with *holder.
  static void SwapCurrentSecurity(RefcountedSecurity** holder);
};

// A changed copy of a context.
//
//   std::unique_ptr<Context> c(
//       ContextBuilder(*CurrentContext()).set_deadline(t).Build());
class ContextBuilder {
 public:
  explicit ContextBuilder(const Context& base);
  ~ContextBuilder();
  ContextBuilder(const ContextBuilder&) = delete;
  ContextBuilder& operator=(const ContextBuilder&) = delete;

  // Takes ownership of security (replacing one adopted before); the next
  // Build consumes it, later ones hold null.
  ContextBuilder& adopt_security_context(
      Context::InternalSecurityBase* security);
  // trace must stay alive until Build or BuildValue has run.
  ContextBuilder& set_trace_context(const TraceContext& trace);
  ContextBuilder& set_deadline(base::Time deadline);

  // A new context owned by the caller.
  Context* Build();
  Context BuildValue();

 private:
  const Context& base_;
  std::unique_ptr<Context::InternalSecurityBase> security_;
  bool security_set_ = false;
  const TraceContext* trace_ = nullptr;
  base::Time deadline_;
  bool deadline_set_ = false;
};

// Makes a copy of a context current for a scope.
class WithContext {
 public:
  explicit WithContext(const Context& context);
  ~WithContext();
  WithContext(const WithContext&) = delete;
  WithContext& operator=(const WithContext&) = delete;

 private:
  Context context_;
};

// For a scope, the deadline is the earlier of the current one and deadline.
class WithDeadline {
 public:
  explicit WithDeadline(base::Time deadline);
  WithDeadline(const WithDeadline&) = delete;
  WithDeadline& operator=(const WithDeadline&) = delete;

 private:
  std::unique_ptr<Context> context_;
  WithContext with_context_;
};

inline Context::Context(Initializer initializer)
    : trace_(TraceContext::DEFAULT),
      security_(nullptr),
      deadline_(base::InfiniteFuture()) {
  if (initializer == THREAD) {
    const Context* current = CurrentContext();
    current->trace_.CopyTo(&trace_);
    security_ = current->security_;
    if (security_ != nullptr) security_->Ref();
    deadline_ = current->deadline_;
  }
}

inline Context::~Context() {
  if (security_ != nullptr) security_->Unref();
}

}  // namespace base

#endif  // BASE_CONTEXT_H_
