#include "base/scoped_ptr.h"

#include "testing/death.h"
#include "testing/test.h"

namespace {

int g_destroyed = 0;

struct Tracked {
  int value = 7;
  ~Tracked() { ++g_destroyed; }
};

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {
  ~Derived() override { ++g_destroyed; }
};

// Counts its calls; also shows that a deleter with state is kept beside
// the pointer.
struct CountingDeleter {
  void operator()(int* p) const {
    ++g_destroyed;
    delete p;
  }
};

TEST_CASE("scoped_ptr deletes its object at the end, through a virtual destructor") {
  g_destroyed = 0;
  {
    scoped_ptr<Base> p(new Derived);
    EXPECT(p.get() != nullptr);
  }
  EXPECT_EQ(g_destroyed, 1);
  {
    scoped_ptr<Tracked> empty;
    EXPECT(empty.get() == nullptr);
    empty.reset(nullptr);
  }
  EXPECT_EQ(g_destroyed, 1);
  static_assert(sizeof(scoped_ptr<Tracked>) == sizeof(void*));
  static_assert(sizeof(scoped_ptr<int[]>) == sizeof(void*));
}

TEST_CASE("reset deletes the old object once, with the pointer still stored") {
  g_destroyed = 0;
  struct Watcher {
    scoped_ptr<Watcher>* owner;
    Watcher** report;
    ~Watcher() { *report = owner->get(); }
  };
  Watcher* seen = nullptr;
  scoped_ptr<Watcher> p;
  Watcher* first = new Watcher{&p, &seen};
  p.reset(first);
  p.reset(new Watcher{&p, &seen});
  EXPECT_EQ(seen, first);
  p.reset(nullptr);
  EXPECT(p.get() == nullptr);
}

TEST_CASE("release hands the object over and leaves nothing to delete") {
  g_destroyed = 0;
  Tracked* raw;
  {
    scoped_ptr<Tracked> p(new Tracked);
    raw = p.release();
    EXPECT(p.get() == nullptr);
    EXPECT(p == nullptr);
  }
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(raw->value, 7);
  delete raw;
}

TEST_CASE("access through a scoped_ptr") {
  scoped_ptr<Tracked> p(new Tracked);
  EXPECT_EQ(p->value, 7);
  (*p).value = 9;
  EXPECT_EQ(p.get()->value, 9);
  EXPECT(p == p.get());
}

TEST_CASE("the array form deletes with delete[] and resets to null") {
  g_destroyed = 0;
  {
    scoped_ptr<Tracked[]> a(new Tracked[3]);
    EXPECT_EQ(a.get()[2].value, 7);
    a.reset(new Tracked[2]);
    EXPECT_EQ(g_destroyed, 3);
    a.reset();
    EXPECT_EQ(g_destroyed, 5);
    EXPECT(a.get() == nullptr);
  }
  EXPECT_EQ(g_destroyed, 5);
}

TEST_CASE("a custom deleter runs only for a non-null pointer") {
  g_destroyed = 0;
  { scoped_ptr<int, CountingDeleter> p(new int(1)); }
  { scoped_ptr<int, CountingDeleter> p; }
  EXPECT_EQ(g_destroyed, 1);
}

TEST_CASE("misuse of a scoped_ptr fails its assertion") {
  struct Case {
    const char* name;
    void (*body)();
    const char* file;
    const char* condition;
  };
  const Case cases[] = {
      {"-> on empty", [] { scoped_ptr<Tracked> p; (void)p->value; }, "base/scoped_ptr:",
       ": impl_.get() != __null"},
      {"* on empty", [] { scoped_ptr<Tracked> p; (void)(*p).value; }, "base/scoped_ptr:",
       ": impl_.get() != __null"},
      {"reset to itself",
       [] {
         scoped_ptr<Tracked> p(new Tracked);
         p.reset(p.get());
       },
       "base/scoped_ptr_internals:", ": p == __null || p != data_.ptr"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult r = testing::RunInChild(c.body);
    EXPECT_MESSAGE(testing::DiedWith(r, c.file), r.Describe());
    EXPECT_MESSAGE(testing::DiedWith(r, c.condition), r.Describe());
    EXPECT_MESSAGE(testing::DiedWith(r, "Tracked"), r.Describe());
  }
}

}  // namespace
