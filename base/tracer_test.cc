// Tracers and their use by trace contexts. A recording tracer stands for
// the concrete tracers of the request-tracing code.
#include "base/tracer.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "base/cycleclock.h"
#include "base/crash_reason.h"
#include "base/cycletimer.h"
#include "base/log_sink.h"
#include "base/logging.h"
#include "base/tracecontext.h"
#include "testing/death.h"

namespace {

// Counts what happens to it and remembers the channel calls.
class RecordingTracer : public base::Tracer {
 public:
  struct Log {
    std::vector<std::string> calls;
    int notified = 0;
    int stopped = 0;
    int deleted = 0;
    int ref_count_at_delete = -1;
  };

  explicit RecordingTracer(Log* log) : log_(log) {}
  ~RecordingTracer() override {
    ++log_->deleted;
    log_->ref_count_at_delete = ref_count();
  }

  void Attach(base::TraceEntrySource*) override {}
  bool Detach(base::TraceEntrySource*, bool keep) override { return keep; }
  void SetMaxBytesToKeep(int) override {}
  void SetMaxBytesToKeepPerEntry(int) override {}
  std::string ToString() const override { return "recording tracer"; }
  void EmitTraceEntrySources(base::TraceEntrySink*) const override {}
  std::string name() const override { return "recording"; }
  vuzoredod::tracing::TraceBuffer* GetAnnotationMap() override { return nullptr; }
  void AttachTraceConsumer(base::TraceConsumer*) override {}
  void ChannelVarArgsPrintf(int channel, const char* format, va_list args) override {
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    log_->calls.push_back("printf " + std::to_string(channel) + " " + text);
  }
  void NotifyTraceConsumers() override {
    ++log_->notified;
    log_->calls.push_back(has_unref_time() ? "notify released" : "notify alive");
  }
  void ChannelPrintLiteral(int channel, const char* text) override {
    log_->calls.push_back("literal " + std::to_string(channel) + " " + text);
  }
  void ChannelPrintString(int channel, const std::string& text) override {
    log_->calls.push_back("string " + std::to_string(channel) + " " + text);
  }
  void ChannelPrintCallStack(int channel, int skip_count, int max_depth) override {
    log_->calls.push_back("stack " + std::to_string(channel) + " " + std::to_string(skip_count) +
                          " " + std::to_string(max_depth));
  }
  void ChannelPrintProto(int, const proto2::Message&) override {}
  void StopUnreferenced() override {
    ++log_->stopped;
    set_unref_cycletime(CycleClock::Now());
  }

 private:
  Log* log_;
};

void Start(base::Tracer* tracer) { tracer->set_start_time_converter(WallTimeConverter::Now()); }

TEST_CASE("a new tracer is not started, and reading its start time is fatal") {
  RecordingTracer::Log log;
  RecordingTracer tracer(&log);
  EXPECT_FALSE(tracer.IsStarted());
  EXPECT_FALSE(tracer.IsRunning());
  EXPECT_FALSE(tracer.IsAlive());
  EXPECT_EQ(tracer.ref_count(), 0);
  EXPECT_DEATH(tracer.start_time(), "Check has_start_time() failed: Start time is not set");
  EXPECT_DEATH(tracer.stop_cycletime(), "Check has_stop_time() failed: Stop time is not set");
  EXPECT_DEATH(tracer.unref_cycletime(), "Check has_unref_time() failed: Unref time is not set");
  EXPECT_DEATH(tracer.ElapsedSeconds(), "Check failed: IsStarted()");
}

TEST_CASE("the first stop wins and a release also stops a running span") {
  RecordingTracer::Log log;
  RecordingTracer running(&log), stopped(&log);
  Start(&running);
  Start(&stopped);
  EXPECT(running.IsRunning());
  stopped.set_stop_cycletime(100);
  stopped.set_stop_cycletime(200);
  EXPECT_EQ(stopped.stop_cycletime(), 100);
  stopped.set_unref_cycletime(300);
  EXPECT_EQ(stopped.stop_cycletime(), 100);
  EXPECT_EQ(stopped.unref_cycletime(), 300);
  running.set_unref_cycletime(400);
  EXPECT_EQ(running.stop_cycletime(), 400);
  EXPECT_EQ(running.unref_cycletime(), 400);
  EXPECT_FALSE(running.IsAlive());
  EXPECT(running.IsStarted());
  // Starting again clears both.
  Start(&running);
  EXPECT(running.IsRunning());
}

TEST_CASE("release times are checked: not 0, not twice, not before the start") {
  RecordingTracer::Log log;
  EXPECT_DEATH(
      {
        RecordingTracer t(&log);
        Start(&t);
        t.set_unref_cycletime(0);
      },
      "Check 0 != unref failed: Invalid unref time");
  EXPECT_DEATH(
      {
        RecordingTracer t(&log);
        Start(&t);
        t.set_unref_cycletime(5);
        t.set_unref_cycletime(6);
      },
      "Check !has_unref_time() failed: Unref time already set");
  EXPECT_DEATH(
      {
        RecordingTracer t(&log);
        t.set_unref_cycletime(5);
      },
      "Check has_start_time() failed: Start time is not set");
  EXPECT_DEATH(
      {
        RecordingTracer t(&log);
        t.set_start_time_converter(WallTimeConverter(1.0, 0));
      },
      "Check has_start_time() failed: Invalid start time was set");
  EXPECT_DEATH(
      {
        RecordingTracer t(&log);
        t.set_stop_cycletime(5);
      },
      "Check failed: IsAlive()");
}

TEST_CASE("the last Unref stops, notifies once, then deletes the span") {
  RecordingTracer::Log log;
  RecordingTracer* tracer = new RecordingTracer(&log);
  Start(tracer);
  tracer->Ref();
  tracer->Ref();
  tracer->Unref();
  EXPECT_EQ(log.deleted, 0);
  tracer->Unref();
  EXPECT_EQ(log.stopped, 1);
  EXPECT_EQ(log.notified, 1);
  EXPECT_EQ(log.calls, std::vector<std::string>{"notify released"});
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(log.ref_count_at_delete, 0);
}

TEST_CASE("a released span is deleted by its last Unref without another report") {
  RecordingTracer::Log log;
  RecordingTracer* tracer = new RecordingTracer(&log);
  Start(tracer);
  tracer->set_unref_cycletime(CycleClock::Now());
  tracer->Ref();
  tracer->Unref();
  EXPECT_EQ(log.notified, 0);
  EXPECT_EQ(log.deleted, 1);
}

TEST_CASE("a tracer deleted while referenced is fatal") {
  RecordingTracer::Log log;
  EXPECT_DEATH(
      {
        RecordingTracer* t = new RecordingTracer(&log);
        t->Ref();
        delete t;
      },
      "Check 0 == ref_count_ failed: Deleting a Tracer with a non-zero refcount");
}

TEST_CASE("ResetForReuse needs a released, unreferenced tracer") {
  RecordingTracer::Log log;
  RecordingTracer tracer(&log);
  Start(&tracer);
  tracer.set_span_type(3);
  tracer.add_child();
  EXPECT_DEATH(tracer.ResetForReuse(), "Check failed: !IsAlive()");
  tracer.set_unref_cycletime(7);
  tracer.ResetForReuse();
  EXPECT_FALSE(tracer.IsStarted());
  EXPECT_EQ(tracer.span_type(), 0);
  EXPECT_EQ(tracer.num_children(), 0);
  EXPECT_DEATH(
      {
        tracer.Ref();
        tracer.ResetForReuse();
      },
      "Check failed: ref_count_ == 0 (1 vs. 0)");
}

TEST_CASE("elapsed time runs to the stop, or to now while running") {
  RecordingTracer::Log log;
  RecordingTracer tracer(&log);
  tracer.set_start_time_converter(WallTimeConverter(1000.0, 1000));
  tracer.set_stop_cycletime(1000 + CycleTimerBase::SecondsToCycles(2.0));
  EXPECT(tracer.ElapsedSeconds() > 1.999);
  EXPECT(tracer.ElapsedSeconds() < 2.001);
  EXPECT(tracer.stop_time() > 1001.999);
  EXPECT(tracer.stop_time() < 1002.001);
  EXPECT_EQ(tracer.start_time(), 1000.0);
  EXPECT_EQ(tracer.start_cycletime(), 1000);
  RecordingTracer running(&log);
  Start(&running);
  EXPECT_GE(running.ElapsedSeconds(), 0.0);
}

TEST_CASE("channels print through the tracer's channel operations") {
  RecordingTracer::Log log;
  RecordingTracer tracer(&log);
  tracer.PrintLiteral("lit");
  tracer.PrintString("str");
  tracer.Printf("%d+%d", 1, 2);
  tracer.verbose().PrintLiteral("v");
  tracer.channel(base::Tracer::RPC_EVENT_CHANNEL).Printf("%s", "e");
  tracer.text().PrintCallStack(0, 5);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"literal 0 lit", "string 0 str", "printf 0 1+2",
                                                  "literal 10 v", "printf 4 e", "stack 0 1 5"}));
}

TEST_CASE("the no-op tracer is one immutable object that does nothing") {
  base::Tracer* noop = base::GetNoopTracer();
  EXPECT_EQ(noop, base::GetNoopTracer());
  EXPECT_EQ(noop->name(), "");
  EXPECT_EQ(noop->ToString(), "");
  EXPECT_EQ(noop->GetAnnotationMap(), nullptr);
  EXPECT(noop->Detach(nullptr, true));
  noop->PrintLiteral("ignored");
  EXPECT_FALSE(noop->IsStarted());
  EXPECT_EQ(noop->ref_count(), 0);
}

TEST_CASE("a tracer made from a context takes its ids and mask") {
  TraceContext ctx(1, 2, 3, 0x801);
  RecordingTracer::Log log;
  class FromContext : public RecordingTracer {
   public:
    FromContext(const TraceContext& ctx, Log* log) : RecordingTracer(log) {
      set_tracer_attributes(ctx.rpc_id(), ctx.parent_rpc_id(), ctx.global_id(), ctx.mask());
    }
  } tracer(ctx, &log);
  EXPECT_EQ(tracer.span_id(), 1u);
  EXPECT_EQ(tracer.parent_span_id(), 2u);
  EXPECT_EQ(tracer.trace_id(), 3u);
  EXPECT_EQ(tracer.trace_mask(), 0x801u);
  EXPECT(tracer.is_traced());
  EXPECT(tracer.IsInteresting());
}

// Context and tracer together.

TEST_CASE("an empty context has no mask, no tracer and the no-op tracer") {
  TraceContext ctx(TraceContext::DEFAULT);
  EXPECT_EQ(ctx.mask(), 0u);
  EXPECT_FALSE(ctx.is_traced());
  EXPECT_EQ(ctx.GetTraceLevel(), TraceContext::kNoTracing);
  EXPECT_FALSE(ctx.has_tracer());
  EXPECT_EQ(ctx.tracer(), base::GetNoopTracer());
}

TEST_CASE("the trace level sets and clears its two mask bits only") {
  struct Row {
    uint32 mask;
    TraceContext::TraceLevel level;
    uint32 expected;
  };
  const Row rows[] = {
      {0x1, TraceContext::kTransientTracing, 0x800},
      {0x1, TraceContext::kPersistentTracing, 0x801},
      {0x801, TraceContext::kNoTracing, 0x0},
      {0x20 | 0x801, TraceContext::kNoTracing, 0x20},
      {0x40, TraceContext::kPersistentTracing, 0x841},
  };
  for (const Row& row : rows) {
    CAPTURE(row.mask);
    TraceContext ctx(0, 0, 0, row.mask);
    ctx.SetTraceLevel(row.level);
    EXPECT_EQ(ctx.mask(), row.expected);
    EXPECT_EQ(ctx.GetTraceLevel(), row.level);
  }
}

TEST_CASE("with a tracer the context reports the tracer's mask; UpdateMask changes both") {
  RecordingTracer::Log log;
  TraceContext ctx(7, 0, 9, 0x3);
  ctx.AdoptTracer(new RecordingTracer(&log));
  Start(ctx.tracer());
  EXPECT_EQ(ctx.tracer()->span_id(), 7u);
  EXPECT_EQ(ctx.tracer()->ref_count(), 1);
  ctx.UpdateMask(0x800, 0x1);
  EXPECT_EQ(ctx.mask(), 0x802u);
  EXPECT_EQ(ctx.tracer()->trace_mask(), 0x802u);
  ctx.set_mask(0);  // the field only
  EXPECT_EQ(ctx.mask(), 0x802u);
  EXPECT(ctx.is_traced() == false);
  ctx.tracer()->UpdateTraceMask(0x1, 0);
  EXPECT(ctx.is_traced());
  EXPECT_EQ(ctx.GetTraceLevel(), TraceContext::kPersistentTracing);
}

TEST_CASE("setting any id drops the tracer; the mask, status and handle keep it") {
  RecordingTracer::Log log;
  struct Setter {
    const char* name;
    void (*set)(TraceContext*);
    bool drops;
  };
  static const char kStatus[] = "busy";
  const Setter setters[] = {
      {"rpc_id", [](TraceContext* c) { c->set_rpc_id(5); }, true},
      {"parent_rpc_id", [](TraceContext* c) { c->set_parent_rpc_id(5); }, true},
      {"global_id", [](TraceContext* c) { c->set_global_id(5); }, true},
      {"mask", [](TraceContext* c) { c->set_mask(5); }, false},
      {"status", [](TraceContext* c) { c->set_thread_status(kStatus); }, false},
      {"handle", [](TraceContext* c) { c->set_ravlin_handle(RavlinHandle(5)); }, false},
  };
  for (const Setter& setter : setters) {
    CAPTURE(setter.name);
    TraceContext ctx(1, 2, 3, 0);
    RecordingTracer* tracer = new RecordingTracer(&log);
    Start(tracer);
    ctx.AdoptTracer(tracer);
    const int deleted = log.deleted;
    setter.set(&ctx);
    EXPECT_EQ(ctx.has_tracer(), !setter.drops);
    EXPECT_EQ(log.deleted, deleted + (setter.drops ? 1 : 0));
  }
}

TEST_CASE("adopting a null or already referenced tracer is fatal") {
  RecordingTracer::Log log;
  EXPECT_DEATH(TraceContext(TraceContext::DEFAULT).AdoptTracer(nullptr),
               "Check failed: tracer != nullptr");
  EXPECT_DEATH(
      {
        RecordingTracer* t = new RecordingTracer(&log);
        t->Ref();
        TraceContext(TraceContext::DEFAULT).AdoptTracer(t);
      },
      "Check failed: 0 == tracer->ref_count_ (0 vs. 1)");
}

TEST_CASE("copies share the tracer by reference count") {
  RecordingTracer::Log log;
  TraceContext a(1, 0, 0, 0);
  RecordingTracer* tracer = new RecordingTracer(&log);
  Start(tracer);
  a.AdoptTracer(tracer);
  {
    TraceContext copy(&a);
    EXPECT_EQ(tracer->ref_count(), 2);
    TraceContext b(2, 0, 0, 0);
    b.ReplaceTracer(tracer);
    EXPECT_EQ(tracer->ref_count(), 3);
    // Between two contexts with the same tracer the count stays.
    a.CopyTo(&b);
    EXPECT_EQ(tracer->ref_count(), 3);
    EXPECT_EQ(b.rpc_id(), 1u);
  }
  EXPECT_EQ(tracer->ref_count(), 1);
  // Copying another tracer in releases the one held.
  RecordingTracer::Log other_log;
  TraceContext c(9, 0, 0, 0);
  RecordingTracer* other = new RecordingTracer(&other_log);
  Start(other);
  c.AdoptTracer(other);
  a.CopyTo(&c);
  EXPECT_EQ(other_log.deleted, 1);
  EXPECT_EQ(other_log.notified, 1);
  EXPECT_EQ(tracer->ref_count(), 2);
}

TEST_CASE("Reset drops everything, the tracer included") {
  RecordingTracer::Log log;
  TraceContext ctx(1, 2, 3, 0x801);
  ctx.set_thread_status("x");
  ctx.set_ravlin_handle(RavlinHandle(4));
  ctx.AdoptTracer(new RecordingTracer(&log));
  Start(ctx.tracer());
  ctx.Reset();
  EXPECT_EQ(ctx.rpc_id() + ctx.parent_rpc_id() + ctx.global_id() + ctx.mask(), 0u);
  EXPECT_EQ(ctx.thread_status(), nullptr);
  EXPECT(ctx.ravlin_handle().empty());
  EXPECT_FALSE(ctx.has_tracer());
  EXPECT_EQ(log.deleted, 1);
}

TEST_CASE("a swap and a restore on the current context bring its fields back") {
  testing::ChildResult r = testing::RunInChild([] {
    RecordingTracer::Log log;
    TraceContext* current = TraceContext::Current();
    current->set_rpc_id(11);
    current->set_global_id(12);
    RecordingTracer* original = new RecordingTracer(&log);
    Start(original);
    current->AdoptTracer(original);
    TraceContext local(21, 22, 23, 0x800);
    RecordingTracer* swapped_in = new RecordingTracer(&log);
    Start(swapped_in);
    local.AdoptTracer(swapped_in);
    current->Swap(&local);
    printf("%d %d ", current->rpc_id() == 21, current->tracer() == swapped_in);
    current->RestoreFrom(&local);
    printf("%d %d %d %d ", current->rpc_id() == 11, current->global_id() == 12,
           current->tracer() == original, local.tracer() == swapped_in);
    printf("%d %d", original->ref_count(), swapped_in->ref_count());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "1 1 1 1 1 1 1 1");
}

TEST_CASE("the debug string shows ids in 16 and the mask in 8 hex digits") {
  TraceContext ctx(1, 2, 3, 0x800);
  const std::string text = ctx.DebugString();
  EXPECT_EQ(text,
            "[rpc_id: 0x0000000000000001, parent_rpc_id: 0x0000000000000002, "
            "global_id: 0x0000000000000003, mask: 0x00000800]");
  EXPECT_EQ(text.size(), 112u);
  char small[20];
  EXPECT_EQ(ctx.SignalSafeDebugString(small, sizeof small), 112);
  EXPECT_EQ(std::string(small), text.substr(0, 19));
}

TEST_CASE("TRACELITERAL prints into the current span only when there is one") {
  testing::ChildResult r = testing::RunInChild([] {
    // Whether or not the thread has a context yet, nothing is printed.
    TRACELITERAL("maybe no context");
    TraceContext::Current();
    TRACELITERAL("no tracer");
    printf("%d ", TraceContext::Current()->has_tracer());
    RecordingTracer::Log log;
    TraceContext::Current()->AdoptTracer(new RecordingTracer(&log));
    TRACELITERAL("traced");
    printf("%zu %s", log.calls.size(), log.calls.empty() ? "" : log.calls[0].c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "0 1 literal 0 traced");
}

// Prints the crash reason's tracer text when a FATAL line is delivered.
class CrashReasonSink : public LogSink {
 public:
  void Send(const LogSink::Entry& entry) override {
    if (entry.severity != base_logging::FATAL) return;
    const base::CrashReason* reason = base::GetCrashReason();
    printf("[%s]", reason != nullptr ? reason->trace_text : "none");
    fflush(stdout);
  }
};

TEST_CASE("the crash reason of a FATAL line carries the current tracer's description") {
  testing::ChildResult r = testing::RunInChild([] {
    static CrashReasonSink sink;
    AddLogSink(&sink);
    RecordingTracer::Log log;
    TraceContext::Current()->AdoptTracer(new RecordingTracer(&log));
    LOG(FATAL) << "traced death";
  });
  EXPECT(r.died());
  EXPECT_EQ(r.out.substr(0, r.out.find(']') + 1), "[recording tracer]");
}

}  // namespace
