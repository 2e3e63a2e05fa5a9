#include "thread/producer_consumer_queue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/current_time.h"
#include "base/mutex.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// Whether the kernel shows the thread asleep.
bool Sleeping(int tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A consumer thread that takes one item and records its name.
struct Consumer {
  Consumer(ProducerConsumerQueue* q, const char* name, Mutex* mu, std::vector<std::string>* order)
      : thread([=, this] {
          tid = static_cast<int>(syscall(SYS_gettid));
          void* item = q->Get();
          (void)item;
          MutexLock l(mu);
          order->push_back(name);
        }) {
    while (tid == 0 || !Sleeping(tid)) base::SleepFor(base::Milliseconds(1));
  }
  std::atomic<int> tid{0};
  std::thread thread;
};

}  // namespace

TEST_CASE("a put wakes the consumer that began waiting last, and only one") {
  ProducerConsumerQueue q(ProducerConsumerQueue::kUnbounded);
  Mutex mu;
  std::vector<std::string> order;  // guarded by mu
  Consumer a(&q, "A", &mu, &order);
  Consumer b(&q, "B", &mu, &order);
  Consumer c(&q, "C", &mu, &order);
  auto taken = [&](size_t n) {
    std::pair<std::vector<std::string>*, size_t> want(&order, n);
    mu.Lock();
    mu.Await(Condition(+[](std::pair<std::vector<std::string>*, size_t>* arg) {
      return arg->first->size() >= arg->second;
    }, &want));
    std::vector<std::string> copy = order;
    mu.Unlock();
    return copy;
  };
  q.Put(nullptr);
  EXPECT_EQ(taken(1), std::vector<std::string>{"C"});
  q.Put(nullptr);
  EXPECT_EQ(taken(2), (std::vector<std::string>{"C", "B"}));
  q.Put(nullptr);
  EXPECT_EQ(taken(3), (std::vector<std::string>{"C", "B", "A"}));
  a.thread.join();
  b.thread.join();
  c.thread.join();
}

TEST_CASE("capacity: TryPut refuses, ForcePut goes beyond, Put waits for room") {
  ProducerConsumerQueue q(2);
  int items[4];
  EXPECT(q.TryPut(&items[0]));
  EXPECT(q.TryPut(&items[1]));
  EXPECT_FALSE(q.TryPut(&items[2]));
  q.ForcePut(&items[2]);
  EXPECT_EQ(q.count(), 3);
  EXPECT_EQ(q.capacity(), 2);

  std::atomic<bool> put{false};
  std::thread producer([&] {
    q.Put(&items[3]);
    put = true;
  });
  base::SleepFor(base::Milliseconds(20));
  EXPECT_FALSE(put.load());
  // Items leave first in, first out.
  EXPECT_EQ(q.Get(), &items[0]);
  EXPECT_EQ(q.Get(), &items[1]);
  producer.join();
  EXPECT_EQ(q.Get(), &items[2]);
  EXPECT_EQ(q.Get(), &items[3]);
}

TEST_CASE("PutIfReadyToRun needs a waiting consumer; timeouts and TryGet never block") {
  ProducerConsumerQueue q(ProducerConsumerQueue::kUnbounded);
  int item;
  EXPECT_FALSE(q.PutIfReadyToRun(&item));
  EXPECT_EQ(q.count(), 0);
  void* got = &item;
  EXPECT_FALSE(q.TryGet(&got));
  const base::Time start = base::Now();
  EXPECT_FALSE(q.GetWithTimeout(&got, 0));
  EXPECT_FALSE(q.GetWithTimeout(&got, 20));
  EXPECT_GE(base::Now() - start, base::Milliseconds(19));

  std::atomic<int> tid{0};
  void* received = &item;
  std::thread consumer([&] {
    tid = static_cast<int>(syscall(SYS_gettid));
    received = q.Get();
  });
  while (tid == 0 || !Sleeping(tid)) base::SleepFor(base::Milliseconds(1));
  EXPECT(q.PutIfReadyToRun(nullptr));
  consumer.join();
  EXPECT(received == nullptr);  // a null item is an ordinary item

  q.Put(&item);
  EXPECT(q.GetWithTimeout(&got, 1000));
  EXPECT_EQ(got, &item);
}

TEST_CASE("a queue of capacity 0 is fatal") {
  EXPECT_DEATH(ProducerConsumerQueue q(0), "Check failed: n > 0");
}
