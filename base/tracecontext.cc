#include "base/tracecontext.h"

#include <stdio.h>

#include <utility>

#include "base/context.h"
#include "base/logging.h"
#include "base/tracecontext_ktrace.h"

void TraceContext::MaybeMark(int code, const TraceContext* receiver,
                             uint64 incoming_rpc_id, uint64 value) {
  if (!FLAGS_rpc_add_ktrace_annotations) return;
  if (receiver != TraceContext::CurrentNoAlloc()) return;
  if (incoming_rpc_id == receiver->rpc_id()) return;
  base::ktrace::EmitMark(code, {base::ktrace::PackRpcidTo16(value)});
}

void TraceContext::CopyFromThread() {
  CopyFieldsFrom(*Current());
  if (tracer_ != nullptr) tracer_->Ref();
}

TraceContext::TraceContext(uint64 rpc_id, uint64 parent_rpc_id, uint64 global_id, uint32 mask)
    : rpc_id_(rpc_id),
      parent_rpc_id_(parent_rpc_id),
      global_id_(global_id),
      thread_status_(nullptr),
      mask_(mask),
      tracer_(nullptr) {}

TraceContext::TraceLevel TraceContext::GetTraceLevel() const {
  const uint32 m = mask();
  if ((m & kTraceMaskRPCTracingOn) != 0) return kPersistentTracing;
  if ((m & kTraceMaskTransientTracingOn) != 0) return kTransientTracing;
  return kNoTracing;
}

void TraceContext::set_rpc_id(uint64 id) {
  // The mark carries the id being replaced.
  MaybeMark(5554, this, id, rpc_id_);
  AbandonTracer();
  rpc_id_ = id;
}

void TraceContext::set_parent_rpc_id(uint64 id) {
  AbandonTracer();
  parent_rpc_id_ = id;
}

void TraceContext::set_global_id(uint64 id) {
  AbandonTracer();
  global_id_ = id;
}

void TraceContext::UpdateMask(uint32 set_bits, uint32 clear_bits) {
  mask_ = set_bits | (mask_ & ~clear_bits);
  if (tracer_ != nullptr) tracer_->UpdateTraceMask(set_bits, clear_bits);
}

void TraceContext::SetTraceLevel(TraceLevel level) {
  if (level >= kTransientTracing) {
    mask_ |= kTraceMaskTransientTracingOn;
  } else {
    mask_ &= ~kTraceMaskTransientTracingOn;
  }
  if (level == kPersistentTracing) {
    mask_ |= kTraceMaskRPCTracingOn;
  } else {
    mask_ &= ~kTraceMaskRPCTracingOn;
  }
}

void TraceContext::Reset() {
  set_rpc_id(0);
  CHECK_EQ(tracer_, static_cast<base::Tracer*>(nullptr));
  parent_rpc_id_ = 0;
  global_id_ = 0;
  mask_ = 0;
  thread_status_ = nullptr;
  ravlin_handle_ = RavlinHandle();
}

void TraceContext::AdoptTracer(base::Tracer* tracer) {
  CHECK(tracer != nullptr);
  CHECK_EQ(0, tracer->ref_count_);
  tracer->set_tracer_attributes(rpc_id_, parent_rpc_id_, global_id_, mask());
  ReplaceTracer(tracer);
}

void TraceContext::ReplaceTracer(base::Tracer* tracer) {
  if (tracer == tracer_) return;
  if (tracer != nullptr) tracer->Ref();
  AbandonTracer();
  tracer_ = tracer;
}

void TraceContext::AbandonTracer() {
  base::Tracer* tracer = tracer_;
  if (tracer == nullptr) return;
  // Cleared first: the last Unref may run code that looks at this context.
  tracer_ = nullptr;
  tracer->Unref();
}

void TraceContext::FromThread() { Current()->CopyTo(this); }

void TraceContext::MarkSwap(const TraceContext* other) const {
  if (rpc_id_ == other->rpc_id_) return;
  const TraceContext* current = CurrentNoAlloc();
  if (this == current) {
    base::ktrace::EmitMark(5554, {base::ktrace::PackRpcidTo16(other->rpc_id_)});
  }
  if (other == current) {
    base::ktrace::EmitMark(5554, {base::ktrace::PackRpcidTo16(rpc_id_)});
  }
}

int TraceContext::SignalSafeDebugString(char* buffer, size_t size) const {
  return snprintf(buffer, size,
                  "[rpc_id: 0x%016llx, parent_rpc_id: 0x%016llx, global_id: 0x%016llx, "
                  "mask: 0x%08x]",
                  static_cast<unsigned long long>(rpc_id_),
                  static_cast<unsigned long long>(parent_rpc_id_),
                  static_cast<unsigned long long>(global_id_), mask());
}

std::string TraceContext::DebugString() const {
  char buffer[128];
  SignalSafeDebugString(buffer, sizeof buffer);
  return buffer;
}

TraceContext* TraceContext::Current() {
  return base::internal::MutableCurrentContext::MutableCurrentTrace();
}

TraceContext* TraceContext::CurrentNoAlloc() {
  return base::internal::MutableCurrentContext::CurrentTraceNoAlloc();
}

ScopedRavlinHandle::ScopedRavlinHandle(RavlinHandle handle)
    : saved_(TraceContext::Current()->ravlin_handle()) {
  TraceContext::Current()->set_ravlin_handle(handle);
}

ScopedRavlinHandle::~ScopedRavlinHandle() {
  TraceContext::Current()->set_ravlin_handle(saved_);
}
