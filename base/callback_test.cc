#include "base/callback.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/context.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Callbacks as the bound-callback templates make them, for exercising the
// interfaces: a one-shot closure follows the run protocol (switch to the
// captured context, call, switch back, delete); a permanent one just calls.
class OneShotClosure : public Closure {
 public:
  explicit OneShotClosure(std::function<void()> body, bool* deleted = nullptr)
      : Closure(base::Context::THREAD), body_(std::move(body)), deleted_(deleted) {}
  ~OneShotClosure() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  void CheckIsRepeatable() const override {
    CallbackUtils_::FailIsRepeatable("Closure");
  }
  void Run() override {
    base::SwapCurrentContext(context_ptr());
    body_();
    base::RestoreCurrentContext(context_ptr());
    body_ = nullptr;
    delete this;
  }

 private:
  std::function<void()> body_;
  bool* const deleted_;
};

class PermanentClosure : public Closure {
 public:
  explicit PermanentClosure(std::function<void()> body) : body_(std::move(body)) {}
  bool IsRepeatable() const override { return true; }
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

using Cb2 = Callback2<int, const std::string&>;

class OneShotCallback2 : public Cb2 {
 public:
  OneShotCallback2() : Callback2(base::Context::THREAD) {}
  void CheckIsRepeatable() const override {
    CallbackUtils_::FailIsRepeatable("Callback2<A1,A2>");
  }
  void Run(int, const std::string&) override { delete this; }
};

class PermanentResult : public ResultCallback1<int, int> {
 public:
  bool IsRepeatable() const override { return true; }
  int Run(int x) override { return x * 2; }
};

// A closure that does not override IsRepeatable.
class PlainClosure : public Closure {
 public:
  void Run() override {}
};

base::Time CurrentDeadline() { return base::CurrentContext()->deadline(); }

const base::Time kCreatorDeadline = base::FromUnixSeconds(2000000000);

TEST_CASE("A one-shot closure runs under its creator's deadline, then the runner's") {
  Closure* closure = nullptr;
  base::Time during;
  bool deleted = false;
  {
    base::WithDeadline scope(kCreatorDeadline);
    closure = new OneShotClosure([&during] { during = CurrentDeadline(); },
                                 &deleted);
  }
  bool restored = false;
  std::thread runner([closure, &restored] {
    const base::Time before = CurrentDeadline();
    closure->Run();
    restored = CurrentDeadline() == before;
  });
  runner.join();
  EXPECT(during == kCreatorDeadline);
  EXPECT(restored);
  EXPECT(deleted);
  EXPECT(CurrentDeadline() == base::InfiniteFuture());
}

TEST_CASE("A permanent closure runs under the runner's context") {
  PermanentClosure* closure = nullptr;
  base::Time during;
  {
    base::WithDeadline scope(kCreatorDeadline);
    closure = new PermanentClosure([&during] { during = CurrentDeadline(); });
  }
  EXPECT(closure->context_ptr()->deadline() == base::InfiniteFuture());
  EXPECT_EQ(closure->trace_context_ptr()->rpc_id(), 0u);
  const base::Time runner_deadline = base::FromUnixSeconds(1900000000);
  {
    base::WithDeadline scope(runner_deadline);
    closure->Run();
    EXPECT(during == runner_deadline);
    closure->Run();  // any number of times
    EXPECT(during == runner_deadline);
  }
  closure->CheckIsRepeatable();  // returns
  EXPECT(closure->IsRepeatable());
  delete closure;  // its owner deletes it
}

TEST_CASE("A one-shot closure captures the creator's trace and no security") {
  TraceContext* trace = TraceContext::Current();
  const uint64 saved_id = trace->rpc_id();
  trace->set_rpc_id(77);
  uint64 seen_id = 0;
  bool seen_security = true;
  Closure* closure = new OneShotClosure([&] {
    seen_id = TraceContext::Current()->rpc_id();
    seen_security = base::CurrentContext()->security() != nullptr;
  });
  trace->set_rpc_id(saved_id);
  EXPECT_EQ(closure->trace_context_ptr()->rpc_id(), 77u);
  bool restored = false;
  std::thread runner([closure, &restored] {
    TraceContext::Current()->set_rpc_id(5);
    closure->Run();
    restored = TraceContext::Current()->rpc_id() == 5;
  });
  runner.join();
  EXPECT(restored);
  EXPECT_EQ(seen_id, 77u);
  EXPECT_FALSE(seen_security);
}

TEST_CASE("Context changes made before a one-shot closure runs are in force") {
  base::Time during;
  uint64 seen_id = 0;
  Closure* closure = new OneShotClosure([&] {
    during = CurrentDeadline();
    seen_id = TraceContext::Current()->rpc_id();
  });
  const base::Time adjusted = base::FromUnixSeconds(1234567890);
  *closure->context_ptr() =
      base::ContextBuilder(*closure->context_ptr()).set_deadline(adjusted).BuildValue();
  closure->trace_context_ptr()->set_rpc_id(4242);
  closure->Run();
  EXPECT(during == adjusted);
  EXPECT_EQ(seen_id, 4242u);
  EXPECT(CurrentDeadline() == base::InfiniteFuture());
  EXPECT_NE(TraceContext::Current()->rpc_id(), 4242u);
}

TEST_CASE("What the target does to the current context is undone after Run") {
  const uint64 runner_id = TraceContext::Current()->rpc_id();
  Closure* closure = new OneShotClosure([] {
    *base::CurrentContext() = base::ContextBuilder(*base::CurrentContext())
                                  .set_deadline(base::FromUnixSeconds(42))
                                  .BuildValue();
    TraceContext::Current()->set_rpc_id(999);
  });
  closure->Run();
  EXPECT(CurrentDeadline() == base::InfiniteFuture());
  EXPECT_EQ(TraceContext::Current()->rpc_id(), runner_id);
}

TEST_CASE("Deleting an unrun one-shot closure never calls its target") {
  bool called = false;
  bool deleted = false;
  Closure* closure = new OneShotClosure([&called] { called = true; }, &deleted);
  EXPECT_FALSE(closure->IsRepeatable());
  delete closure;  // a holder that drops it
  EXPECT(deleted);
  EXPECT_FALSE(called);
}

TEST_CASE("Interfaces default to one-shot with an empty context") {
  PlainClosure plain;
  EXPECT_FALSE(plain.IsRepeatable());
  plain.CheckIsRepeatable();  // the interface's own check does nothing
  EXPECT(plain.context_ptr()->deadline() == base::InfiniteFuture());
  EXPECT(plain.trace_context_ptr() == plain.context_ptr()->trace());
  PermanentResult doubler;
  ResultCallback1<int, int>* cb = &doubler;
  EXPECT_EQ(cb->Run(21), 42);
  EXPECT(cb->IsRepeatable());
}

TEST_CASE("CheckIsRepeatable of a one-shot callback ends the process") {
  EXPECT_DEATH(
      {
        Cb2* cb = new OneShotCallback2;
        cb->CheckIsRepeatable();
      },
      "A Callback2<A1,A2> made with NewCallback() is not a repeatable callback!");
  EXPECT_DEATH(
      {
        Closure* c = new OneShotClosure([] {});
        c->CheckIsRepeatable();
      },
      "A Closure made with NewCallback() is not a repeatable callback!");
  EXPECT_DEATH(CallbackUtils_::FailIsRepeatable("Callback5<A1,A2,A3,A4,A5>"),
               "callback.cc");
  // A one-shot callback that is run instead is consumed normally.
  Cb2* cb = new OneShotCallback2;
  cb->Run(1, "x");
}

}  // namespace
