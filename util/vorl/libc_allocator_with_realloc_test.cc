#include "util/vorl/libc_allocator_with_realloc.h"

#include <malloc.h>
#include <string.h>

#include <limits>

#include "base/integral_types.h"
#include "testing/test.h"

namespace {

template <size_t N>
struct Bytes {
  char b[N];
};

TEST_CASE("reallocate keeps the bytes of the block it resizes") {
  libc_allocator_with_realloc<uint64> alloc;
  uint64* p = alloc.allocate(4);
  REQUIRE(p != nullptr);
  for (uint64 i = 0; i < 4; ++i) p[i] = i * 7;
  p = alloc.reallocate(p, 4096);
  REQUIRE(p != nullptr);
  EXPECT_GE(malloc_usable_size(p), 4096 * sizeof(uint64));
  for (uint64 i = 0; i < 4; ++i) EXPECT_EQ(p[i], i * 7);
  p = alloc.reallocate(p, 2);
  REQUIRE(p != nullptr);
  EXPECT_EQ(p[1], 7u);
  // Any instance, for any element type, frees what another allocated.
  libc_allocator_with_realloc<char> other(alloc);
  other.deallocate(reinterpret_cast<char*>(p), 16);
}

TEST_CASE("a failed reallocation returns null and leaves the block valid") {
  libc_allocator_with_realloc<uint64> alloc;
  uint64* p = alloc.allocate(1);
  REQUIRE(p != nullptr);
  *p = 42;
  // Opaque to the compiler, which would refuse the size at build time.
  volatile size_t huge = alloc.max_size();
  EXPECT(alloc.reallocate(p, huge) == nullptr);
  EXPECT_EQ(*p, 42u);
  alloc.deallocate(p, 1);
}

TEST_CASE("max_size is the largest size_t divided by the element size") {
  const size_t max = std::numeric_limits<size_t>::max();
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<8>>().max_size(), 2305843009213693951u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<16>>().max_size(), 1152921504606846975u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<24>>().max_size(), 768614336404564650u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<32>>().max_size(), 576460752303423487u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<40>>().max_size(), 461168601842738790u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<48>>().max_size(), 384307168202282325u);
  EXPECT_EQ(libc_allocator_with_realloc<Bytes<48>>().max_size(), max / 48);
}

}  // namespace
