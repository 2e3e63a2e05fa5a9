#include "base/deadlock_detection.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/build_data.h"
#include "base/mutex.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/temp_dir.h"

namespace base {
namespace synchronization_internal {
namespace {

// Locks first then second on a thread of its own, and lets both go.
void LockInOrder(Mutex* first, Mutex* second) {
  std::thread t([=] {
    first->Lock();
    second->Lock();
    second->Unlock();
    first->Unlock();
  });
  t.join();
}

std::string Pointer(const void* p) {
  char text[32];
  snprintf(text, sizeof(text), "%p", p);
  return text;
}

TEST_CASE("lock-order detection is on at level 2 unless the environment says otherwise") {
  EXPECT_EQ(FLAGS_synch_deadlock_detection, getenv("TAVREL_SYNCH_DEADLOCK_DETECTION") == nullptr
                                                ? 2
                                                : atoi(getenv("TAVREL_SYNCH_DEADLOCK_DETECTION")));
  EXPECT_FALSE(FLAGS_synch_check_invariants);
}

TEST_CASE("the environment variable sets the default level") {
  if (!::testing::InFreshProcess()) {
    setenv("TAVREL_SYNCH_DEADLOCK_DETECTION", "1", 1);
    const ::testing::ChildResult r = ::testing::RunTestCaseInFreshProcess(
        "the environment variable sets the default level");
    unsetenv("TAVREL_SYNCH_DEADLOCK_DETECTION");
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe() << r.out);
    return;
  }
  EXPECT_EQ(FLAGS_synch_deadlock_detection, 1);
}

TEST_CASE("the reverse of an earlier lock order is reported, then fatal at level 2") {
  ::testing::TempDir dir;
  const std::string warnings = dir.File("warnings");
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    setenv("TEST_WARNINGS_OUTPUT_FILE", warnings.c_str(), 1);
    FLAGS_synch_deadlock_detection = 2;
    Mutex a, b;
    printf("%s %s\n", Pointer(&a).c_str(), Pointer(&b).c_str());
    fflush(stdout);
    LockInOrder(&a, &b);
    LockInOrder(&b, &a);
    printf("survived\n");
  });
  EXPECT(r.died());
  const size_t space = r.out.find(' ');
  REQUIRE(space != std::string::npos);
  const std::string a = r.out.substr(0, space);
  const std::string b = r.out.substr(space + 1, r.out.find('\n') - space - 1);
  EXPECT(r.out.find("survived") == std::string::npos);
  const std::string expected[] = {
      std::string("Potential Mutex deadlock in binary ") + BuildData::BuildTarget() + ": ",
      "Acquiring " + a + "    Mutexes held:  " + b + "\n",
      "Cycle: \n",
      "mutex@" + a + " \"\" stack: ",
      "mutex@" + b + " \"\" stack: ",
      "dying due to potential deadlock",
  };
  size_t at = 0;
  for (const std::string& text : expected) {
    CAPTURE(text);
    const size_t found = r.err.find(text, at);
    EXPECT_MESSAGE(found != std::string::npos, r.err);
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(::testing::ReadFileOrDie(warnings).rfind(
                std::string("Potential Mutex deadlock in ") + BuildData::TargetName() + "; see ",
                0),
            0u);
}

TEST_CASE("at level 1 a potential deadlock is reported once and the locks are taken") {
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 1;
    Mutex a, b;
    LockInOrder(&a, &b);
    LockInOrder(&b, &a);
    LockInOrder(&b, &a);  // the refused edge is refused again
    printf("survived");
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "survived");
  const size_t first = r.err.find("Potential Mutex deadlock");
  EXPECT(first != std::string::npos);
  EXPECT(r.err.find("Potential Mutex deadlock", first + 1) != std::string::npos);
  EXPECT(r.err.find("dying due to potential deadlock") == std::string::npos);
}

TEST_CASE("locking a mutex the thread holds is a potential deadlock") {
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 2;
    Mutex a;
    a.Lock();
    a.Lock();
  });
  EXPECT(::testing::DiedWith(r, "Potential Mutex deadlock"));
  EXPECT(::testing::DiedWith(r, "dying due to potential deadlock"));
}

TEST_CASE("consistent orders, try-locks and shared locks raise no report") {
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 2;
    Mutex a, b, c;
    LockInOrder(&a, &b);
    LockInOrder(&b, &c);
    LockInOrder(&a, &c);
    // No check before a try-lock.
    b.Lock();
    if (a.TryLock()) a.Unlock();
    b.Unlock();
    a.ReaderLock();
    REQUIRE(a.ReaderTryLock());  // a second shared hold, unchecked
    c.ReaderLock();
    c.ReaderUnlock();
    a.ReaderUnlock();
    a.ReaderUnlock();
    printf("ok");
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "ok");
}

TEST_CASE("a new mutex at a destroyed one's address inherits no lock order") {
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 2;
    alignas(Mutex) unsigned char storage[sizeof(Mutex)];
    Mutex* a = new (storage) Mutex;
    Mutex b;
    LockInOrder(a, &b);
    a->~Mutex();
    a = new (storage) Mutex;
    LockInOrder(&b, a);
    a->~Mutex();
    printf("ok");
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_EQ(r.out, "ok");
}

TEST_CASE("releasing a lock the thread does not hold is fatal unless its list overflowed") {
  const ::testing::ChildResult not_held = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 2;
    Mutex a;
    printf("%s\n", Pointer(&a).c_str());
    fflush(stdout);
    std::thread t([&] { a.Lock(); });
    t.join();
    a.Unlock();
  });
  // The child's stdout also carries the test framework's crash report.
  const std::string address = not_held.out.substr(0, not_held.out.find('\n'));
  EXPECT(::testing::DiedWith(not_held, "thread releasing lock it does not hold: " + address + " "));

  const ::testing::ChildResult overflow = ::testing::RunInChild([] {
    FLAGS_synch_deadlock_detection = 2;
    std::vector<Mutex> locks(SynchLocksHeld::kMaxLocks + 1);
    for (Mutex& mu : locks) mu.Lock();
    EXPECT(Synch_GetAllLocks()->overflowed);
    EXPECT_EQ(Synch_GetAllLocks()->n, SynchLocksHeld::kMaxLocks);
    // The last one went untracked: releasing it is not reported.
    for (auto it = locks.rbegin(); it != locks.rend(); ++it) it->Unlock();
    printf("ok");
  });
  EXPECT_MESSAGE((overflow.exited && overflow.exit_code == 0), overflow.Describe());
}

TEST_CASE("held-lock lists count repeated shared holds and forget a destroyed lock") {
  SynchLocksHeld* held = Synch_GetAllLocks();
  const int before = held->n;
  {
    Mutex a;
    a.ReaderLock();
    REQUIRE(a.ReaderTryLock());
    EXPECT_EQ(held->n, before + 1);
    EXPECT_EQ(held->locks[held->n - 1].count, 2);
    a.ReaderUnlock();
    EXPECT_EQ(held->locks[held->n - 1].count, 1);
    a.ReaderUnlock();
    EXPECT_EQ(held->n, before);
  }
  // A lock destroyed while held leaves the list.
  Mutex* doomed = new Mutex;
  doomed->Lock();
  EXPECT_EQ(held->n, before + 1);
  delete doomed;
  EXPECT_EQ(held->n, before);
}

}  // namespace
}  // namespace synchronization_internal
}  // namespace base
