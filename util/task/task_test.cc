#include "util/task/task.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"
#include "thread/inline_executor.h"
#include "util/functional/to_callback.h"
#include "util/refcount/reference_counted.h"
#include "util/task/canonical_errors.h"
#include "util/task/task_test_util.h"

namespace util {

class TaskTestPeer {
 public:
  static std::string DebugString(Task* task) {
    SpinLockHolder l(&task->lock_);
    return task->DebugStringLocked();
  }
};

namespace {

// Records the order of events; thread-safe enough for the executors here.
struct Events {
  std::mutex mu;
  std::vector<std::string> list;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> l(mu);
    list.push_back(e);
  }
  std::string Joined() {
    std::lock_guard<std::mutex> l(mu);
    std::string s;
    for (const std::string& e : list) s += (s.empty() ? "" : " ") + e;
    return s;
  }
};

// A task whose done callback records "done" and deletes it.
Task* NewTask(Events* events, thread::Executor* executor) {
  return new Task(
      [events](Task* t) {
        events->Add("done:" + t->status().ToString());
        delete t;
      },
      executor);
}

TEST_CASE("a task returned with nothing pending is DONE inside Return") {
  Events events;
  QueueExecutor executor;
  Task* task = NewTask(&events, &executor);
  EXPECT(task->IsActive());
  EXPECT(task->Return(CancelledError("stop")));
  EXPECT(task->IsDone());
  EXPECT_EQ(events.Joined(), "");  // handed to the executor
  EXPECT_EQ(executor.RunAll(), 1);
  EXPECT_EQ(events.Joined(), "done:generic::cancelled: stop");

  Events inline_events;
  Task* inline_task = NewTask(&inline_events, &executor);
  inline_task->set_inline_done_callback(true);
  inline_task->Return();
  EXPECT_EQ(inline_events.Joined(), "done:OK");  // before Return returned
  EXPECT_EQ(executor.RunAll(), 0);
}

TEST_CASE("a task without an executor runs its callbacks on the default one") {
  std::atomic<bool> done(false);
  std::atomic<bool> on_default(false);
  Task* task = new Task(util::functional::ToCallback([&](Task* t) {
    on_default = thread::Executor::CurrentExecutor() == thread::Executor::DefaultExecutor();
    delete t;
    done = true;
  }));
  EXPECT_EQ(task->executor(), thread::Executor::DefaultExecutor());
  task->Return();
  while (!done) std::this_thread::yield();
  EXPECT(on_default.load());
}

TEST_CASE("a second Return is refused and keeps the first status") {
  QueueExecutor executor;
  Task task([](Task*) {}, &executor);
  EXPECT_DEATH(task.status(), " fetching status before calling Return()");
  task.AddHold();
  EXPECT(task.Return(InternalError("first")));
  EXPECT_FALSE(task.Return(Status::OK));
  EXPECT_EQ(task.status().ToString(), "generic::internal: first");
  EXPECT_FALSE(task.IsDone());  // still held
  task.RemoveHold();
  EXPECT(task.IsDone());
  executor.RunAll();
  EXPECT_DEATH(task.RemoveHold(), "Check failed: state_ <= PREPARED");
}

TEST_CASE("cancel closures run newest first, once, and die with Return") {
  Events events;
  QueueExecutor executor;
  Task* task = NewTask(&events, &executor);
  for (const char* name : {"A", "B", "C"}) {
    task->WhenCancelled([&events, name] { events.Add(name); });
  }
  task->Cancel();
  task->Cancel();  // no effect
  EXPECT(task->CancelRequested());
  EXPECT(task->IsActive());  // the owner decides when to return
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "C B A");
  task->WhenCancelled([&events] { events.Add("late"); });  // runs at once
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "C B A late");
  task->Return(Status::CANCELLED);
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "C B A late done:generic::cancelled: ");

  // Unrun closures are deleted by Return, and later ones at once.
  Events quiet;
  Task* other = NewTask(&quiet, &executor);
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> first_alive = first;
  other->WhenCancelled([first, &quiet] { quiet.Add("ran"); });
  first.reset();
  other->AddHold();
  other->Return();
  EXPECT(first_alive.expired());
  auto second = std::make_shared<int>(2);
  std::weak_ptr<int> second_alive = second;
  other->WhenCancelled([second, &quiet] { quiet.Add("ran"); });
  second.reset();
  EXPECT(second_alive.expired());
  other->Cancel();
  other->RemoveHold();
  executor.RunAll();
  EXPECT_EQ(quiet.Joined(), "done:OK");
}

TEST_CASE("prepared closures run once the task has returned") {
  Events events;
  QueueExecutor executor;
  Task* task = NewTask(&events, &executor);
  task->WhenPrepared([&events] { events.Add("p1"); });
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "");
  task->AddHold();
  task->Return();
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "p1");
  task->WhenPrepared([&events] { events.Add("p2"); });  // PREPARED: at once
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "p1 p2");
  task->RemoveHold();
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "p1 p2 done:OK");

  Task done([](Task*) {}, &executor);
  done.Return();
  executor.RunAll();
  EXPECT_DEATH(done.WhenPrepared([] {}), "Check failed: state_ != DONE");
}

TEST_CASE("clean-up actions A, B, C run as A, C, B before the done callback") {
  static Events* events;
  Events local;
  events = &local;
  QueueExecutor executor;
  Task* task = NewTask(&local, &executor);
  for (const char* name : {"A", "B", "C"}) {
    task->CleanupWhenDone([](const void* p) { events->Add(static_cast<const char*>(p)); },
                          name);
  }
  task->DeleteWhenDone(new std::string("deleted with the task"));
  task->Return();
  executor.RunAll();
  EXPECT_EQ(local.Joined(), "A C B done:OK");
}

TEST_CASE("clean-up of an inline task goes to the executor") {
  Events events;
  QueueExecutor executor;
  Task* task = NewTask(&events, &executor);
  task->set_inline_done_callback(true);
  static Events* cleanups;
  cleanups = &events;
  task->CleanupWhenDone([](const void*) { cleanups->Add("cleanup"); }, nullptr);
  task->Return();
  EXPECT_EQ(events.Joined(), "done:OK");
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "done:OK cleanup");
}

// Counts its deletion.
class Counted : public ReferenceCounted {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_CASE("UnrefObject and the null-tolerant helpers") {
  int deleted = 0;
  Counted* object = new Counted(&deleted);
  RefIfNonNull(object);
  RefIfNonNull(nullptr);
  QueueExecutor executor;
  Task* task = new Task([](Task* t) { delete t; }, &executor);
  task->CleanupWhenDone(&Task::UnrefObject, object);
  task->Return();
  executor.RunAll();
  EXPECT_EQ(deleted, 0);
  UnrefIfNonNull(object);
  UnrefIfNonNull(nullptr);
  EXPECT_EQ(deleted, 1);
}

TEST_CASE("children hold the parent, and a cancelled parent cancels them") {
  Events events;
  QueueExecutor executor;
  Task* parent = NewTask(&events, &executor);
  Task* first = parent->AddChild([&events](Task* c) {
    events.Add("child1:" + c->status().ToString());
  });
  parent->Return();
  executor.RunAll();
  EXPECT(first->CancelRequested());  // a returned parent cancels its children
  EXPECT_EQ(events.Joined(), "");
  Task* second = parent->AddChild([&events](Task* c) {
    events.Add("child2:" + c->status().ToString());
  });
  EXPECT(second->CancelRequested());  // added to a returned parent
  first->Return(Status::CANCELLED);
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "child1:generic::cancelled: ");
  second->Return();
  executor.RunAll();
  EXPECT_EQ(events.Joined(), "child1:generic::cancelled:  child2:OK done:OK");

  Events more;
  Task* cancelled = NewTask(&more, &executor);
  cancelled->Cancel();
  QueueExecutor child_executor;
  Task* late = cancelled->AddChildWithExecutor(
      [&more](Task*) { more.Add("late child"); }, &child_executor);
  EXPECT(late->CancelRequested());
  EXPECT_EQ(late->executor(), &child_executor);
  late->Return();
  cancelled->Return();
  executor.RunAll();
  EXPECT_EQ(more.Joined(), "");  // the child's callback runs on its executor
  child_executor.RunAll();
  executor.RunAll();
  EXPECT_EQ(more.Joined(), "late child done:OK");
}

TEST_CASE("the debug string shows the state, holds, flags and children") {
  QueueExecutor executor;
  Task task([](Task*) {}, &executor);
  const std::string fresh = TaskTestPeer::DebugString(&task);
  EXPECT_NE(fresh.find(" state=0 holds=0"), std::string::npos);
  EXPECT_EQ(fresh.find("cancelled"), std::string::npos);
  EXPECT_EQ(fresh.find("child="), std::string::npos);
  Task* child = task.AddChild([](Task*) {});
  task.WhenCancelled([] {});
  task.Cancel();
  const std::string busy = TaskTestPeer::DebugString(&task);
  EXPECT_NE(busy.find(" cancelled holds=1 crunning ccbs"), std::string::npos);
  char child_text[40];
  snprintf(child_text, sizeof(child_text), " child=%p", static_cast<void*>(child));
  EXPECT_NE(busy.find(child_text), std::string::npos);
  executor.RunAll();
  EXPECT_NE(TaskTestPeer::DebugString(&task).find("children-cancelled"),
            std::string::npos);
  child->Return();
  task.Return();
  executor.RunAll();
  EXPECT(task.IsDone());
}

TEST_CASE("misuse stops the process") {
  QueueExecutor executor;
  EXPECT_DEATH(Task(static_cast<Callback1<Task*>*>(nullptr), &executor),
               "done_callback != nullptr");
  EXPECT_DEATH(Task([](Task*) {}, nullptr), "executor != nullptr");
  EXPECT_DEATH(
      {
        Task t([](Task*) {}, &executor);
        t.RemoveHold();
      },
      "Check failed: holds_ > 0");
  EXPECT_DEATH({ Task t([](Task*) {}, &executor); }, "Check failed: state_ == DONE");
}

TEST_CASE("callbacks may call back into their task: none runs under its lock") {
  Events events;
  std::unique_ptr<thread::Executor> inline_executor(thread::NewInlineExecutor());
  Task* task = nullptr;
  task = new Task(
      [&events](Task* t) {
        events.Add(t->IsDone() ? "done" : "not done");
        delete t;
      },
      inline_executor.get());
  task->WhenCancelled([&] {
    events.Add(task->CancelRequested() ? "cancel" : "?");
    task->Return();  // from inside a cancel closure
  });
  task->WhenPrepared([&] { events.Add(task->IsActive() ? "?" : "prepared"); });
  task->Cancel();
  EXPECT_EQ(events.Joined(), "cancel prepared done");
}

TEST_CASE("trees complete exactly once on threads of their own") {
  ThreadedExecutor executor(4);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> child_callbacks(0);
    std::atomic<int> done(0);
    Task* root = new Task(
        [&](Task* t) {
          EXPECT_EQ(child_callbacks.load(), 64);
          ++done;
          delete t;
        },
        &executor);
    std::vector<Task*> children;
    for (int i = 0; i < 64; ++i) {
      children.push_back(root->AddChild([&](Task*) { ++child_callbacks; }));
    }
    std::vector<std::thread> returners;
    for (int t = 0; t < 4; ++t) {
      returners.emplace_back([&, t] {
        for (int i = t; i < 64; i += 4) {
          if (i % 3 == 0) children[i]->Cancel();
          children[i]->WhenCancelled([] {});
          children[i]->Return();
        }
      });
    }
    if (round % 2 == 0) root->Cancel();
    root->Return();
    for (std::thread& t : returners) t.join();
    while (done.load() == 0) std::this_thread::yield();
    EXPECT_EQ(done.load(), 1);
  }
}

}  // namespace
}  // namespace util
