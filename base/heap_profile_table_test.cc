#include "base/heap_profile_table.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

void* TestAlloc(size_t size) { return malloc(size); }
void TestFree(void* p) { free(p); }

const void* P(uintptr_t a) { return reinterpret_cast<const void*>(a); }

const void* const kStackA[3] = {P(0x401000), P(0x402000), P(0x403000)};
const void* const kStackB[3] = {P(0x401000), P(0x402000), P(0x404000)};

TEST_CASE("HeapProfileTable: allocations from one stack share a bucket; frees are counted") {
  HeapProfileTable table(&TestAlloc, &TestFree);
  table.RecordAlloc(P(0x10000000), 16, 3, kStackA);
  table.RecordAlloc(P(0x10000100), 32, 3, kStackA);
  table.RecordAlloc(P(0x10000200), 8, 3, kStackB);  // same depth, other frames
  EXPECT(table.num_buckets() == 2);
  table.RecordFree(P(0x10000000));
  table.RecordFree(P(0x10000000));  // no longer known: nothing changes
  table.RecordFree(P(0x12345678));
  EXPECT(table.total().allocs == 3);
  EXPECT(table.total().frees == 1);
  EXPECT(table.total().alloc_size == 56);
  EXPECT(table.total().free_size == 16);

  size_t size = 0;
  EXPECT_FALSE(table.FindAlloc(P(0x10000000), &size));
  REQUIRE(table.FindAlloc(P(0x10000100), &size));
  EXPECT(size == 32);
  HeapProfileTable::AllocInfo info;
  REQUIRE(table.FindAllocDetails(P(0x10000200), &info));
  EXPECT(info.object_size == 8);
  REQUIRE(info.stack_depth == 3);
  EXPECT(info.call_stack[2] == P(0x404000));

  // A second record at the same address replaces the first.
  table.RecordAlloc(P(0x10000100), 64, 3, kStackB);
  REQUIRE(table.FindAlloc(P(0x10000100), &size));
  EXPECT(size == 64);
}

TEST_CASE("HeapProfileTable: FindInsideAlloc finds an object from inside, bounded by max_size") {
  HeapProfileTable table(&TestAlloc, &TestFree);
  const uintptr_t obj = 0x20000000;
  table.RecordAlloc(P(obj), 100, 3, kStackA);
  table.RecordAlloc(P(0x20010000), 0, 3, kStackA);  // zero-size object
  table.RecordAlloc(P(0x200FFF80), 0x100, 3, kStackA);  // crosses into the next cluster
  table.RecordAlloc(P(0x30000000), 4096, 3, kStackA);
  struct Case {
    uintptr_t ptr;
    size_t max_size;
    uintptr_t start;  // 0: not found
  } cases[] = {
      {obj, 1024, obj},
      {obj + 50, 1024, obj},
      {obj + 99, 1024, obj},
      {obj + 100, 1024, 0},  // one past the end
      {obj - 1, 1024, 0},
      {0x20010000, 1024, 0x20010000},
      {0x20010001, 1024, 0},
      {0x20100010, 1024, 0x200FFF80},
      {0x30000000 + 1000, 1024, 0x30000000},
      {0x30000000 + 2000, 1024, 0},  // starts more than max_size below
      {0x30000000 + 2000, 512, 0},
      {0x30000000 + 2000, 4096, 0x30000000},
      {0x30000000 + 4000, static_cast<size_t>(-1), 0x30000000},
      {0x50000, 1 << 30, 0},  // nothing below the first cluster to step to
  };
  for (const Case& c : cases) {
    CAPTURE(c.ptr);
    CAPTURE(c.max_size);
    const void* start = nullptr;
    size_t size = 0;
    const bool found = table.FindInsideAlloc(P(c.ptr), c.max_size, &start, &size);
    EXPECT(found == (c.start != 0));
    if (found) EXPECT(start == P(c.start));
  }
}

TEST_CASE("HeapProfileTable: live marks are used once by a non-live snapshot") {
  HeapProfileTable table(&TestAlloc, &TestFree);
  table.RecordAlloc(P(0x10000000), 16, 3, kStackA);
  table.RecordAlloc(P(0x10000100), 32, 3, kStackA);
  EXPECT(table.MarkAsLive(P(0x10000000)));
  EXPECT_FALSE(table.MarkAsLive(P(0x10000000)));
  EXPECT_FALSE(table.MarkAsLive(P(0x10000001)));

  HeapProfileTable::Snapshot* first = table.NonLiveSnapshot(nullptr);
  EXPECT(first->total().allocs == 1);
  EXPECT(first->total().alloc_size == 32);
  HeapProfileTable::Snapshot* second = table.NonLiveSnapshot(nullptr);
  EXPECT(second->total().allocs == 2);

  // Objects of a baseline are left out; new ones are not.
  table.RecordAlloc(P(0x10000200), 8, 3, kStackB);
  HeapProfileTable::Snapshot* since = table.NonLiveSnapshot(second);
  EXPECT(since->total().allocs == 1);
  EXPECT(since->total().alloc_size == 8);
  HeapProfileTable::Snapshot* all = table.TakeSnapshot();
  EXPECT(all->total().allocs == 3);
  HeapProfileTable::Snapshot* none = table.NonLiveSnapshot(all);
  EXPECT(none->empty());
  for (auto* s : {first, second, since, all, none}) table.ReleaseSnapshot(s);

  table.MarkAsIgnored(P(0x10000100));
  std::vector<std::pair<const void*, bool>> seen;
  table.IterateAllocs(
      [](const void* ptr, const HeapProfileTable::AllocInfo& info, void* arg) {
        static_cast<std::vector<std::pair<const void*, bool>>*>(arg)->emplace_back(ptr,
                                                                                   info.ignored);
      },
      &seen);
  REQUIRE(seen.size() == 3);
  for (const auto& [ptr, ignored] : seen) EXPECT(ignored == (ptr == P(0x10000100)));
}

TEST_CASE("HeapProfileTable: bucket lines and their truncation") {
  HeapProfileTable::Bucket b;
  memset(&b, 0, sizeof(b));
  b.allocs = 2;
  b.frees = 1;
  b.alloc_size = 48;
  b.free_size = 16;
  const void* stack[2] = {P(0x1234), P(0x7f0000001234)};
  b.stack = stack;
  b.depth = 2;
  struct Case {
    int bufsize;
    const char* text;
    bool truncated;
  } cases[] = {
      {200, "     1:       32 [     2:       48] @ 0x00001234 0x7f0000001234\n", false},
      {64, "     1:       32 [     2:       48] @ 0x00001234 0x7f0000001234", true},
      {50, "     1:       32 [     2:       48] @ 0x00001234", true},
      {20, "", true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.bufsize);
    char buf[200];
    bool truncated = false;
    HeapProfileTable::Stats sum = {};
    const int len =
        HeapProfileTable::UnparseBucket(b, buf, 0, c.bufsize, "", &sum, &truncated);
    EXPECT(std::string(buf, static_cast<size_t>(len)) == c.text);
    EXPECT(truncated == c.truncated);
    EXPECT(sum.allocs == 2);
    EXPECT(sum.free_size == 16);
  }
}

// Names every frame "f<address>".
class FakeSymbolizer : public HeapProfileTable::Symbolizer {
 public:
  bool Run(const void* pc, char* out, int size) override {
    snprintf(out, static_cast<size_t>(size), "f%lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pc)));
    return true;
  }
  bool IsRepeatable() const override { return true; }
};

TEST_CASE("HeapProfileTable: leak reports group by stack, largest first, up to the limit") {
  testing::TempDir dir;
  const std::string file = dir.File("leaks.heap");
  struct Case {
    int max_leaks;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {3,
       {"Leak check foo detected leaks of 150 bytes in 6 objects", "The 3 largest leaks:",
        "Skipping leaks numbered 3..4", "Leak of 50 bytes in 2 objects allocated from:\n",
        "\t@ 0x501000 f501000\n"},
       {"Leak of 10 bytes"}},
      {0, {"The 5 largest leaks:", "Leak of 10 bytes in 1 objects"}, {"Skipping"}},
      {-1, {"The 5 largest leaks:"}, {"Skipping"}},
      {5, {"The 5 largest leaks:"}, {"Skipping"}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.max_leaks);
    const testing::ChildResult r = testing::RunInChild([&] {
      FLAGS_heap_check_max_leaks = c.max_leaks;
      HeapProfileTable table(&TestAlloc, &TestFree);
      // Five stacks: 50 (two objects), 40, 30, 20 and 10 bytes.
      const int sizes[] = {25, 40, 30, 20, 10};
      for (int i = 0; i < 5; i++) {
        const void* stack[1] = {P(0x501000 + 0x1000 * static_cast<uintptr_t>(i))};
        table.RecordAlloc(P(0x10000000 + 0x100 * static_cast<uintptr_t>(i)),
                          static_cast<size_t>(sizes[i]), 1, stack);
      }
      const void* stack0[1] = {P(0x501000)};
      table.RecordAlloc(P(0x10001000), 25, 1, stack0);
      HeapProfileTable::Snapshot* leaks = table.NonLiveSnapshot(nullptr);
      FakeSymbolizer symbolizer;
      leaks->ReportLeaks(&symbolizer, "foo", file.c_str());
      table.ReleaseSnapshot(leaks);
    });
    REQUIRE(r.exited);
    for (const std::string& text : c.present) {
      CAPTURE(text);
      EXPECT(r.err.find(text) != std::string::npos);
    }
    for (const std::string& text : c.absent) {
      CAPTURE(text);
      EXPECT(r.err.find(text) == std::string::npos);
    }
    const size_t largest = r.err.find("Leak of 50 bytes");
    const size_t next = r.err.find("Leak of 40 bytes");
    EXPECT(largest < next);
  }
  const std::string profile = testing::ReadFileOrDie(file);
  EXPECT(profile.rfind("heap profile:      6:      150 [     6:      150] @ heapprofile\n", 0) ==
         0);
  EXPECT(profile.find("     1:       25 [     1:       25] @ 0x00501000\n") != std::string::npos);
  EXPECT(profile.find("\nMAPPED_LIBRARIES:\n") != std::string::npos);
}

TEST_CASE("HeapProfileTable: the profile of an empty snapshot, and an unwritable file") {
  testing::TempDir dir;
  HeapProfileTable table(&TestAlloc, &TestFree);
  HeapProfileTable::Snapshot* empty = table.TakeSnapshot();
  EXPECT(empty->empty());
  HeapProfileTable::Bucket total;
  memset(&total, 0, sizeof(total));
  HeapProfileTable::AllocationMap map(&TestAlloc, &TestFree);
  const std::string file = dir.File("empty.heap");
  REQUIRE(HeapProfileTable::WriteProfile(file.c_str(), total, &map));
  const std::string profile = testing::ReadFileOrDie(file);
  const std::string head =
      "heap profile:      0:        0 [     0:        0] @ heapprofile\n\nMAPPED_LIBRARIES:\n";
  EXPECT(profile.substr(0, head.size()) == head);
  EXPECT(profile.find("[stack]") != std::string::npos);
  table.ReleaseSnapshot(empty);

  const testing::ChildResult r = testing::RunInChild([&] {
    HeapProfileTable::AllocationMap m(&TestAlloc, &TestFree);
    if (HeapProfileTable::WriteProfile((dir.path() + "/no/such/dir/x.heap").c_str(), total, &m)) {
      _exit(3);
    }
  });
  EXPECT(r.exited);
  EXPECT(r.exit_code == 0);
  EXPECT(r.err.find("Failed dumping filtered heap profile to ") != std::string::npos);
}

}  // namespace
