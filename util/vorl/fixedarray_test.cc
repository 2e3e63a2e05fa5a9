#include "util/vorl/fixedarray.h"

#include <string.h>
#include <sys/uio.h>

#include <new>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Whether the array keeps its elements inside its own object.
template <typename A>
bool IsInline(const A& a) {
  const char* object = reinterpret_cast<const char*>(&a);
  const char* data = reinterpret_cast<const char*>(a.data());
  return data >= object && data < object + sizeof(a);
}

struct Record256 {
  char bytes[256];
};
struct Record128 {
  char bytes[128];
};

template <typename T, long S>
bool InlineAtLength(size_t n) {
  FixedArray<T, S> a(n);
  return IsInline(a);
}

TEST_CASE("FixedArray keeps 256 bytes' worth inline by default, or its explicit count") {
  struct Case {
    const char* name;
    bool (*inline_at)(size_t);
    size_t length;
    bool is_inline;
  };
  const Case cases[] = {
      {"char, 256", &InlineAtLength<char, -1>, 256, true},
      {"char, 257", &InlineAtLength<char, -1>, 257, false},
      {"unsigned char, 256", &InlineAtLength<unsigned char, -1>, 256, true},
      {"iovec, 16", &InlineAtLength<iovec, -1>, 16, true},
      {"iovec, 17", &InlineAtLength<iovec, -1>, 17, false},
      {"128-byte record, 2", &InlineAtLength<Record128, -1>, 2, true},
      {"128-byte record, 3", &InlineAtLength<Record128, -1>, 3, false},
      {"256-byte record, 1", &InlineAtLength<Record256, -1>, 1, true},
      {"256-byte record, 2", &InlineAtLength<Record256, -1>, 2, false},
      {"char with 32 inline, 32", &InlineAtLength<char, 32>, 32, true},
      {"char with 32 inline, 33", &InlineAtLength<char, 32>, 33, false},
      {"pointers with 32 inline, 32", &InlineAtLength<void*, 32>, 32, true},
      {"char with 2048 inline, 2048", &InlineAtLength<char, 2048>, 2048, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(c.inline_at(c.length), c.is_inline);
  }
  EXPECT_GE(sizeof(FixedArray<char>), 256u);
  EXPECT_LT(sizeof(FixedArray<char>), 256u + 32);
}

TEST_CASE("a heap-held FixedArray has room for exactly its elements") {
  FixedArray<long> a(257);
  EXPECT_EQ(a.size(), 257u);
  EXPECT_EQ(a.memsize(), 257 * sizeof(long));
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<long>(i);
  EXPECT_EQ(a[256], 256);
  FixedArray<char> c(300);
  EXPECT_EQ(c.memsize(), 300u);
}

TEST_CASE("a zero-length FixedArray uses its inline space") {
  FixedArray<char> a(0);
  EXPECT_EQ(a.size(), 0u);
  EXPECT(a.data() != nullptr);
  EXPECT(IsInline(a));
  EXPECT(a.get() == a.data());
}

// Out of line, so that the compiler keeps the fill although the storage is
// then reused for a new object.
__attribute__((noinline)) void Fill5A(unsigned char* p, size_t n) { memset(p, 0x5A, n); }

TEST_CASE("trivial elements are left as they were, not zeroed") {
  typedef FixedArray<char, 16> Array;
  alignas(Array) unsigned char storage[sizeof(Array)];
  Fill5A(storage, sizeof(storage));
  Array* a = new (storage) Array(16);
  asm volatile("" : : "r"(a) : "memory");  // read the bytes as they are
  unsigned char first[16];
  memcpy(first, a->data(), sizeof(first));
  for (unsigned char byte : first) EXPECT_EQ(byte, 0x5A);
  a->~Array();
}

std::vector<std::string> order;

struct Ordered {
  Ordered() : id(next_id++) { order.push_back("make " + std::to_string(id)); }
  ~Ordered() { order.push_back("destroy " + std::to_string(id)); }
  static int next_id;
  int id;
};
int Ordered::next_id = 0;

TEST_CASE("class elements are built first to last and destroyed last to first") {
  for (size_t n : {2, 9}) {  // inline (2 fit) and on the heap
    CAPTURE(n);
    order.clear();
    Ordered::next_id = 0;
    { FixedArray<Ordered, 2> a(n); }
    REQUIRE_EQ(order.size(), 2 * n);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(order[i], "make " + std::to_string(i));
      EXPECT_EQ(order[n + i], "destroy " + std::to_string(n - 1 - i));
    }
  }
  FixedArray<std::string> strings(20);
  strings[19] = std::string(100, 's');
  EXPECT(strings[0].empty());
}

TEST_CASE("operator[] checks the index against the size") {
  FixedArray<int> a(4);
  a[3] = 42;
  EXPECT_EQ(a[3], 42);
  EXPECT_DEATH(a[4], "Check failed: i < size() (4 vs. 4) ");
  const FixedArray<char, 32> c(40);
  EXPECT_DEATH(c[static_cast<size_t>(-1)], "Check failed: i < size() (18446744073709551615 vs. 40) ");
}

}  // namespace
