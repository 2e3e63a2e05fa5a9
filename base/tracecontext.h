// TraceContext: the small value that travels with a request - the ids of
// its RPC, parent RPC and trace, a thread status text, the trace mask, an
// optional reference-counted span recorder (base::Tracer, base/tracer.h)
// and the stats-context handle (RavlinHandle). Every thread has a current
// one, inside its base::Context (base/context.h); work that switches
// requests swaps a saved context in and restores it afterwards:
//
//   TraceContext saved(&request_trace);   // a copy
//   CurrentTraceContext().Swap(&saved);   // the request's ids are current
//   ...
//   CurrentTraceContext().RestoreFrom(&saved);
//
// A context with a tracer owns one reference on it; setting any of the
// three ids drops the tracer, because a tracer belongs to one span. With
// the flag rpc_add_ktrace_annotations, changes of the thread's current
// context emit kernel trace marks (base/tracecontext_ktrace.h).
//
// A TraceContext is not locked: the current one belongs to its thread.
// CurrentNoAlloc and SignalSafeDebugString allocate nothing and are safe in
// signal handlers.
#ifndef BASE_TRACECONTEXT_H_
#define BASE_TRACECONTEXT_H_

#include <stddef.h>

#include <string>
#include <utility>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/tracecontext_ktrace.h"
#include "base/tracer.h"

// The stats-context handle carried by a trace context: an opaque word, 0
// when empty.
class RavlinHandle {
 public:
  enum SpecialInitializer { SPECIAL_EMPTY };

  RavlinHandle() : value_(0) {}
  explicit RavlinHandle(uint64 value) : value_(value) {}
  // For objects of static storage: leaves the (zero-filled) word alone.
  explicit RavlinHandle(SpecialInitializer) {}

  uint64 value() const { return value_; }
  bool empty() const { return value_ == 0; }
  bool operator==(const RavlinHandle& other) const {
    return value_ == other.value_;
  }
  bool operator!=(const RavlinHandle& other) const {
    return value_ != other.value_;
  }

 private:
  uint64 value_;
};

class TraceContext {
 public:
  enum Initializer { DEFAULT = 0, THREAD = 1 };
  enum TraceLevel { kNoTracing = 0, kTransientTracing = 1, kPersistentTracing = 2 };

  // Trace mask bits; only carried here, except the two tracing levels.
  static constexpr uint32 kTraceMaskRPCTracingOn = 0x1;
  static constexpr uint32 kTraceMaskNonUniform = 0x2;
  static constexpr uint32 kTraceMaskVerboseTrace = 0x8;
  static constexpr uint32 kTraceMaskDoNotDownsample = 0x20;
  static constexpr uint32 kTraceMaskClientRootedTrace = 0x40;
  static constexpr uint32 kTraceMaskRootSampledUsingCutoffId = 0x80;
  static constexpr uint32 kTraceMaskTransientTracingOn = 0x800;
  static constexpr int kTraceMaskTransientTracingOffset = 11;
  static constexpr int kTraceMaskTagOffset = 24;
  static constexpr int kTraceMaskTagWidth = 8;

  // THREAD copies the calling thread's current context; DEFAULT is empty.
  explicit TraceContext(Initializer initializer) {
    ZeroFields();
    if (initializer == THREAD) CopyFromThread();
  }
  // A copy of *other, which must not be null, with one more reference on
  // its tracer.
  explicit TraceContext(const TraceContext* other) {
    CopyFieldsFrom(*other);
    if (tracer_ != nullptr) tracer_->Ref();
  }
  TraceContext(uint64 rpc_id, uint64 parent_rpc_id, uint64 global_id,
               uint32 mask);
  TraceContext(const TraceContext&) = delete;
  TraceContext& operator=(const TraceContext&) = delete;
  // Releases the tracer reference.
  ~TraceContext() {
    if (tracer_ != nullptr) AbandonTracer();
  }

  uint64 rpc_id() const { return rpc_id_; }
  uint64 parent_rpc_id() const { return parent_rpc_id_; }
  uint64 global_id() const { return global_id_; }
  const char* thread_status() const { return thread_status_; }
  RavlinHandle ravlin_handle() const { return ravlin_handle_; }
  // The tracer's mask when a tracer is attached, so that a change made
  // through any context sharing it is seen by all.
  uint32 mask() const { return tracer_ != nullptr ? tracer_->trace_mask() : mask_; }
  bool is_traced() const { return (mask() & kTraceMaskRPCTracingOn) != 0; }
  bool has_tracer() const { return tracer_ != nullptr; }
  // The attached tracer, or the no-op tracer; no reference is taken.
  base::Tracer* tracer() const {
    return tracer_ != nullptr ? tracer_ : base::GetNoopTracer();
  }
  TraceLevel GetTraceLevel() const;

  // Setting an id drops the tracer.
  void set_rpc_id(uint64 id);
  void set_parent_rpc_id(uint64 id);
  void set_global_id(uint64 id);
  // The text must outlive every context that holds it.
  void set_thread_status(const char* text) { thread_status_ = text; }
  // The mask field only: an attached tracer keeps its own mask.
  void set_mask(uint32 mask) { mask_ = mask; }
  // set_bits OR (mask AND NOT clear_bits), in the field and in the
  // attached tracer's mask.
  void UpdateMask(uint32 set_bits, uint32 clear_bits);
  // In the mask field: 0x800 for level >= 1, 0x1 for level 2.
  void SetTraceLevel(TraceLevel level);
  void set_ravlin_handle(RavlinHandle handle) { ravlin_handle_ = handle; }

  // Clears the ids, status and mask, drops the tracer and empties the
  // handle.
  void Reset();

  // Takes a freshly made tracer (count 0, else fatal), gives it this
  // context's ids and mask, and holds its only reference.
  void AdoptTracer(base::Tracer* tracer);
  // Holds a reference on tracer (may be null) instead of the current one.
  void ReplaceTracer(base::Tracer* tracer);
  // Drops the tracer reference, which may end the span.
  void AbandonTracer();

  // Makes *dest a copy of this context.
  void CopyTo(TraceContext* dest) const;
  // Makes this a copy of the thread's current context.
  void FromThread();
  // Exchanges every field with *other; references move with the pointers.
  void Swap(TraceContext* other);
  // Puts a context saved before a Swap back into this one; *saved then
  // holds the tracer this context had.
  void RestoreFrom(TraceContext* saved);

  // "[rpc_id: 0x%016llx, parent_rpc_id: 0x%016llx, global_id: 0x%016llx,
  // mask: 0x%08x]" into the caller's buffer; returns what snprintf returns.
  int SignalSafeDebugString(char* buffer, size_t size) const;
  std::string DebugString() const;

  // The calling thread's current context, created on first use.
  static TraceContext* Current();
  // The same, or null when the thread has none yet; never allocates.
  static TraceContext* CurrentNoAlloc();

 private:
  // Copies all seven fields, the tracer pointer without a reference.
  void CopyFieldsFrom(const TraceContext& src) {
    if (PREDICT_FALSE(FLAGS_rpc_add_ktrace_annotations)) {
      MaybeMark(5552, this, src.rpc_id_, src.rpc_id_);
    }
    rpc_id_ = src.rpc_id_;
    parent_rpc_id_ = src.parent_rpc_id_;
    global_id_ = src.global_id_;
    thread_status_ = src.thread_status_;
    mask_ = src.mask_;
    tracer_ = src.tracer_;
    ravlin_handle_ = src.ravlin_handle_;
  }
  void ZeroFields() {
    rpc_id_ = 0;
    parent_rpc_id_ = 0;
    global_id_ = 0;
    thread_status_ = nullptr;
    mask_ = 0;
    tracer_ = nullptr;
    ravlin_handle_ = RavlinHandle();
  }
  // The THREAD initialisation, out of line.
  void CopyFromThread();
  // With the mark flag on: emits mark code with value when receiver is the
  // thread's current context and incoming_rpc_id differs from its id.
  static void MaybeMark(int code, const TraceContext* receiver,
                        uint64 incoming_rpc_id, uint64 value);
  // With the mark flag on: the marks of Swap(other).
  void MarkSwap(const TraceContext* other) const;

  uint64 rpc_id_;
  uint64 parent_rpc_id_;
  uint64 global_id_;
  const char* thread_status_;  // not owned
  uint32 mask_;
  base::Tracer* tracer_;       // one reference, or null
  RavlinHandle ravlin_handle_;
};

// Copies, swaps and restores are on every callback's path: inline, with
// the kernel trace marks out of line behind their flag.
inline void TraceContext::CopyTo(TraceContext* dest) const {
  if (PREDICT_FALSE(FLAGS_rpc_add_ktrace_annotations)) {
    MaybeMark(5553, dest, rpc_id_, rpc_id_);
  }
  if (dest->tracer_ != tracer_) dest->ReplaceTracer(tracer_);
  dest->rpc_id_ = rpc_id_;
  dest->parent_rpc_id_ = parent_rpc_id_;
  dest->global_id_ = global_id_;
  dest->thread_status_ = thread_status_;
  dest->mask_ = mask_;
  dest->ravlin_handle_ = ravlin_handle_;
}

inline void TraceContext::Swap(TraceContext* other) {
  if (PREDICT_FALSE(FLAGS_rpc_add_ktrace_annotations)) MarkSwap(other);
  std::swap(rpc_id_, other->rpc_id_);
  std::swap(parent_rpc_id_, other->parent_rpc_id_);
  std::swap(global_id_, other->global_id_);
  std::swap(thread_status_, other->thread_status_);
  std::swap(mask_, other->mask_);
  std::swap(tracer_, other->tracer_);
  std::swap(ravlin_handle_, other->ravlin_handle_);
}

inline void TraceContext::RestoreFrom(TraceContext* saved) {
  if (tracer_ != nullptr || saved->tracer_ != nullptr) std::swap(tracer_, saved->tracer_);
  if (PREDICT_FALSE(FLAGS_rpc_add_ktrace_annotations)) {
    MaybeMark(5557, this, saved->rpc_id_, saved->rpc_id_);
  }
  rpc_id_ = saved->rpc_id_;
  parent_rpc_id_ = saved->parent_rpc_id_;
  global_id_ = saved->global_id_;
  thread_status_ = saved->thread_status_;
  mask_ = saved->mask_;
  ravlin_handle_ = saved->ravlin_handle_;
}

// The calling thread's current trace context, looked up once.
class CurrentTraceContext {
 public:
  CurrentTraceContext() : current_(TraceContext::Current()) {}

  TraceContext* Current() const { return current_; }
  void Swap(TraceContext* context) { current_->Swap(context); }
  void RestoreFrom(TraceContext* context) { current_->RestoreFrom(context); }
  void set_ravlin_handle(RavlinHandle handle) {
    current_->set_ravlin_handle(handle);
  }

 private:
  TraceContext* const current_;
};

// Makes handle the current context's stats handle for a scope, then puts the
// previous one back.
class ScopedRavlinHandle {
 public:
  explicit ScopedRavlinHandle(RavlinHandle handle);
  ~ScopedRavlinHandle();
  ScopedRavlinHandle(const ScopedRavlinHandle&) = delete;
  ScopedRavlinHandle& operator=(const ScopedRavlinHandle&) = delete;

 private:
  const RavlinHandle saved_;
};

#endif  // BASE_TRACECONTEXT_H_
