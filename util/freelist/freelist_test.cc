#include "util/freelist/freelist.h"

#include <string.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags_access.h"
#include "base/malloc_extension.h"
#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Makes plain ints and records what it destroyed.
class CountingFactory : public ObjectFactory<int> {
 public:
  int* New() override {
    ++made;
    return new int(0);
  }
  void Delete(int* p) override {
    ++deleted;
    deleted_pointers.push_back(p);
    delete p;
  }
  int made = 0;
  int deleted = 0;
  std::vector<int*> deleted_pointers;
};

// Sets the two free-list flags for a scope and restores them after.
class FlagSaver {
 public:
  FlagSaver() : use_(FLAGS_use_freelists), check_(FLAGS_expensive_freelist_debug_check) {}
  ~FlagSaver() {
    FLAGS_use_freelists = use_;
    FLAGS_expensive_freelist_debug_check = check_;
  }

 private:
  const bool use_, check_;
};

// Refuses the blocks it is told about, as a heap checker would refuse a
// block it never handed out.
class RefusingExtension : public MallocExtension {
 public:
  bool VerifyNewMemory(const void* p) override { return refused.count(p) == 0; }
  bool VerifyArrayNewMemory(const void*) override { return arrays_ok; }
  std::set<const void*> refused;
  bool arrays_ok = true;
};

// Registers a RefusingExtension for a scope.
class ScopedExtension {
 public:
  explicit ScopedExtension(MallocExtension* e) : previous_(MallocExtension::instance()) {
    MallocExtension::Register(e);
  }
  ~ScopedExtension() { MallocExtension::Register(previous_); }

 private:
  MallocExtension* const previous_;
};

TEST_CASE("the free-list flags are registered with their help texts") {
  struct Case {
    const char* name;
    const char* default_value;
    const char* help;
  };
  const Case cases[] = {
      {"use_freelists", "true",
       "If this is unset, all freelist functionality will be disabled. This is very useful for "
       "debugging memory leaks, as freelists will no longer show up as large allocations."},
      {"expensive_freelist_debug_check", "false",
       "If this is set, all calls to Delete() on a FreeList in debug mode will do a check that "
       "the delete is permitted, i.e. not a double-deletion or deletion of an element not "
       "allocated from the list. This check is potentially very expensive, but will track down "
       "the silent memory corruption that otherwise happens when such an event occurs."},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    CommandLineFlagInfo info;
    REQUIRE(GetCommandLineFlagInfo(c.name, &info));
    EXPECT_EQ(info.type, "bool");
    EXPECT_EQ(info.default_value, c.default_value);
    EXPECT_EQ(info.description, c.help);
    EXPECT_EQ(info.filename, "util/freelist/freelist.cc");
  }
}

TEST_CASE("a free list hands back the most recently pooled object first") {
  CountingFactory factory;
  FreeList<int> list(5, &factory);
  int* a = list.New();
  int* b = list.New();
  int* c = list.New();
  EXPECT_EQ(factory.made, 3);
  *b = 42;
  list.Delete(a);
  list.Delete(b);
  list.Delete(c);
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.DebugString(), "size: 3, max_length: 5\n");
  EXPECT(list.New() == c);
  int* again = list.New();
  EXPECT(again == b);
  EXPECT_EQ(*again, 42);  // recycled as it was left
  EXPECT(list.New() == a);
  EXPECT_EQ(factory.made, 3);
  EXPECT_EQ(factory.deleted, 0);
  list.Delete(a);
  list.Delete(again);
  list.Delete(c);
}

TEST_CASE("a list pools up to its maximum and destroys the rest") {
  struct Case {
    int max_length;
    int deletes;
    int pooled;
    int destroyed;
  };
  const Case cases[] = {{0, 3, 0, 3}, {2, 3, 2, 1}, {5, 3, 3, 0}, {1, 1, 1, 0}};
  for (const Case& c : cases) {
    CAPTURE(c.max_length);
    CAPTURE(c.deletes);
    CountingFactory factory;
    {
      FreeList<int> list(c.max_length, &factory);
      EXPECT_EQ(list.max_length(), c.max_length);
      for (int i = 0; i < c.deletes; ++i) list.Delete(new int(i));
      EXPECT_EQ(list.size(), c.pooled);
      EXPECT_EQ(factory.deleted, c.destroyed);
      for (int i = 0; i < c.deletes; ++i) list.Delete(list.New());
      EXPECT_EQ(factory.made, c.max_length == 0 ? c.deletes : 0);
    }
    // Destroying the list destroys exactly the pooled objects.
    EXPECT_EQ(factory.deleted, c.max_length == 0 ? 2 * c.deletes : c.destroyed + c.pooled);
  }
}

TEST_CASE("deleting null makes no check and no factory call") {
  FlagSaver saver;
  FLAGS_expensive_freelist_debug_check = true;
  CountingFactory factory;
  FreeList<int> list(2, &factory);
  list.Delete(nullptr);
  EXPECT_EQ(factory.deleted, 0);
  EXPECT_EQ(list.size(), 0);
}

TEST_CASE("with pooling off, Delete destroys yet New still hands out pooled objects") {
  FlagSaver saver;
  CountingFactory factory;
  FreeList<int> list(4, &factory);
  int* pooled = new int(7);
  list.Delete(pooled);
  FLAGS_use_freelists = false;
  int* other = new int(8);
  list.Delete(other);
  EXPECT_EQ(factory.deleted, 1);
  EXPECT(factory.deleted_pointers[0] == other);
  EXPECT(list.New() == pooled);
  // The flag is read on every delete: turning it back on pools again.
  FLAGS_use_freelists = true;
  list.Delete(pooled);
  EXPECT_EQ(list.size(), 1);
}

TEST_CASE("the debug check refuses a second delete of the same object") {
  FlagSaver saver;
  CountingFactory factory;
  FreeList<int> list(4, &factory);
  int* x = new int(1);
  list.Delete(x);
  list.Delete(x);  // unchecked: the list now holds x twice
  EXPECT_EQ(list.size(), 2);
  EXPECT_FALSE(list.CanDelete(x));
  list.New();
  list.New();
  FLAGS_expensive_freelist_debug_check = true;
  list.Delete(x);
  EXPECT_DEATH(list.Delete(x),
               "Check failed: !FLAGS_expensive_freelist_debug_check || CanDelete(x) ");
  FLAGS_use_freelists = false;
  EXPECT_DEATH(list.Delete(x),
               "Check failed: !FLAGS_expensive_freelist_debug_check || CanDelete(x) ");
}

TEST_CASE("CanDelete and CheckRep refuse what the heap checker does not know") {
  FlagSaver saver;
  CountingFactory factory;
  FreeList<int> list(4, &factory);
  int* known = new int(1);
  int* unknown = new int(2);
  RefusingExtension refusing;
  refusing.refused.insert(unknown);
  ScopedExtension scoped(&refusing);
  EXPECT(list.CanDelete(known));
  EXPECT_FALSE(list.CanDelete(unknown));
  FLAGS_expensive_freelist_debug_check = true;
  EXPECT_DEATH(list.Delete(unknown),
               "Check failed: !FLAGS_expensive_freelist_debug_check || CanDelete(x) ");
  list.Delete(known);
  EXPECT(list.CheckRep());
  FLAGS_expensive_freelist_debug_check = false;
  list.Delete(unknown);
  EXPECT_DEATH(list.CheckRep(), "Check failed: VerifyNewMemory(list_[i]) ");
  refusing.refused.clear();
  refusing.arrays_ok = false;
  EXPECT_DEATH(list.CheckRep(), "Check failed: VerifyArrayNewMemory(list_) ");
}

TEST_CASE("NewMany and DeleteMany go through New and Delete") {
  CountingFactory factory;
  FreeList<int> list(3, &factory);
  int* objects[4];
  list.NewMany(objects, 4);
  EXPECT_EQ(factory.made, 4);
  list.DeleteMany(objects, 4);
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(factory.deleted, 1);
  EXPECT(factory.deleted_pointers[0] == objects[3]);
  list.NewMany(objects, -2);
  list.NewMany(objects, 0);
  EXPECT_EQ(list.size(), 3);
  EXPECT_DEATH(list.DeleteMany(objects, -1), "Check failed: n >= 0 (-1 vs. 0) ");
  list.Clear();
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(factory.deleted, 4);
}

TEST_CASE("a negative maximum length stops the process") {
  EXPECT_DEATH(FreeList<int>(-1), "Check failed: max_length >= 0 (-1 vs. 0) ");
  EXPECT_DEATH(ThreadSafeFreeList<int>(-2), "Check failed: max_length >= 0 (-2 vs. 0) ");
}

TEST_CASE("a list without a factory of its own uses the trivial one") {
  struct Alarm {
    int when;
    void* owner;
  };
  FreeList<Alarm> alarms(10);
  Alarm* a = alarms.New();
  EXPECT_EQ(a->when, 0);
  EXPECT(a->owner == nullptr);
  a->when = 5;
  alarms.Delete(a);
  EXPECT_EQ(alarms.New()->when, 5);
  alarms.Delete(a);
}

// Counts live objects, and lets the tests check that no object is held by
// two takers at once.
struct Pooled {
  static std::atomic<int> created, destroyed;
  Pooled() { created.fetch_add(1); }
  ~Pooled() { destroyed.fetch_add(1); }
  std::atomic<int> holder{0};
};
std::atomic<int> Pooled::created{0}, Pooled::destroyed{0};

TEST_CASE("threads sharing a thread-safe list never get one object twice nor lose one") {
  Pooled::created = 0;
  Pooled::destroyed = 0;
  {
    ThreadSafeFreeList<Pooled> list(8);
    std::atomic<bool> clash{false};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t) {
      threads.emplace_back([&list, &clash, t] {
        for (int round = 0; round < 2000; ++round) {
          Pooled* held[3];
          for (Pooled*& p : held) {
            p = list.New();
            int expected = 0;
            if (!p->holder.compare_exchange_strong(expected, t)) clash = true;
          }
          for (Pooled* p : held) {
            p->holder.store(0);
            list.Delete(p);
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(clash.load());
    EXPECT_EQ(Pooled::created.load() - Pooled::destroyed.load(), list.size());
    EXPECT_LE(list.size(), 8);
  }
  EXPECT_EQ(Pooled::created.load(), Pooled::destroyed.load());
}

TEST_CASE("NewMany takes the pooled objects in their order, then makes the rest") {
  ThreadSafeFreeList<int> list(5);
  int* a = new int(1);
  int* b = new int(2);
  int* c = new int(3);
  list.Delete(a);
  list.Delete(b);
  list.Delete(c);
  int* got[5];
  list.NewMany(got, 5);
  EXPECT(got[0] == a);
  EXPECT(got[1] == b);
  EXPECT(got[2] == c);
  EXPECT(got[3] != nullptr);
  EXPECT(got[4] != nullptr);
  EXPECT_EQ(list.size(), 0);
  list.NewMany(got, -1);
  list.DeleteMany(got, 5);
  EXPECT_EQ(list.size(), 5);
  EXPECT_EQ(list.DebugString(), "size: 5, max_length: 5\n");
  EXPECT_EQ(list.max_length(), 5);
}

TEST_CASE("DeleteMany pools the first non-null pointers that fit and hands on the rest") {
  FlagSaver saver;
  FLAGS_use_freelists = false;  // DeleteMany pools regardless
  Pooled::created = 0;
  Pooled::destroyed = 0;
  struct Case {
    const char* layout;  // p = object, 0 = null
    int pooled;
    int destroyed;
  };
  const Case cases[] = {{"p0pp", 2, 1}, {"pp0p", 2, 1}, {"0ppp", 2, 1}, {"pppp", 2, 2}};
  for (const Case& c : cases) {
    CAPTURE(c.layout);
    const int destroyed_before = Pooled::destroyed;
    ThreadSafeFreeList<Pooled> list(2);
    Pooled* x[4];
    std::vector<Pooled*> non_null;
    for (int i = 0; i < 4; ++i) {
      x[i] = c.layout[i] == 'p' ? new Pooled : nullptr;
      if (x[i] != nullptr) non_null.push_back(x[i]);
    }
    list.DeleteMany(x, 4);
    EXPECT_EQ(list.size(), c.pooled);
    EXPECT_EQ(Pooled::destroyed - destroyed_before, c.destroyed);
    EXPECT(list.New() == non_null[1]);
    EXPECT(list.New() == non_null[0]);
    delete non_null[0];
    delete non_null[1];
  }
  ThreadSafeFreeList<Pooled> list(2);
  list.DeleteMany(nullptr, -3);
  EXPECT_EQ(list.size(), 0);
}

TEST_CASE("with pooling off the thread-safe Delete destroys and skips the debug check") {
  FlagSaver saver;
  Pooled::created = 0;
  Pooled::destroyed = 0;
  ThreadSafeFreeList<Pooled> list(4);
  Pooled* p = new Pooled;
  RefusingExtension refusing;
  refusing.refused.insert(p);
  ScopedExtension scoped(&refusing);
  FLAGS_use_freelists = false;
  FLAGS_expensive_freelist_debug_check = true;
  list.Delete(p);
  EXPECT_EQ(Pooled::destroyed, 1);
  EXPECT_EQ(list.size(), 0);
  FLAGS_use_freelists = true;
  refusing.refused.clear();  // p's block may come back as q
  Pooled* q = new Pooled;
  list.Delete(q);
  EXPECT_FALSE(list.CanDelete(q));
  EXPECT_DEATH(list.Delete(q),
               "Check failed: !FLAGS_expensive_freelist_debug_check || CanDeleteLocked(x) ");
  refusing.refused.insert(q);
  EXPECT_DEATH(list.CheckRep(), "Check failed: VerifyNewMemory(list_[i]) ");
  refusing.refused.clear();
  refusing.arrays_ok = false;
  EXPECT_DEATH(list.CheckRep(), "Check failed: VerifyArrayNewMemory(list_) ");
  refusing.arrays_ok = true;
  EXPECT(list.CheckRep());
  list.Clear();
  EXPECT_EQ(Pooled::destroyed, 2);
}

// Uses the list from inside its own objects' constructor and destructor:
// that deadlocks unless the factory runs outside the list's lock.
ThreadSafeFreeList<struct Reentrant>* reentrant_list = nullptr;
struct Reentrant {
  Reentrant() { seen_size = reentrant_list->size(); }
  ~Reentrant() { reentrant_list->CanDelete(this); }
  int seen_size;
};

TEST_CASE("the thread-safe list calls the factory outside its lock") {
  const testing::ChildResult result = testing::RunInChild(
      [] {
        ThreadSafeFreeList<Reentrant> list(1);
        reentrant_list = &list;
        Reentrant* a = list.New();
        Reentrant* b = list.New();
        Reentrant* more[3];
        list.NewMany(more, 3);
        list.Delete(a);
        list.Delete(b);  // full: destroyed through the factory
        list.DeleteMany(more, 3);  // one pooled, destroyed with the list
      },
      20);
  EXPECT_FALSE(result.timed_out);
  EXPECT(result.exited);
  EXPECT_EQ(result.exit_code, 0);
}

TEST_CASE("a buffer list of maximum length 0 never pools") {
  ThreadSafeBufferFreeList buffers(0, 64);
  EXPECT_EQ(buffers.buffer_size(), 64);
  const int64_t before = testing::AllocationCount();
  char* a = buffers.New();
  memset(a, 1, 64);
  buffers.Delete(a);
  char* b = buffers.New();
  buffers.Delete(b);
  buffers.Delete(nullptr);
  EXPECT_EQ(testing::AllocationCount() - before, 2);
}

TEST_CASE("a buffer list with room for one keeps the first buffer and frees the next") {
  ThreadSafeBufferFreeList buffers(1, 32);
  char* first = new char[32];
  char* second = new char[32];
  buffers.Delete(first);
  buffers.Delete(second);  // full: freed
  const int64_t before = testing::AllocationCount();
  EXPECT(buffers.New() == first);
  char* fresh = buffers.New();
  EXPECT_EQ(testing::AllocationCount() - before, 1);
  memset(fresh, 0, 32);
  buffers.Delete(fresh);
  delete[] first;
}

}  // namespace
