#include "util/sig/scoped_ptr_ssl.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Stand-ins for a crypto library's object type and free function, which
// record what they are asked to free.
struct bignum_st {
  int id;
};
std::vector<int> freed;
void CountingFree(bignum_st* b) {
  freed.push_back(b->id);
  delete b;
}

// Text the library hands out as malloc'ed memory, released with free().
void FreeText(char* s) {
  freed.push_back(-1);
  free(s);
}

typedef scoped_ptr_tessel_void<bignum_st, CountingFree> ScopedBignum;

static_assert(sizeof(ScopedBignum) == sizeof(void*));

TEST_CASE("an owner frees its object once when it ends, and an empty owner frees nothing") {
  freed.clear();
  { ScopedBignum empty(nullptr); }
  EXPECT(freed.empty());
  {
    ScopedBignum owner(new bignum_st{7});
    EXPECT_EQ(owner->id, 7);
    EXPECT_EQ(owner.get()->id, 7);
  }
  EXPECT_EQ(freed, std::vector<int>{7});

  freed.clear();
  { scoped_ptr_tessel_void<char, FreeText> text(strdup("CN=example")); }
  EXPECT_EQ(freed, std::vector<int>{-1});
}

TEST_CASE("reset frees the old object exactly once and frees nothing on an empty owner") {
  freed.clear();
  ScopedBignum owner(nullptr);
  owner.reset(new bignum_st{1});
  EXPECT(freed.empty());
  owner.reset(new bignum_st{2});
  EXPECT_EQ(freed, std::vector<int>{1});
  owner.reset(nullptr);
  EXPECT_EQ(freed, (std::vector<int>{1, 2}));
  EXPECT(owner.get() == nullptr);
  EXPECT(owner.operator->() == nullptr);
}

TEST_CASE("after release the owner frees nothing and the object stays valid") {
  freed.clear();
  bignum_st* kept;
  {
    ScopedBignum owner(new bignum_st{3});
    kept = owner.release();
    EXPECT(owner.get() == nullptr);
  }
  EXPECT(freed.empty());
  EXPECT_EQ(kept->id, 3);
  CountingFree(kept);
}

TEST_CASE("reset to the object already owned is refused") {
  EXPECT_DEATH(
      {
        ScopedBignum owner(new bignum_st{4});
        owner.reset(owner.get());
      },
      "Check failed: p == nullptr || p != ptr_ reset to the object already owned");
}

}  // namespace
