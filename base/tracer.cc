#include "base/tracer.h"

#include "base/commandlineflag.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/raw_logging.h"
#include "base/tracecontext.h"
#include "base/vlog_is_on.h"
#include "base/walltime.h"

namespace base {
namespace {

const bool tracer_debug_refcounts_retired = RetiredFlag_bool("tracer_debug_refcounts");

// The tracer of contexts without one: everything does nothing.
class NoopTracer : public Tracer {
 public:
  void Attach(TraceEntrySource*) override {}
  bool Detach(TraceEntrySource*, bool keep) override { return keep; }
  void SetMaxBytesToKeep(int) override {}
  void SetMaxBytesToKeepPerEntry(int) override {}
  std::string ToString() const override { return ""; }
  void EmitTraceEntrySources(TraceEntrySink*) const override {}
  std::string name() const override { return ""; }
  vuzoredod::tracing::TraceBuffer* GetAnnotationMap() override { return nullptr; }
  void AttachTraceConsumer(TraceConsumer*) override {}
  void ChannelVarArgsPrintf(int, const char*, va_list) override {}
  void NotifyTraceConsumers() override {}
  void ChannelPrintLiteral(int, const char*) override {}
  void ChannelPrintString(int, const std::string&) override {}
  void ChannelPrintCallStack(int, int, int) override {}
  void ChannelPrintProto(int, const proto2::Message&) override {}
  void StopUnreferenced() override {}
};

TavrelOnceType noop_tracer_once = TAVREL_ONCE_INIT;
Tracer* noop_tracer = nullptr;

void MakeNoopTracer() { noop_tracer = new NoopTracer; }

}  // namespace

TraceEntrySink::~TraceEntrySink() {}

void TraceEntrySink::EmitLazy(int channel, double timestamp,
                              void (*fill)(void* arg, std::string* out), void* arg) {
  std::string text;
  fill(arg, &text);
  Emit(channel, timestamp, text.data(), static_cast<int>(text.size()));
}

TraceEntrySource::~TraceEntrySource() {}

TraceConsumer::~TraceConsumer() {}

void TraceChannel::PrintLiteral(const char* text) {
  tracer_->ChannelPrintLiteral(channel_, text);
}

void TraceChannel::PrintString(const std::string& text) {
  tracer_->ChannelPrintString(channel_, text);
}

void TraceChannel::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  tracer_->ChannelVarArgsPrintf(channel_, format, args);
  va_end(args);
}

void TraceChannel::VarArgsPrintf(const char* format, va_list args) {
  tracer_->ChannelVarArgsPrintf(channel_, format, args);
}

void TraceChannel::CopyAndPrintProtocolMessage(const proto2::Message& message) {
  tracer_->ChannelPrintProto(channel_, message);
}

ATTRIBUTE_NOINLINE void TraceChannel::PrintCallStack(int skip_count, int max_depth) {
  tracer_->ChannelPrintCallStack(channel_, skip_count + 1, max_depth);
  // Work after the call keeps it from becoming a tail call, which would
  // remove this frame and make the skip count one too high.
  VLOG(6) << "Prevent tail-call elimination (-fno-optimize-sibling-calls)";
}

Tracer::Tracer() { InternalInit(); }

Tracer::Tracer(const TraceContext& ctx) {
  InternalInit();
  span_id_ = ctx.rpc_id();
  parent_span_id_ = ctx.parent_rpc_id();
  trace_id_ = ctx.global_id();
  trace_mask_.store(ctx.mask());
}

Tracer::~Tracer() {
  RAW_CHECK(0 == ref_count_, "Deleting a Tracer with a non-zero refcount");
}

void Tracer::InternalInit() {
  span_id_ = 0;
  parent_span_id_ = 0;
  trace_id_ = 0;
  trace_mask_.store(0);
  span_type_ = 0;
  inverse_sampling_probability_ = 0;
  start_time_converter_ = WallTimeConverter(0.0, 0);
  stop_cycletime_.store(0);
  unref_cycletime_.store(0);
  ref_count_.store(0);
  num_children_.store(0);
  tracing_initiator_ = false;
}

bool Tracer::IsInteresting() const { return is_traced(); }

void Tracer::EmitPreformattedHTML(IOBuffer*) const {}

void Tracer::SetErrorStatus() {}

bool Tracer::GetErrorStatus() const { return false; }

void Tracer::ResetForReuse() {
  CHECK(!IsAlive());
  CHECK_EQ(ref_count_, 0);
  InternalInit();
}

void Tracer::UnrefSlow() {
  if (has_unref_time()) {
    delete this;
    return;
  }
  // Released without a stop: the span is stopped, reported and then
  // deleted by the Unref below.
  Ref();
  StopUnreferenced();
  RAW_CHECK(has_stop_time(), "Must have stop time");
  RAW_CHECK(has_unref_time(), "Must have unref time");
  NotifyTraceConsumers();
  Unref();
}

void Tracer::set_tracer_attributes(uint64 span_id, uint64 parent_span_id, uint64 trace_id,
                                   uint32 mask) {
  span_id_ = span_id;
  parent_span_id_ = parent_span_id;
  trace_id_ = trace_id;
  trace_mask_.store(mask);
}

void Tracer::set_start_time_converter(const WallTimeConverter& converter) {
  start_time_converter_ = converter;
  stop_cycletime_.store(0);
  unref_cycletime_.store(0);
  RAW_CHECK(has_start_time(), "Invalid start time was set");
}

void Tracer::set_stop_cycletime(int64 stop) {
  CHECK(IsAlive());
  int64 unset = 0;
  stop_cycletime_.compare_exchange_strong(unset, stop);
}

void Tracer::set_unref_cycletime(int64 unref) {
  RAW_CHECK(has_start_time(), "Start time is not set");
  RAW_CHECK(!has_unref_time(), "Unref time already set");
  RAW_CHECK(0 != unref, "Invalid unref time");
  int64 unset = 0;
  stop_cycletime_.compare_exchange_strong(unset, unref);
  unref_cycletime_.store(unref);
}

double Tracer::start_time() const {
  RAW_CHECK(has_start_time(), "Start time is not set");
  return start_time_converter_.base_walltime();
}

int64 Tracer::start_cycletime() const {
  RAW_CHECK(has_start_time(), "Start time is not set");
  return start_time_converter_.base_cycletime();
}

int64 Tracer::stop_cycletime() const {
  RAW_CHECK(has_stop_time(), "Stop time is not set");
  return stop_cycletime_.load();
}

int64 Tracer::unref_cycletime() const {
  RAW_CHECK(has_unref_time(), "Unref time is not set");
  return unref_cycletime_.load();
}

double Tracer::stop_time() const {
  RAW_CHECK(has_start_time(), "Start time is not set");
  return start_time_converter_.CycleToWallTime(stop_cycletime());
}

double Tracer::unref_time() const {
  RAW_CHECK(has_start_time(), "Start time is not set");
  return start_time_converter_.CycleToWallTime(unref_cycletime());
}

const WallTimeConverter& Tracer::time_converter() const {
  RAW_CHECK(has_start_time(), "Start time is not set");
  return start_time_converter_;
}

double Tracer::ElapsedSeconds() const {
  CHECK(IsStarted());
  const int64 end = has_stop_time() ? stop_cycletime_.load() : CycleClock::Now();
  return static_cast<double>(end - start_time_converter_.base_cycletime()) * WallTime_SPC();
}

void Tracer::UpdateTraceMask(uint32 set_bits, uint32 clear_bits) {
  uint32 old_mask = trace_mask_.load();
  while (!trace_mask_.compare_exchange_weak(old_mask, set_bits | (old_mask & ~clear_bits))) {
  }
}

void Tracer::PrintLiteral(const char* text) { this->text().PrintLiteral(text); }

void Tracer::PrintString(const std::string& text) { this->text().PrintString(text); }

void Tracer::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ChannelVarArgsPrintf(TEXT_CHANNEL, format, args);
  va_end(args);
}

Tracer* GetNoopTracer() {
  TavrelOnceInit(&noop_tracer_once, &MakeNoopTracer);
  return noop_tracer;
}

}  // namespace base

extern "C" __attribute__((visibility("default"), used, noinline)) void
__vexil__base_CaptureTraceContextChange() {
  __asm__ volatile("");
}

extern "C" __attribute__((visibility("default"), used, noinline)) void
__vexil__base_CaptureRpcStartOrEnd() {
  __asm__ volatile("");
}
