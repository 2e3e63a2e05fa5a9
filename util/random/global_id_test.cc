#include "util/random/global_id.h"

#include <set>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("a thread's batch of 4096 identifiers shares one prefix") {
  util::random::ResetPerThreadGlobalIDGenerator();
  const uint64 first = util::random::NewGlobalID();
  const uint64 prefix = first & ~uint64{0xFFF};
  std::set<uint64> lows = {first & 0xFFF};
  for (int i = 1; i < 4096; ++i) {
    const uint64 id = util::random::NewGlobalID();
    EXPECT_EQ(id & ~uint64{0xFFF}, prefix);
    lows.insert(id & 0xFFF);
  }
  EXPECT_EQ(lows.size(), 4096u);
  EXPECT_NE(util::random::NewGlobalID() & ~uint64{0xFFF}, prefix);

  const uint64 before = util::random::NewGlobalID() & ~uint64{0xFFF};
  util::random::ResetPerThreadGlobalIDGenerator();
  EXPECT_NE(util::random::NewGlobalID() & ~uint64{0xFFF}, before);
}

TEST_CASE("threads hand out distinct identifiers") {
  std::vector<std::vector<uint64>> ids(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 10000; ++i) ids[t].push_back(util::random::NewGlobalID());
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<uint64> all;
  for (const auto& v : ids) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 40000u);
}

}  // namespace
