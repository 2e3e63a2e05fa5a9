#include "corevane/api/base/pile.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "base/sysinfo.h"
#include "corevane/api/base/affinity.h"
#include "corevane/api/base/testing/on_cpu.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

template <typename T>
class PileTestPeer {
 public:
  static void SetCount(Pile<T>* pile, int cpu, int64_t n) { *pile->Count(cpu) = n; }
};

namespace {

// 16 bytes, like the RCU domains' queued callbacks.
struct Item {
  int64_t thread;
  int64_t sequence;
};

using testing::OnCpu;

int FirstCpu() { return internal::AllowedCpus().front(); }

std::vector<Item>* seen = nullptr;
void Collect(Item item) { seen->push_back(item); }

TEST_CASE("slices double in size and pages map to them") {
  struct Case {
    int64_t page;
    int slice;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3},
                        {1022, 9}, {1023, 10}, {(1 << 20) - 2, 19}};
  for (const Case& c : cases) {
    CAPTURE(c.page);
    EXPECT_EQ(PercpuGrowingArray::PageToSlice(c.page), c.slice);
  }
  EXPECT_EQ(Log2Floor(0), 0);
  EXPECT_EQ(Log2Floor(1), 0);
  EXPECT_EQ(Log2Floor(2), 1);
  EXPECT_EQ(PercpuGrowingArray::SliceSize(3), 4096u * 8);
  EXPECT_EQ(PercpuGrowingArray::kPages, 1048575);
  EXPECT_EQ(Pile<Item>::items_per_page(), 256);
  EXPECT_EQ(Pile<Item>::max_items_per_cpu(), 268435200);
  std::vector<int> range;
  for (int i : Range(2, 5)) range.push_back(i);
  EXPECT(range == (std::vector<int>{2, 3, 4}));
  for (int i : Range(3, 1)) range.push_back(i);  // empty
  EXPECT_EQ(range.size(), 3u);
}

TEST_CASE("items 255, 256, 767 and 768 land on pages 0 to 3") {
  Pile<Item> pile;
  pile.Init();
  const int cpu = FirstCpu();
  OnCpu(cpu, [&] {
    for (int64_t i = 0; i < 769; ++i) pile.Add(Item{7, i});
  });
  EXPECT_EQ(pile.count(cpu), 769);
  struct Case {
    int64_t item;
    int64_t page;
    int slice;
  };
  const Case cases[] = {{255, 0, 0}, {256, 1, 1}, {767, 2, 1}, {768, 3, 2}};
  for (const Case& c : cases) {
    CAPTURE(c.item);
    EXPECT_EQ(c.item / 256, c.page);
    EXPECT_EQ(PercpuGrowingArray::PageToSlice(c.page), c.slice);
    const Item* stored =
        reinterpret_cast<const Item*>(pile.array().GetPage(c.page, cpu)) + c.item % 256;
    EXPECT_EQ(stored->sequence, c.item);
  }
  // Pages 1 and 2 are the two pages of slice 1, one after the other.
  EXPECT_EQ(pile.array().GetPage(2, cpu) - pile.array().GetPage(1, cpu), 4096);
  std::vector<Item> items;
  seen = &items;
  pile.Iterate(&Collect);
  REQUIRE_EQ(items.size(), 769u);
  for (int64_t i = 0; i < 769; ++i) EXPECT_EQ(items[i].sequence, i);
  EXPECT(pile.empty());
}

TEST_CASE("Iterate on an empty pile calls nothing and still visits every CPU") {
  Pile<Item> pile;
  pile.Init();
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) EXPECT_EQ(pile.mark(cpu), 20);
  std::vector<Item> items;
  seen = &items;
  pile.Iterate(&Collect);
  EXPECT(items.empty());
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) EXPECT_EQ(pile.mark(cpu), 1);
}

TEST_CASE("a walk gives back only what neither it nor the one before needed") {
  Pile<Item> pile;
  pile.Init();
  const int cpu = FirstCpu();
  auto fill = [&](int64_t n) {
    OnCpu(cpu, [&] {
      for (int64_t i = 0; i < n; ++i) pile.Add(Item{0, i});
    });
  };
  auto mapped = [&] {
    std::vector<int> slices;
    for (int s = 0; s < PercpuGrowingArray::kNumSlices; ++s) {
      if (pile.array().SliceMapped(s, cpu)) slices.push_back(s);
    }
    return slices;
  };
  std::vector<Item> items;
  seen = &items;
  fill(300000);
  EXPECT(mapped() == (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  pile.Iterate(&Collect);
  EXPECT_EQ(items.size(), 300000u);
  EXPECT_EQ(pile.mark(cpu), 19);
  EXPECT_EQ(mapped().size(), 11u);  // everything kept
  fill(10);
  pile.Iterate(&Collect);
  EXPECT_EQ(pile.mark(cpu), 4);
  EXPECT_EQ(mapped().size(), 11u);  // only slice 19 up, nothing mapped there
  fill(10);
  pile.Iterate(&Collect);
  EXPECT_EQ(pile.mark(cpu), 4);
  EXPECT(mapped() == (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(items.size(), 300020u);
}

TEST_CASE("threads racing to map one slice leave one mapping") {
  for (int round = 0; round < 20; ++round) {
    PercpuGrowingArray array;
    array.Init();
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<char*> pages(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        ++ready;
        while (!go.load()) {
        }
        array.Ensure(5, 0);  // slice 2
        pages[t] = array.GetPage(5, 0);
      });
    }
    while (ready.load() < 8) {
    }
    go = true;
    for (std::thread& t : threads) t.join();
    for (char* p : pages) EXPECT_EQ(p, pages[0]);
    pages[0][4095] = 1;  // writable
  }
}

TEST_CASE("items added by many threads are each walked exactly once") {
  Pile<Item> pile;
  pile.Init();
  const int kThreads = 8, kItems = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) pile.Add(Item{t, i});
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<Item> items;
  seen = &items;
  pile.Iterate(&Collect);
  EXPECT_EQ(items.size(), static_cast<size_t>(kThreads * kItems));
  std::map<int64_t, std::vector<int64_t>> by_thread;
  for (const Item& item : items) by_thread[item.thread].push_back(item.sequence);
  for (auto& entry : by_thread) {
    const int64_t thread = entry.first;
    std::vector<int64_t>& sequences = entry.second;
    CAPTURE(thread);
    std::sort(sequences.begin(), sequences.end());
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(sequences[i], i);
  }
}

TEST_CASE("a CPU's item beyond the pile's capacity is fatal") {
  Pile<Item> pile;
  pile.Init();
  const int cpu = FirstCpu();
  PileTestPeer<Item>::SetCount(&pile, cpu, Pile<Item>::max_items_per_cpu());
  EXPECT_DEATH(OnCpu(cpu, [&] { pile.Add(Item{0, 0}); }),
               "Check i < max_items_per_cpu() failed: used too many items in a Pile. I am "
               "truly impressed this triggered.");
  PileTestPeer<Item>::SetCount(&pile, cpu, 0);
}

TEST_CASE("a static pile works after its linker-initialised Init") {
  alignas(Pile<Item>) static char storage[sizeof(Pile<Item>)];  // zero, never constructed
  Pile<Item>* pile = reinterpret_cast<Pile<Item>*>(storage);
  pile->Init(::base::LINKER_INITIALIZED);
  pile->Add(Item{1, 2});
  std::vector<Item> items;
  seen = &items;
  pile->Iterate(&Collect);
  REQUIRE_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].sequence, 2);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_CASE("a slice that cannot be mapped is fatal") {
  auto map_too_much = [] {
    PercpuGrowingArray array;
    array.Init();
    const rlimit limit = {rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    array.Ensure((1 << 20) - 2, 0);  // slice 19: 2 GiB
  };
  EXPECT_DEATH(map_too_much(), "Mapping slice 19 on 0 failed: 12");
}
#endif

}  // namespace
}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane
