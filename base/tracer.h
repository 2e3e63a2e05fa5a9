// base::Tracer: the abstract recorder of one span of a traced request - its
// ids and trace mask, its start, stop and release times, a count of child
// spans and a reference count - which receives the span's annotations
// through numbered channels. Concrete tracers live in the request-tracing
// and request-tracking code; a trace context (base/tracecontext.h) holds one
// reference on its tracer, and the holder that drops the last reference
// stops, reports and deletes the span:
//
//   tracer->text().Printf("cache miss for %s", key);
//   TRACELITERAL("handled");   // into the current context's tracer, if any
//
// Reference counts, the mask, the stop and release times and the child
// count are atomic; the other fields are written by the owner before the
// tracer is shared. GetNoopTracer() is the immutable stand-in for "no
// tracer".
#ifndef BASE_TRACER_H_
#define BASE_TRACER_H_

#include <stdarg.h>

#include <atomic>
#include <string>

#include "base/cycletimer.h"
#include "base/integral_types.h"
#include "base/macros.h"

class IOBuffer;
class TraceContext;
class TraceRecord;
namespace proto2 {
class Message;
}  // namespace proto2
namespace vuzoredod {
namespace tracing {
class TraceBuffer;
}  // namespace tracing
}  // namespace vuzoredod

namespace base {

class Tracer;

// Receives the entries of a span, channel by channel.
class TraceEntrySink {
 public:
  virtual ~TraceEntrySink();
  virtual void Emit(int channel, double timestamp, const char* data, int length) = 0;
  // Builds the text with fill, then Emits it.
  virtual void EmitLazy(int channel, double timestamp, void (*fill)(void* arg, std::string* out),
                        void* arg);
};

// A source of entries that a tracer can hold and replay into a sink.
class TraceEntrySource {
 public:
  TraceEntrySource() = default;
  // Copies nothing but the interface.
  TraceEntrySource(const TraceEntrySource&) {}
  TraceEntrySource& operator=(const TraceEntrySource&) { return *this; }
  virtual ~TraceEntrySource();
  virtual void Emit(TraceEntrySink* sink) = 0;
  virtual TraceEntrySource* Clone() = 0;
};

// Takes finished spans it is interested in, as trace records.
class TraceConsumer {
 public:
  virtual ~TraceConsumer();
  virtual bool ConsiderForSerialization(Tracer* tracer) const = 0;
  virtual void ConsumeSerialized(const TraceRecord& record) = 0;
};

// A tracer and one of its channels, made and used at once.
class TraceChannel {
 public:
  TraceChannel(Tracer* tracer, int channel) : tracer_(tracer), channel_(channel) {}

  void PrintLiteral(const char* text);
  void PrintString(const std::string& text);
  void Printf(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);
  void VarArgsPrintf(const char* format, va_list args);
  void CopyAndPrintProtocolMessage(const proto2::Message& message);
  // The caller's stack: skip_count frames besides this function's own.
  void PrintCallStack(int skip_count, int max_depth);

 private:
  Tracer* tracer_;  // not owned
  int channel_;
};

class Tracer {
 public:
  enum Channel {
    TEXT_CHANNEL = 0,
    RPC_CHANNEL = 1,
    EQUIV_CLASS_CHANNEL = 2,
    RPC_PAYLOAD_CHANNEL = 3,
    RPC_EVENT_CHANNEL = 4,
    LINK_CHANNEL = 5,
    VERBOSE_CHANNEL = 10,
    VASTAB_DEPS_CHANNEL = 20,
    INTERNAL_CHANNEL = 126,
    COLLECTOR_CHANNEL = 127,
  };

  // Not started, count 0.
  Tracer();
  // The same, with the ids and mask of ctx.
  explicit Tracer(const TraceContext& ctx);
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;
  // Fatal unless the count is 0.
  virtual ~Tracer();

  virtual void Attach(TraceEntrySource* source) = 0;
  virtual bool IsInteresting() const;
  virtual bool Detach(TraceEntrySource* source, bool keep) = 0;
  virtual void SetMaxBytesToKeep(int bytes) = 0;
  virtual void SetMaxBytesToKeepPerEntry(int bytes) = 0;
  virtual std::string ToString() const = 0;
  virtual void EmitPreformattedHTML(IOBuffer* out) const;
  virtual void EmitTraceEntrySources(TraceEntrySink* sink) const = 0;
  virtual std::string name() const = 0;
  virtual void SetErrorStatus();
  virtual bool GetErrorStatus() const;
  virtual vuzoredod::tracing::TraceBuffer* GetAnnotationMap() = 0;
  virtual void AttachTraceConsumer(TraceConsumer* consumer) = 0;
  virtual void ChannelVarArgsPrintf(int channel, const char* format, va_list args) = 0;
  virtual void NotifyTraceConsumers() = 0;
  virtual void ChannelPrintLiteral(int channel, const char* text) = 0;
  virtual void ChannelPrintString(int channel, const std::string& text) = 0;
  virtual void ChannelPrintCallStack(int channel, int skip_count, int max_depth) = 0;
  virtual void ChannelPrintProto(int channel, const proto2::Message& message) = 0;
  // Back to the state of a new tracer; fatal while alive or referenced.
  virtual void ResetForReuse();
  // Stops the span and sets the release time (set_unref_cycletime); called
  // when the last reference goes.
  virtual void StopUnreferenced() = 0;

  void Ref() { ref_count_.fetch_add(1); }
  // The last Unref stops, reports and deletes the span.
  void Unref() {
    if (ref_count_.fetch_sub(1) == 1) UnrefSlow();
  }

  void set_tracer_attributes(uint64 span_id, uint64 parent_span_id, uint64 trace_id,
                             uint32 mask);
  // Starts the span; clears the stop and release times.
  void set_start_time_converter(const WallTimeConverter& converter);
  // The first stop wins. Fatal unless alive.
  void set_stop_cycletime(int64 stop);
  // Also stops a running span at unref. Fatal before the start, for a
  // second release, and for 0.
  void set_unref_cycletime(int64 unref);

  bool has_start_time() const { return start_time_converter_.base_cycletime() != 0; }
  bool has_stop_time() const { return stop_cycletime_.load() != 0; }
  bool has_unref_time() const { return unref_cycletime_.load() != 0; }
  bool IsStarted() const { return has_start_time(); }
  bool IsRunning() const { return IsStarted() && !has_stop_time(); }
  bool IsAlive() const { return IsStarted() && !has_unref_time(); }

  // Each fatal when the time it reads is not set.
  double start_time() const;
  int64 start_cycletime() const;
  int64 stop_cycletime() const;
  int64 unref_cycletime() const;
  double stop_time() const;
  double unref_time() const;
  const WallTimeConverter& time_converter() const;

  // From the start to the stop, or to now while running. Fatal before the
  // start.
  double ElapsedSeconds() const;

  void add_child() { num_children_.fetch_add(1); }
  int32 num_children() const { return num_children_.load(); }

  uint32 trace_mask() const { return trace_mask_.load(std::memory_order_relaxed); }
  bool is_traced() const { return (trace_mask() & 0x1) != 0; }
  // set_bits OR (mask AND NOT clear_bits), by compare-and-swap.
  void UpdateTraceMask(uint32 set_bits, uint32 clear_bits);

  uint64 span_id() const { return span_id_; }
  uint64 parent_span_id() const { return parent_span_id_; }
  uint64 trace_id() const { return trace_id_; }
  int32 span_type() const { return span_type_; }
  void set_span_type(int32 type) { span_type_ = type; }
  double inverse_sampling_probability() const { return inverse_sampling_probability_; }
  void set_inverse_sampling_probability(double p) { inverse_sampling_probability_ = p; }
  bool tracing_initiator() const { return tracing_initiator_; }
  void set_tracing_initiator(bool initiator) { tracing_initiator_ = initiator; }
  int32 ref_count() const { return ref_count_.load(); }

  TraceChannel channel(int n) { return TraceChannel(this, n); }
  TraceChannel text() { return channel(TEXT_CHANNEL); }
  TraceChannel verbose() { return channel(VERBOSE_CHANNEL); }
  void PrintLiteral(const char* text);
  void PrintString(const std::string& text);
  void Printf(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);

 private:
  friend class ::TraceContext;

  void InternalInit();
  void UnrefSlow();

  uint64 span_id_;
  uint64 parent_span_id_;
  uint64 trace_id_;
  std::atomic<uint32> trace_mask_;
  int32 span_type_;
  double inverse_sampling_probability_;
  WallTimeConverter start_time_converter_;  // base cycle count 0: not started
  std::atomic<int64> stop_cycletime_;       // 0: not stopped
  std::atomic<int64> unref_cycletime_;      // 0: not released
  std::atomic<int32> ref_count_;
  std::atomic<int32> num_children_;
  bool tracing_initiator_;
};

// The process-wide tracer that does nothing, built on first use and never
// deleted. Nobody holds references on it.
Tracer* GetNoopTracer();

}  // namespace base

// Prints text into the calling thread's current span, if it has one.
#define TRACELITERAL(text)                                                  \
  do {                                                                      \
    ::TraceContext* quarrow_trace_context = ::TraceContext::CurrentNoAlloc(); \
    if (quarrow_trace_context != nullptr && quarrow_trace_context->has_tracer()) { \
      quarrow_trace_context->tracer()->PrintLiteral(text);                  \
    }                                                                       \
  } while (0)

// Attachment points for outside instrumentation tools; nothing calls them.
extern "C" void __vexil__base_CaptureTraceContextChange();
extern "C" void __vexil__base_CaptureRpcStartOrEnd();

#endif  // BASE_TRACER_H_
