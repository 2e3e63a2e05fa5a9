#include "thread/threadlocal.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "testing/test.h"
#include "thread/static_thread_local.h"

namespace {

Mutex log_mu;
std::vector<std::string>* destroyed = new std::vector<std::string>;  // guarded by log_mu

// Logs its tag when destroyed.
struct Tagged {
  ~Tagged() {
    if (tag.empty()) return;
    MutexLock l(&log_mu);
    destroyed->push_back(tag);
  }
  std::string tag;
};

std::vector<std::string> TakeLog() {
  MutexLock l(&log_mu);
  std::vector<std::string> out;
  out.swap(*destroyed);
  return out;
}

struct StaticA : Tagged {};
struct StaticB : Tagged {};
DEFINE_STATIC_THREAD_LOCAL(StaticA, static_a);
DEFINE_STATIC_THREAD_LOCAL(StaticB, static_b);

}  // namespace

TEST_CASE("ThreadLocal values start zeroed and are separate per thread") {
  ThreadLocal<int> a, b;
  EXPECT_EQ(a.get(), 0);
  a.set(7);
  *b.pointer() = 9;
  int seen_a = -1, seen_b = -1;
  std::thread([&] {
    seen_a = a.get();
    seen_b = b.get();
    a.set(100);
  }).join();
  EXPECT_EQ(seen_a, 0);
  EXPECT_EQ(seen_b, 0);
  EXPECT_EQ(a.get(), 7);
  EXPECT_EQ(b.get(), 9);

  ThreadLocal<int*> p;
  EXPECT(p.get() == nullptr);
}

TEST_CASE("a thread's values die at its exit in increasing id order") {
  TakeLog();
  auto first = std::make_unique<ThreadLocal<Tagged>>();
  auto second = std::make_unique<ThreadLocal<Tagged>>();
  std::thread([&] {
    // Touched in the other order: the ids decide.
    second->pointer()->tag = "second";
    first->pointer()->tag = "first";
  }).join();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"first", "second"}));
}

TEST_CASE("destroying a ThreadLocal destroys every thread's value; a new one reuses the id fresh") {
  TakeLog();
  auto tl = std::make_unique<ThreadLocal<Tagged>>();
  tl->pointer()->tag = "main";
  Mutex mu;
  bool stop = false;
  bool filled = false;
  std::thread other([&] {
    tl->pointer()->tag = "other";
    mu.Lock();
    filled = true;
    mu.Await(Condition(&stop));
    mu.Unlock();
  });
  mu.LockWhen(Condition(&filled));
  mu.Unlock();
  tl.reset();
  std::vector<std::string> log = TakeLog();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"main", "other"}));

  // The freed id comes back, and this thread's slot for it is empty.
  ThreadLocal<Tagged> reused;
  EXPECT(reused.get().tag.empty());
  mu.Lock();
  stop = true;
  mu.Unlock();
  other.join();
  EXPECT(TakeLog().empty());
}

TEST_CASE("static thread-locals: safe_pointer never creates; newest dies first") {
  TakeLog();
  bool safe_was_null = false, same = false;
  std::thread([&] {
    safe_was_null = static_a.safe_pointer() == nullptr;
    static_a.pointer()->tag = "A";
    static_b.pointer()->tag = "B";
    same = static_a.safe_pointer() == static_a.pointer();
  }).join();
  EXPECT(safe_was_null);
  EXPECT(same);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"B", "A"}));
}

// Makes each thread's value a Tagged, as ThreadLocal<Tagged> does.
class TaggedInstance : public thread::local::internal::Instance {
 public:
  TaggedInstance() { value = &object_; }
  Instance* Clone() override { return new TaggedInstance; }

 private:
  Tagged object_;
};

class TaggedCreator : public thread::local::internal::Instance {
 public:
  Instance* Clone() override { return new TaggedInstance; }
};

TEST_CASE("CopyInstances hands out every live thread's value with a reference held") {
  TakeLog();
  auto var = std::make_unique<thread::local::internal::Var>(new TaggedCreator);
  static_cast<Tagged*>(var->Get())->tag = "main";
  std::thread([&] { static_cast<Tagged*>(var->Get())->tag = "gone"; }).join();
  // The exited thread took its value with it.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"gone"});

  Mutex mu;
  bool release = false, filled = false;
  std::thread live([&] {
    static_cast<Tagged*>(var->Get())->tag = "live";
    mu.Lock();
    filled = true;
    mu.Await(Condition(&release));
    mu.Unlock();
  });
  mu.LockWhen(Condition(&filled));
  mu.Unlock();
  std::vector<thread::local::internal::Instance*> copies;
  var->CopyInstances(&copies);
  std::vector<std::string> tags;
  for (auto* x : copies) tags.push_back(static_cast<Tagged*>(x->value)->tag);
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<std::string>{"live", "main"}));
  // The references keep the values alive past the Var.
  var.reset();
  EXPECT(TakeLog().empty());
  thread::local::internal::DeleteList(copies);
  std::vector<std::string> log = TakeLog();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"live", "main"}));
  mu.Lock();
  release = true;
  mu.Unlock();
  live.join();
}

TEST_CASE("a destroyed thread-local's id goes to the next one built") {
  auto first = std::make_unique<thread::local::internal::Var>(new TaggedCreator);
  const int id = first->id();
  first.reset();
  thread::local::internal::Var second(new TaggedCreator);
  EXPECT_EQ(second.id(), id);
  EXPECT(static_cast<Tagged*>(second.Get())->tag.empty());
}
