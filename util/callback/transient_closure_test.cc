#include "util/callback/transient_closure.h"

#include <pthread.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/mutex.h"
#include "base/notification.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/callback/loop_thread_for_test.h"
#include "util/functional/to_callback.h"

namespace {

using util::functional::ToCallback;

// Events in order, from any thread.
class Log {
 public:
  void Add(std::string event) {
    MutexLock lock(&mu_);
    events_.push_back(std::move(event));
  }
  Closure* Event(const char* event) {
    return NewCallback(this, &Log::Add, std::string(event));
  }
  std::vector<std::string> events() {
    MutexLock lock(&mu_);
    return events_;
  }

 private:
  Mutex mu_;
  std::vector<std::string> events_;
};

// Holds the loop thread in a closure until released, so that work queued
// meanwhile waits behind it.
class LoopBlocker {
 public:
  explicit LoopBlocker(SelectServer* ss) {
    ss->Add(ToCallback([this] {
      entered_.Notify();
      release_.WaitForNotification();
    }));
    entered_.WaitForNotification();
  }
  void Release() { release_.Notify(); }

 private:
  Notification entered_, release_;
};

TEST_CASE("Run on the loop thread runs the work at once") {
  LoopThread loop;
  Log log;
  loop.RunAndWait([&] {
    TransientClosure* tc = TransientCallbackFactory::New(log.Event("work"), loop.ss());
    EXPECT_FALSE(tc->IsRepeatable());
    EXPECT(tc->ss() == loop.ss());
    tc->Run();
    log.Add("after Run");
  });
  EXPECT(log.events() == std::vector<std::string>{"work", "after Run"});
}

TEST_CASE("Run from another thread runs the work on the loop thread, in queue order") {
  LoopThread loop;
  Log log;
  pthread_t loop_thread{};
  loop.RunAndWait([&] { loop_thread = pthread_self(); });
  pthread_t work_thread{};
  LoopBlocker blocker(loop.ss());
  TransientClosure* first = TransientCallbackFactory::New(
      ToCallback([&] {
        log.Add("first");
        work_thread = pthread_self();
      }),
      loop.ss());
  TransientClosure* second = TransientCallbackFactory::New(log.Event("second"), loop.ss());
  std::thread([first] { first->Run(); }).join();
  loop.ss()->Add(log.Event("plain"));
  second->Run();
  EXPECT(log.events().empty());
  blocker.Release();
  loop.RunAndWait([] {});
  EXPECT(log.events() == std::vector<std::string>{"first", "plain", "second"});
  EXPECT(pthread_equal(work_thread, loop_thread));
}

TEST_CASE("Aborted before the loop turns: nothing runs and the abort dependents do") {
  LoopThread loop;
  Log log;
  LoopBlocker blocker(loop.ss());
  TransientClosure* tc = TransientCallbackFactory::New(log.Event("work"), loop.ss());
  tc->RunWhenDoneIfAborted(log.Event("if aborted"));
  tc->RunWhenDone(log.Event("done"));
  tc->Run();  // queued behind the blocker
  std::thread([tc] { tc->Abort(); }).join();
  blocker.Release();
  loop.RunAndWait([] {});
  EXPECT(log.events() == std::vector<std::string>{"if aborted", "done"});
}

TEST_CASE("RunInSelectLoop on the loop thread defers the run to a later turn") {
  LoopThread loop;
  Log log;
  loop.RunAndWait([&] {
    TransientClosure* tc = TransientCallbackFactory::New(log.Event("work"), loop.ss());
    tc->RunInSelectLoop();
    log.Add("queued");
  });
  loop.RunAndWait([] {});
  EXPECT(log.events() == std::vector<std::string>{"queued", "work"});
}

TEST_CASE("A self-referential transient closure receives itself") {
  LoopThread loop;
  std::vector<AbortableClosure*> seen;
  struct Work {
    static void Run(std::vector<AbortableClosure*>* seen, AbortableClosure* self) {
      seen->push_back(self);
    }
  };
  AbortableClosure* expected = nullptr;
  loop.RunAndWait([&] {
    TransientClosure* tc = new TransientClosure(NewCallback(&Work::Run, &seen), loop.ss());
    expected = tc;
    tc->Run();
  });
  EXPECT(seen == std::vector<AbortableClosure*>{expected});
}

TEST_CASE("Destroying the select server releases its queued transient closures") {
  Log log;
  {
    LoopThread loop([&log](SelectServer* ss) {
      // After the loop: queued now, never run by the loop.
      TransientClosure* tc = TransientCallbackFactory::New(log.Event("work"), ss);
      tc->RunWhenDone(log.Event("done"));
      tc->RunWhenDoneIfAborted(log.Event("if aborted"));
      tc->RunInSelectLoop();
      tc->Abort();
    });
  }
  EXPECT(log.events() == std::vector<std::string>{"done", "if aborted"});
}

TEST_CASE("Transient closure misuse is fatal") {
  Log log;
  struct Case {
    const char* text;
    std::function<void()> misuse;
  };
  const Case cases[] = {
      {"Check failed: ss != NULL ",
       [&log] { TransientCallbackFactory::New(log.Event("w"), nullptr); }},
      {"Check failed: IsPending() ",  // abort after the run
       [&log] {
         SelectServer ss;
         TransientClosure* tc = TransientCallbackFactory::New(log.Event("w"), &ss);
         AbortableCallbackHandle handle(tc);
         tc->Run();
         tc->Abort();
       }},
      {"Check failed: !active_.empty() && (active_.front() == transient_closure) ",
       [&log] {
         // The loop would run them in order; running the younger one
         // first breaks the record.
         SelectServer ss;
         TransientClosure* older = TransientCallbackFactory::New(log.Event("1"), &ss);
         TransientClosure* younger = TransientCallbackFactory::New(log.Event("2"), &ss);
         older->RunInSelectLoop();
         younger->RunInSelectLoop();
         younger->Run();  // on the loop thread: runs at once
       }},
      {"Check failed: !IsPending() ",  // still pending when its server goes
       [&log] {
         SelectServer ss;
         TransientCallbackFactory::New(log.Event("w"), &ss)->RunInSelectLoop();
       }},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.text));
    EXPECT_DEATH(c.misuse(), c.text);
  }
}

}  // namespace
