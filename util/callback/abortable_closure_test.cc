#include "util/callback/abortable_closure.h"

#include <pthread.h>

#include <memory>
#include <string>
#include <vector>

#include "base/callback_factories.h"
#include "base/notification.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/callback/loop_thread_for_test.h"
#include "util/functional/to_callback.h"

namespace {

using util::functional::ToCallback;

// Records events in order.
struct Log {
  void Add(std::string event) { events.push_back(std::move(event)); }
  Closure* Event(const char* event) {
    return NewCallback(this, &Log::Add, std::string(event));
  }
  std::vector<std::string> events;
};

TEST_CASE("Without a select server, Run runs the work and the last release runs dependents") {
  Log log;
  AbortableClosure* ac = new AbortableClosure(log.Event("work"));
  EXPECT(ac->IsPending());
  EXPECT_FALSE(ac->IsRepeatable());
  ac->RunWhenDone(log.Event("done"));
  ac->RunWhenDoneIfAborted(log.Event("aborted"));  // deleted unrun
  ac->Run();  // the runner's reference was the only one
  EXPECT(log.events == std::vector<std::string>{"work", "done"});
}

TEST_CASE("After an abort the work never runs and every dependent runs in order") {
  Log log;
  auto owned = std::make_shared<int>(1);
  struct Work {
    static void Run(std::shared_ptr<int>, Log* log) { log->Add("work"); }
  };
  AbortableClosure* ac = new AbortableClosure(NewCallback(&Work::Run, owned, &log));
  ac->RunWhenDoneIfAborted(log.Event("d1 if aborted"));
  ac->RunWhenDone(log.Event("d2"));
  ac->RunWhenDoneIfAborted(log.Event("d3 if aborted"));
  {
    AbortableCallbackHandle handle(ac);
    EXPECT(handle.TryAbort());
    EXPECT_EQ(owned.use_count(), 1);  // the work was deleted at the abort
    EXPECT_FALSE(handle.TryAbort());
    ac->Run();  // the holder still runs it: that only releases its reference
    EXPECT(log.events.empty());  // the handle still holds one
  }
  EXPECT(log.events ==
         std::vector<std::string>{"d1 if aborted", "d2", "d3 if aborted"});
}

TEST_CASE("Dependents run when the last reference goes, not when the work ran") {
  Log log;
  AbortableClosure* ac = new AbortableClosure(log.Event("work"));
  ac->RunWhenDone(log.Event("done"));
  {
    AbortableCallbackHandle handle(ac);
    ac->Run();
    EXPECT(log.events == std::vector<std::string>{"work"});
    EXPECT_FALSE(handle.TryAbort());  // already ran
  }
  EXPECT(log.events == std::vector<std::string>{"work", "done"});
}

TEST_CASE("An aborted closure's dependents run at the handle's release") {
  Log log;
  AbortableClosure* ac = new AbortableClosure(log.Event("work"));
  ac->RunWhenDoneIfAborted(log.Event("if aborted"));
  ac->RunWhenDone(log.Event("done"));
  {
    AbortableCallbackHandle handle(ac);
    ac->Abort();
    ac->Run();
    EXPECT(log.events.empty());
  }
  EXPECT(log.events == std::vector<std::string>{"if aborted", "done"});
}

TEST_CASE("Delete throws the work and every dependent away") {
  Log log;
  AbortableClosure* ac = new AbortableClosure(log.Event("work"));
  ac->RunWhenDone(log.Event("done"));
  ac->RunWhenDoneIfAborted(log.Event("if aborted"));
  ac->Delete();
  EXPECT(log.events.empty());
}

struct Tracked {
  explicit Tracked(std::vector<std::string>* log) : log(log) {}
  ~Tracked() { log->push_back("deleted"); }
  std::vector<std::string>* log;
};

TEST_CASE("DeleteWhenDone and DeleteWhenDoneIfAborted free objects as the work ends") {
  struct Case {
    const char* name;
    bool abort;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"ran", false, {"work", "deleted"}},
      {"aborted", true, {"deleted", "deleted"}},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    Log log;
    Tracked* always = new Tracked(&log.events);
    Tracked* if_aborted = new Tracked(&log.events);
    AbortableClosure* ac = new AbortableClosure(log.Event("work"));
    ac->DeleteWhenDone(always);
    ac->DeleteWhenDoneIfAborted(if_aborted);
    if (c.abort) ac->Abort();
    ac->Run();
    EXPECT(log.events == c.expected);
    if (!c.abort) delete if_aborted;  // left to whoever the work gave it to
  }
}

void SelfWork(std::vector<AbortableClosure*>* seen, AbortableClosure* self) {
  seen->push_back(self);
}

TEST_CASE("The self-referential form passes the abortable closure to its callback") {
  std::vector<AbortableClosure*> seen;
  AbortableClosure* ac = new AbortableClosure(NewCallback(&SelfWork, &seen));
  AbortableClosure* const expected = ac;
  ac->Run();
  EXPECT(seen == std::vector<AbortableClosure*>{expected});
  // Aborted: the callback is deleted unrun (ASan would see a leak).
  AbortableClosure* aborted = new AbortableClosure(NewCallback(&SelfWork, &seen));
  aborted->Abort();
  aborted->Run();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_CASE("Bound to a select server, the work runs on its loop thread in queue order") {
  LoopThread loop;
  std::vector<std::string> order;
  pthread_t work_thread{};
  pthread_t loop_thread{};
  loop.RunAndWait([&] { loop_thread = pthread_self(); });
  Notification finished;
  struct Step {
    static void Run(std::vector<std::string>* order, const char* name) {
      order->push_back(name);
    }
  };
  AbortableClosure* ac = new AbortableClosure(util::functional::ToCallback([&] {
    order.push_back("work");
    work_thread = pthread_self();
  }));
  ac->SetSelectServer(loop.ss());
  ac->RunWhenDone(ToCallback([&finished] { finished.Notify(); }));
  loop.ss()->Add(NewCallback(&Step::Run, &order, "before"));
  ac->Run();  // from this thread: queued behind "before"
  loop.ss()->Add(NewCallback(&Step::Run, &order, "after"));
  finished.WaitForNotification();
  loop.RunAndWait([] {});
  EXPECT(order == std::vector<std::string>{"before", "work", "after"});
  EXPECT(pthread_equal(work_thread, loop_thread));
}

TEST_CASE("Abortable closure misuse is fatal") {
  Log log;
  struct Case {
    const char* text;
    std::function<void()> misuse;
  };
  const Case cases[] = {
      {"Check failed: wrapped_closure_ ",
       [] { new AbortableClosure(static_cast<Closure*>(nullptr)); }},
      {"Check failed: !wrapped_closure_->IsRepeatable() ",
       [&log] {
         new AbortableClosure(NewPermanentCallback(&log, &Log::Add, std::string("x")));
       }},
      {"Check failed: self_referential_wrapped_closure ",
       [] { new AbortableClosure(static_cast<Callback1<AbortableClosure*>*>(nullptr)); }},
      {"Check failed: !self_referential_wrapped_closure->IsRepeatable() ",
       [] {
         std::vector<AbortableClosure*> seen;
         new AbortableClosure(NewPermanentCallback(&SelfWork, &seen));
       }},
      {"AbortableClosure is not a repeatable callback!",
       [&log] { (new AbortableClosure(log.Event("w")))->CheckIsRepeatable(); }},
      {"Check failed: IsPending() ",  // abort after the run
       [&log] {
         AbortableClosure* ac = new AbortableClosure(log.Event("w"));
         AbortableCallbackHandle handle(ac);
         ac->Run();
         ac->Abort();
       }},
      {"Check failed: IsPending() ",  // a dependent added by the work itself
       [&log] {
         AbortableClosure* ac = nullptr;
         ac = new AbortableClosure(ToCallback([&ac, &log] { ac->RunWhenDone(log.Event("d")); }));
         ac->Run();
       }},
      {"Check failed: refcount_ == 1 (2 vs. 1)",
       [&log] {
         AbortableClosure* ac = new AbortableClosure(log.Event("w"));
         AbortableCallbackHandle handle(ac);
         ac->Delete();
       }},
      {"Check failed: ss != NULL ",
       [&log] { (new AbortableClosure(log.Event("w")))->SetSelectServer(nullptr); }},
      {"Check failed: ss_ == NULL ",
       [&log] {
         SelectServer ss;
         AbortableClosure* ac = new AbortableClosure(log.Event("w"));
         ac->SetSelectServer(&ss);
         ac->SetSelectServer(&ss);
       }},
      {"Check failed: abortable_callback_->ss() == NULL || "
       "abortable_callback_->ss()->InSelectThread() ",
       [&log] {
         LoopThread loop;
         AbortableClosure* ac = new AbortableClosure(log.Event("w"));
         ac->SetSelectServer(loop.ss());
         AbortableCallbackHandle handle(ac);  // not on the loop thread
       }},
      {"Check failed: !IsPending() ",  // the last reference of pending work
       [&log] {
         AbortableClosure* ac = new AbortableClosure(log.Event("w"));
         ac->Unref();
       }},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.text));
    EXPECT_DEATH(c.misuse(), c.text);
  }
}

}  // namespace
