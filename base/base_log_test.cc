#include "base/base_log.h"

#include <string.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/test.h"

namespace base {
namespace {

constexpr size_t kBlock = BaseLog::kBlockSize;

// Writes n bytes of value c; false when the log refused.
bool Write(BaseLog* log, size_t n, char c) {
  void* p = log->StartWrite(n);
  if (p == nullptr) return false;
  memset(p, c, n);
  log->EndWrite(p, n);
  return true;
}

// One reading pass, concatenated.
std::string ReadPass(BaseLog* log) {
  std::string out;
  log->InitReader();
  size_t n;
  while (const void* p = log->ReadNext(&n)) out.append(static_cast<const char*>(p), n);
  return out;
}

TEST_CASE("the log has a block per 16 KiB and at least one per CPU") {
  struct Case {
    size_t mb;
    int cpus;
    int blocks;
  };
  const Case cases[] = {{1, 4, 64}, {1, 100, 100}, {2, 1, 128}, {0, 3, 3}};
  for (const Case& c : cases) {
    CAPTURE(c.cpus);
    BaseLog log(c.mb, 0, c.cpus);
    EXPECT_EQ(log.BlockCount(), c.blocks);
    EXPECT_EQ(log.RemainingSpace(), c.blocks * kBlock);
    EXPECT_EQ(log.OutOfSpaceCount(), 0);
  }
}

TEST_CASE("a write of a whole block succeeds; one byte more fails uncounted") {
  BaseLog log(1, 0, 1);
  EXPECT_EQ(log.StartWrite(kBlock + 1), nullptr);
  EXPECT_EQ(log.OutOfSpaceCount(), 0);
  EXPECT(Write(&log, kBlock, 'a'));
  EXPECT_EQ(ReadPass(&log), std::string(kBlock, 'a'));
}

TEST_CASE("the reader sees each committed byte once, full blocks first") {
  BaseLog log(1, 0, 1);
  EXPECT(Write(&log, 10, 'a'));
  EXPECT(Write(&log, 20, 'b'));
  EXPECT_EQ(ReadPass(&log), std::string(10, 'a') + std::string(20, 'b'));
  EXPECT_EQ(ReadPass(&log), "");
  EXPECT(Write(&log, 5, 'c'));
  // The current block is retired when the next write does not fit.
  EXPECT(Write(&log, kBlock - 10, 'd'));
  EXPECT(Write(&log, 7, 'e'));
  EXPECT_EQ(ReadPass(&log),
            std::string(5, 'c') + std::string(kBlock - 10, 'd') + std::string(7, 'e'));
}

TEST_CASE("without overwrite a full log fails and counts writes until a pass recycles its blocks") {
  BaseLog log(1, 0, 1);
  const int blocks = log.BlockCount();
  for (int i = 0; i < blocks; i++) {
    CAPTURE(i);
    REQUIRE(Write(&log, kBlock, static_cast<char>('A' + i % 26)));
  }
  EXPECT_EQ(log.RemainingSpace(), 0u);
  EXPECT_FALSE(Write(&log, 1, 'x'));
  EXPECT_FALSE(Write(&log, 1, 'x'));
  EXPECT_EQ(log.OutOfSpaceCount(), 2);
  const std::string all = ReadPass(&log);
  REQUIRE_EQ(all.size(), blocks * kBlock);
  for (int i = 0; i < blocks; i++) {
    CAPTURE(i);
    EXPECT_EQ(all[i * kBlock], static_cast<char>('A' + i % 26));
  }
  EXPECT_EQ(log.RemainingSpace(), blocks * kBlock);
  EXPECT(Write(&log, 100, 'y'));
  EXPECT_EQ(ReadPass(&log), std::string(100, 'y'));
  EXPECT_EQ(log.OutOfSpaceCount(), 2);
}

TEST_CASE("in overwrite mode writes reuse the oldest full block") {
  BaseLog log(1, 1, 1);
  const int blocks = log.BlockCount();
  for (int i = 0; i < blocks + 3; i++) {
    CAPTURE(i);
    REQUIRE(Write(&log, kBlock, static_cast<char>('A' + i % 26)));
  }
  EXPECT_EQ(log.RemainingSpace(), blocks * kBlock);
  EXPECT_EQ(log.OutOfSpaceCount(), 0);
  const std::string all = ReadPass(&log);
  REQUIRE_EQ(all.size(), blocks * kBlock);
  // The three oldest blocks were overwritten: the pass starts at block 3.
  EXPECT_EQ(all[0], 'D');
  EXPECT_EQ(all.back(), static_cast<char>('A' + (blocks + 2) % 26));
}

TEST_CASE("records of many writing threads are each read exactly once") {
  const int kThreads = 8;
  const int kRecords = 20000;
  BaseLog log(16, 0);
  std::atomic<int> failed{0};
  std::set<std::pair<int, int>> seen;
  std::atomic<bool> done{false};
  int duplicates = 0;
  // The reader drains while the writers run.
  std::string pending;
  auto drain = [&] {
    log.InitReader();
    size_t n;
    while (const void* p = log.ReadNext(&n)) {
      const int* words = static_cast<const int*>(p);
      EXPECT_EQ(n % 32, 0u);
      for (size_t i = 0; i < n / 32; i++) {
        if (!seen.insert({words[i * 8], words[i * 8 + 1]}).second) duplicates++;
      }
    }
  };
  std::thread reader([&] {
    while (!done.load()) drain();
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; t++) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kRecords; i++) {
        int* p = static_cast<int*>(log.StartWrite(32));
        if (p == nullptr) {
          failed++;
          continue;
        }
        p[0] = t;
        p[1] = i;
        log.EndWrite(p, 32);
      }
    });
  }
  for (std::thread& w : writers) w.join();
  done = true;
  reader.join();
  drain();
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(failed.load(), log.OutOfSpaceCount());
  EXPECT_EQ(seen.size() + failed.load(), static_cast<size_t>(kThreads * kRecords));
}

}  // namespace
}  // namespace base
