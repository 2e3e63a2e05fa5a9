#include "base/context.h"

#include <memory>
#include <thread>

#include "base/time/time.h"
#include "base/tracecontext.h"
#include "testing/test.h"

namespace security {
namespace context {
class SecurityContext;
}  // namespace context
}  // namespace security

namespace {

// A security context of the test: counts its live instances.
class FakeSecurity : public base::Context::InternalSecurityBase {
 public:
  FakeSecurity() { ++live; }
  ~FakeSecurity() override { --live; }
  security::context::SecurityContext* AsSecurityContext() override {
    return reinterpret_cast<security::context::SecurityContext*>(this);
  }
  static int live;
};
int FakeSecurity::live = 0;

security::context::SecurityContext* AsContext(FakeSecurity* s) {
  return s->AsSecurityContext();
}

// Runs f on a new thread and waits for it.
template <typename F>
void OnNewThread(F f) {
  std::thread t(f);
  t.join();
}

TEST_CASE("a new thread's context is empty and created once") {
  OnNewThread([] {
    EXPECT(base::internal::MutableCurrentContext::CurrentTraceNoAlloc() ==
           nullptr);
    EXPECT(TraceContext::CurrentNoAlloc() == nullptr);
    base::Context* context = base::CurrentContext();
    EXPECT(context->security() == nullptr);
    EXPECT((context->deadline() == base::InfiniteFuture()));
    EXPECT_EQ(context->trace()->rpc_id(), 0u);
    EXPECT(context->trace()->ravlin_handle().empty());
    EXPECT_EQ(base::CurrentContext(), context);
    EXPECT_EQ(TraceContext::CurrentNoAlloc(), context->trace());
    EXPECT_EQ(TraceContext::Current(), context->trace());
  });
}

TEST_CASE("WithDeadline keeps the earlier of two deadlines") {
  OnNewThread([] {
    const base::Time early = base::FromUnixSeconds(1000);
    const base::Time late = base::FromUnixSeconds(2000);
    {
      base::WithDeadline outer(late);
      EXPECT((base::CurrentContext()->deadline() == late));
      {
        base::WithDeadline inner(base::FromUnixSeconds(3000));
        EXPECT((base::CurrentContext()->deadline() == late));
      }
      {
        base::WithDeadline inner(early);
        EXPECT((base::CurrentContext()->deadline() == early));
      }
      EXPECT((base::CurrentContext()->deadline() == late));
    }
    EXPECT((base::CurrentContext()->deadline() == base::InfiniteFuture()));
  });
}

TEST_CASE("a swap then a restore leaves the thread's context as it was") {
  OnNewThread([] {
    base::RefcountedSecurity* mine =
        base::SecurityAccess::RefSecurity(new FakeSecurity);
    base::SecurityAccess::SwapCurrentSecurity(&mine);
    EXPECT(mine == nullptr);
    base::CurrentContext()->trace()->set_rpc_id(7);
    security::context::SecurityContext* my_security =
        base::CurrentContext()->security();

    // A callback's captured context: another request.
    base::Context captured(base::Context::DEFAULT);
    FakeSecurity* theirs = new FakeSecurity;
    base::RefcountedSecurity* holder =
        base::SecurityAccess::RefSecurity(theirs);
    captured.SwapSecurity(&holder);
    captured.trace()->set_rpc_id(99);

    base::SwapCurrentContext(&captured);
    EXPECT_EQ(base::CurrentContext()->trace()->rpc_id(), 99u);
    EXPECT_EQ(base::CurrentContext()->security(), AsContext(theirs));
    base::RestoreCurrentContext(&captured);

    EXPECT_EQ(base::CurrentContext()->trace()->rpc_id(), 7u);
    EXPECT_EQ(base::CurrentContext()->security(), my_security);
    EXPECT_EQ(captured.security(), AsContext(theirs));
    EXPECT_EQ(FakeSecurity::live, 2);
  });
  // The thread's context and the captured one went with their owners.
  EXPECT_EQ(FakeSecurity::live, 0);
}

TEST_CASE("a THREAD context copies the current trace, security and deadline") {
  OnNewThread([] {
    base::RefcountedSecurity* holder =
        base::SecurityAccess::RefSecurity(new FakeSecurity);
    base::SecurityAccess::SwapCurrentSecurity(&holder);
    base::CurrentContext()->trace()->set_global_id(5);
    base::WithDeadline deadline(base::FromUnixSeconds(10));
    base::Context copy(base::Context::THREAD);
    EXPECT_EQ(copy.trace()->global_id(), 5u);
    EXPECT_EQ(copy.security(), base::CurrentContext()->security());
    EXPECT((copy.deadline() == base::FromUnixSeconds(10)));
    EXPECT_EQ(FakeSecurity::live, 1);
  });
  EXPECT_EQ(FakeSecurity::live, 0);
}

TEST_CASE("the last context holding a security context deletes it") {
  base::Context first(base::Context::DEFAULT);
  base::RefcountedSecurity* holder =
      base::SecurityAccess::RefSecurity(new FakeSecurity);
  first.SwapSecurity(&holder);
  {
    base::Context copy(first);
    EXPECT_EQ(copy.security(), first.security());
    base::Context assigned(base::Context::DEFAULT);
    assigned = copy;
    assigned = assigned;
    EXPECT_EQ(assigned.security(), first.security());
  }
  EXPECT_EQ(FakeSecurity::live, 1);
  EXPECT(first.security() != nullptr);
  base::RefcountedSecurity* none = nullptr;
  first.SwapSecurity(&none);
  base::SecurityAccess::UnrefSecurity(none);
  EXPECT_EQ(FakeSecurity::live, 0);
}

TEST_CASE("a builder's adopted security goes to the first Build only") {
  base::Context base_context(base::Context::DEFAULT);
  base::ContextBuilder builder(base_context);
  FakeSecurity* adopted = new FakeSecurity;
  builder.adopt_security_context(adopted);
  std::unique_ptr<base::Context> first(builder.Build());
  std::unique_ptr<base::Context> second(builder.Build());
  EXPECT_EQ(first->security(), AsContext(adopted));
  EXPECT(second->security() == nullptr);
  EXPECT(base::SecurityAccess::GetSecurity(*second) != nullptr);
  first.reset();
  EXPECT_EQ(FakeSecurity::live, 0);
}

TEST_CASE("a builder copies what it was not told to change") {
  base::Context base_context(base::Context::DEFAULT);
  base::RefcountedSecurity* holder =
      base::SecurityAccess::RefSecurity(new FakeSecurity);
  base_context.SwapSecurity(&holder);
  base_context.trace()->set_rpc_id(3);
  TraceContext other_trace(11, 12, 13, 0x800);
  {
    const base::Context built = base::ContextBuilder(base_context)
                                    .set_trace_context(other_trace)
                                    .set_deadline(base::FromUnixSeconds(5))
                                    .BuildValue();
    EXPECT_EQ(built.trace()->rpc_id(), 11u);
    EXPECT_EQ(built.trace()->mask(), 0x800u);
    EXPECT_EQ(built.security(), base_context.security());
    EXPECT((built.deadline() == base::FromUnixSeconds(5)));
    const base::Context plain = base::ContextBuilder(base_context).BuildValue();
    EXPECT_EQ(plain.trace()->rpc_id(), 3u);
    EXPECT((plain.deadline() == base::InfiniteFuture()));
  }
  // An adopted security context that Build never used is freed.
  {
    base::ContextBuilder(base_context).adopt_security_context(new FakeSecurity);
  }
  EXPECT_EQ(FakeSecurity::live, 1);
}

TEST_CASE("the background context is one empty context") {
  const base::Context* background = base::BackgroundContext();
  EXPECT_EQ(background, base::BackgroundContext());
  EXPECT(background->security() == nullptr);
  EXPECT((background->deadline() == base::InfiniteFuture()));
  EXPECT_EQ(background->trace()->global_id(), 0u);
}

TEST_CASE("trace contexts copy, swap and restore their fields") {
  TraceContext a(1, 2, 3, 0x1);
  a.set_thread_status("busy");
  a.set_ravlin_handle(RavlinHandle(42));
  TraceContext b(&a);
  EXPECT_EQ(b.parent_rpc_id(), 2u);
  EXPECT_EQ(std::string(b.thread_status()), "busy");
  EXPECT(b.is_traced());
  TraceContext c(TraceContext::DEFAULT);
  c.Swap(&b);
  EXPECT_EQ(c.ravlin_handle().value(), 42u);
  EXPECT_EQ(b.rpc_id(), 0u);
  b.RestoreFrom(&c);
  EXPECT_EQ(b.global_id(), 3u);
  b.Reset();
  EXPECT_EQ(b.rpc_id(), 0u);
  EXPECT_EQ(b.mask(), 0u);
  EXPECT(b.thread_status() == nullptr);
  EXPECT(b.ravlin_handle().empty());
  a.CopyTo(&b);
  EXPECT_EQ(b.rpc_id(), 1u);
}

TEST_CASE("ScopedRavlinHandle scopes nest") {
  OnNewThread([] {
    CurrentTraceContext().set_ravlin_handle(RavlinHandle(1));
    {
      ScopedRavlinHandle outer(RavlinHandle(2));
      {
        ScopedRavlinHandle inner(RavlinHandle(3));
        EXPECT_EQ(TraceContext::Current()->ravlin_handle().value(), 3u);
      }
      EXPECT_EQ(TraceContext::Current()->ravlin_handle().value(), 2u);
    }
    EXPECT_EQ(TraceContext::Current()->ravlin_handle().value(), 1u);
  });
}

}  // namespace
