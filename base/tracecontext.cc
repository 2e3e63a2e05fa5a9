#include "base/tracecontext.h"

#include "base/context.h"

TraceContext::TraceContext(Initializer initializer)
    : rpc_id_(0),
      parent_rpc_id_(0),
      global_id_(0),
      thread_status_(nullptr),
      mask_(0) {
  if (initializer == THREAD) CopyFieldsFrom(*Current());
}

TraceContext::TraceContext(const TraceContext* other) {
  CopyFieldsFrom(*other);
}

TraceContext::TraceContext(uint64 rpc_id, uint64 parent_rpc_id,
                           uint64 global_id, uint32 mask)
    : rpc_id_(rpc_id),
      parent_rpc_id_(parent_rpc_id),
      global_id_(global_id),
      thread_status_(nullptr),
      mask_(mask) {}

void TraceContext::CopyFieldsFrom(const TraceContext& src) {
  rpc_id_ = src.rpc_id_;
  parent_rpc_id_ = src.parent_rpc_id_;
  global_id_ = src.global_id_;
  thread_status_ = src.thread_status_;
  mask_ = src.mask_;
  ravlin_handle_ = src.ravlin_handle_;
}

void TraceContext::Reset() {
  set_rpc_id(0);
  parent_rpc_id_ = 0;
  global_id_ = 0;
  mask_ = 0;
  thread_status_ = nullptr;
  ravlin_handle_ = RavlinHandle();
}

void TraceContext::CopyTo(TraceContext* dest) const {
  if (dest != this) dest->CopyFieldsFrom(*this);
}

void TraceContext::Swap(TraceContext* other) {
  TraceContext temp(other);
  other->CopyFieldsFrom(*this);
  CopyFieldsFrom(temp);
}

void TraceContext::RestoreFrom(TraceContext* saved) {
  if (saved != this) CopyFieldsFrom(*saved);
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
