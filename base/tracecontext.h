// TraceContext: the small value that travels with a request - the ids of
// its RPC, parent RPC and trace, a thread status text, the trace mask and
// the stats-context handle (RavlinHandle). Every thread has a current one,
// inside its base::Context (base/context.h); work that switches requests
// swaps a saved context in and restores it afterwards:
//
//   TraceContext saved(&request_trace);   // a copy
//   CurrentTraceContext().Swap(&saved);   // the request's ids are current
//   ...
//   CurrentTraceContext().RestoreFrom(&saved);
//
// A TraceContext is not locked: the current one belongs to its thread.
// CurrentNoAlloc allocates nothing and is safe in signal handlers.
#ifndef BASE_TRACECONTEXT_H_
#define BASE_TRACECONTEXT_H_

#include "base/integral_types.h"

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

  // Trace mask bits; only carried here.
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
  explicit TraceContext(Initializer initializer);
  // A copy of *other, which must not be null.
  explicit TraceContext(const TraceContext* other);
  TraceContext(uint64 rpc_id, uint64 parent_rpc_id, uint64 global_id,
               uint32 mask);
  TraceContext(const TraceContext&) = delete;
  TraceContext& operator=(const TraceContext&) = delete;
  ~TraceContext() = default;

  uint64 rpc_id() const { return rpc_id_; }
  uint64 parent_rpc_id() const { return parent_rpc_id_; }
  uint64 global_id() const { return global_id_; }
  const char* thread_status() const { return thread_status_; }
  uint32 mask() const { return mask_; }
  bool is_traced() const { return (mask() & kTraceMaskRPCTracingOn) != 0; }
  RavlinHandle ravlin_handle() const { return ravlin_handle_; }

  void set_rpc_id(uint64 id) { rpc_id_ = id; }
  void set_parent_rpc_id(uint64 id) { parent_rpc_id_ = id; }
  void set_global_id(uint64 id) { global_id_ = id; }
  // The text must outlive every context that holds it.
  void set_thread_status(const char* text) { thread_status_ = text; }
  void set_mask(uint32 mask) { mask_ = mask; }
  void set_ravlin_handle(RavlinHandle handle) { ravlin_handle_ = handle; }

  // Clears the ids, status and mask and empties the handle.
  void Reset();

  // Makes *dest a copy of this context.
  void CopyTo(TraceContext* dest) const;
  // Exchanges every field with *other.
  void Swap(TraceContext* other);
  // Puts a context saved before a Swap back into this one.
  void RestoreFrom(TraceContext* saved);

  // The calling thread's current context, created on first use.
  static TraceContext* Current();
  // The same, or null when the thread has none yet; never allocates.
  static TraceContext* CurrentNoAlloc();

 private:
  void CopyFieldsFrom(const TraceContext& src);

  uint64 rpc_id_;
  uint64 parent_rpc_id_;
  uint64 global_id_;
  const char* thread_status_;  // not owned
  uint32 mask_;
  RavlinHandle ravlin_handle_;
};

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
