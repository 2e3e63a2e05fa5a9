#include "thread/combiner_lock.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "base/scheduling/scheduling_test_domain.h"
#include "testing/death.h"

namespace thread {
namespace internal {
namespace {

struct AddArgs {
  long* total;  // guarded by the lock under test
  long amount;
  int* runs;    // how often this request ran; guarded by the lock
};

long Add(AddArgs* a) {
  ++*a->runs;
  *a->total += a->amount;
  return a->amount * 3 + 1;
}

TEST_CASE("CombinerLock runs a single caller's function once and returns its result") {
  CombinerLock lock;
  long total = 0;
  int runs = 0;
  AddArgs args{&total, 7, &runs};
  EXPECT_EQ(lock.ExecuteLocked(&Add, &args), 22);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(total, 7);
  // The lock is free again: a second call runs at once as well.
  EXPECT_EQ(lock.ExecuteLocked(&Add, &args), 22);
  EXPECT_EQ(runs, 2);
}

struct Node {
  int value;
};
Node* Identity(Node* n) { return n; }

TEST_CASE("CombinerLock's typed form returns pointer results") {
  CombinerLock lock;
  Node n{5};
  EXPECT(lock.ExecuteLocked(&Identity, &n) == &n);
}

TEST_CASE("CombinerLock runs every function exactly once among many threads, each caller "
          "getting its own result") {
  constexpr int kThreads = 8;
  constexpr int kCalls = 3000;
  CombinerLock lock;
  long total = 0;
  std::vector<std::vector<int>> runs(kThreads, std::vector<int>(kCalls, 0));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        AddArgs args{&total, t * kCalls + i, &runs[t][i]};
        if (lock.ExecuteLocked(&Add, &args) != args.amount * 3 + 1) ++wrong;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  const long n = long{kThreads} * kCalls;
  EXPECT_EQ(total, n * (n - 1) / 2);
  int not_once = 0;
  for (const auto& row : runs) {
    for (int r : row) not_once += r != 1;
  }
  EXPECT_EQ(not_once, 0);
}

struct BlockArgs {
  std::atomic<bool>* started;
};
long BlockForever(BlockArgs* a) {
  a->started->store(true);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_CASE("destroying a CombinerLock that is held or has queued requests is fatal") {
  EXPECT_DEATH(
      {
        auto* lock = new CombinerLock;
        std::atomic<bool> started{false};
        BlockArgs args{&started};
        std::thread([&] { lock->ExecuteLocked(&BlockForever, &args); }).detach();
        while (!started.load()) std::this_thread::yield();
        delete lock;
      },
      "Check base::subtle::NoBarrier_Load(&queue_) == 0 failed: queue not empty");
}

using base::scheduling::Slot;
using base::scheduling::testing::FifoScheduler;
using base::scheduling::testing::ScriptDomain;

TEST_CASE("FixedSlotStack pops slots last in first out and is reusable") {
  ScriptDomain domain(4);
  auto* root = new FifoScheduler(&domain);
  std::vector<Slot> slots;
  for (int i = 0; i < 4; ++i) slots.push_back(root->NewManagingSlot());
  {
    FixedSlotStack stack(4);
    for (int round = 0; round < 3; ++round) {
      CAPTURE(round);
      for (const Slot& s : slots) stack.Push(s);
      for (int i = 3; i >= 0; --i) EXPECT(stack.Pop() == slots[i]);
    }
    stack.Push(slots[2]);
    EXPECT(stack.Pop() == slots[2]);
  }
  for (const Slot& s : slots) root->DeleteManagingSlot(s);
  root->Orphan();
}

TEST_CASE("FixedSlotStack keeps every slot when threads push and pop at once") {
  constexpr int kThreads = 4;
  ScriptDomain domain(kThreads);
  auto* root = new FifoScheduler(&domain);
  std::vector<Slot> slots;
  for (int i = 0; i < kThreads; ++i) slots.push_back(root->NewManagingSlot());
  {
    FixedSlotStack stack(kThreads);
    for (const Slot& s : slots) stack.Push(s);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&stack] {
        for (int i = 0; i < 2000; ++i) stack.Push(stack.Pop());
      });
    }
    for (std::thread& th : threads) th.join();
    std::set<long> left;
    for (int i = 0; i < kThreads; ++i) left.insert(stack.Pop().AsWord());
    std::set<long> expected;
    for (const Slot& s : slots) expected.insert(s.AsWord());
    EXPECT(left == expected);
  }
  for (const Slot& s : slots) root->DeleteManagingSlot(s);
  root->Orphan();
}

TEST_CASE("destroying a FixedSlotStack that still holds a slot is fatal") {
  EXPECT_DEATH(
      {
        ScriptDomain domain(1);
        auto* root = new FifoScheduler(&domain);
        auto* stack = new FixedSlotStack(1);
        stack->Push(root->NewManagingSlot());
        delete stack;
      },
      "Check height_ == 0 failed: stack not empty");
}

}  // namespace
}  // namespace internal
}  // namespace thread
