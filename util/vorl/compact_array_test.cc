#include "util/vorl/compact_array.h"

#include <stdint.h>
#include <unistd.h>

#include <vector>

#include "base/log_message.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/libc_allocator_with_realloc.h"

namespace {

// A 24-byte plain record, as the disk records are.
struct Rec {
  uint64_t a, b, c;
};
typedef compact_array<Rec, libc_allocator_with_realloc<Rec>> Recs;
typedef compact_array<uint8_t, libc_allocator_with_realloc<uint8_t>> Bytes;
typedef compact_array<int, libc_allocator_with_realloc<int>> Ints;

std::vector<int> Contents(const Ints& a) { return std::vector<int>(a.begin(), a.end()); }

TEST_CASE("a compact array takes 16 bytes and grows exactly below 64, by doubling above") {
  EXPECT_EQ(sizeof(Recs), 16u);
  Recs recs;
  EXPECT_EQ(recs.capacity(), 0u);
  std::vector<uint32_t> capacities;
  for (uint64_t i = 0; i < 130; ++i) {
    recs.push_back(Rec{i, i, i});
    capacities.push_back(recs.capacity());
  }
  for (uint32_t i = 0; i < 63; ++i) EXPECT_EQ(capacities[i], i + 1);
  EXPECT_EQ(capacities[63], 64u);
  EXPECT_EQ(capacities[64], 128u);
  EXPECT_EQ(capacities[129], 256u);
  EXPECT_EQ(recs[129].b, 129u);
  EXPECT_EQ(recs.back().c, 129u);
}

TEST_CASE("reserve rounds up from 64 and never shrinks") {
  Ints a;
  a.reserve(100);
  EXPECT_EQ(a.capacity(), 128u);
  a.reserve(10);
  EXPECT_EQ(a.capacity(), 128u);
  Ints b;
  b.reserve(10);
  EXPECT_EQ(b.capacity(), 10u);
}

TEST_CASE("insert and erase keep the order and the capacity") {
  Ints a;
  for (int i = 0; i < 6; ++i) a.push_back(i);
  EXPECT_EQ(*a.insert(a.begin(), -1), -1);
  EXPECT(Contents(a) == (std::vector<int>{-1, 0, 1, 2, 3, 4, 5}));
  const uint32_t cap = a.capacity();
  int* next = a.erase(a.begin() + 2, a.begin() + 5);
  EXPECT_EQ(*next, 4);
  EXPECT(Contents(a) == (std::vector<int>{-1, 0, 4, 5}));
  EXPECT_EQ(a.capacity(), cap);
  const int more[] = {7, 8};
  a.insert(a.begin() + 1, more, more + 2);
  EXPECT(Contents(a) == (std::vector<int>{-1, 7, 8, 0, 4, 5}));
  a.insert(a.end(), a[0]);  // a value from the array itself
  EXPECT_EQ(a.back(), -1);
  a.clear();
  EXPECT(a.empty());
  EXPECT_EQ(a.capacity(), 7u);
}

TEST_CASE("assignment copies the elements and keeps a larger block") {
  Ints three, five;
  for (int i = 0; i < 3; ++i) three.push_back(i);
  for (int i = 10; i < 15; ++i) five.push_back(i);
  Ints a = five;
  a = three;
  EXPECT(Contents(a) == (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.capacity(), 5u);
  Ints b = three;
  b = five;
  EXPECT(Contents(b) == (std::vector<int>{10, 11, 12, 13, 14}));
  EXPECT_GE(b.capacity(), 5u);
  b = b;
  EXPECT_EQ(b.size(), 5u);
}

TEST_CASE("indexing at size() stops the process") {
  Ints a;
  a.push_back(1);
  EXPECT_DEATH(a[1], "n < size_");
}

TEST_CASE("a full compact array rejects further elements with its two texts") {
  Bytes full;
  std::vector<uint8_t> data(Bytes::kMaxSize, 7);
  full.insert(full.end(), data.begin(), data.end());
  REQUIRE(full.size() == 16777215u);
  const uint8_t one[] = {1};
  EXPECT_DEATH(full.insert(full.begin(), 1), "compact_array size cannot excced 16777215");
  EXPECT_DEATH(full.insert(full.end(), one, one + 1), "compact_array size cannot exceed 16777215");
  EXPECT_DEATH(full.push_back(1), "compact_array size cannot excced 16777215");
  const testing::ChildResult kept = testing::RunInChild([&] {
    base::internal::SetExitOnDFatal(false);
    if (full.insert(full.begin(), 1) != full.end()) _exit(3);
    full.insert(full.end(), one, one + 1);
    if (full.size() != 16777215u || full[0] != 7) _exit(4);
  });
  EXPECT(kept.exited);
  EXPECT_EQ(kept.exit_code, 0);
  EXPECT(kept.err.find("compact_array size cannot excced 16777215") != std::string::npos);
  EXPECT(kept.err.find("compact_array size cannot exceed 16777215") != std::string::npos);
}

}  // namespace
