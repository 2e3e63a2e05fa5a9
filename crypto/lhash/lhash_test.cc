#include "crypto/lhash/lhash.h"

#include <string.h>

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("lh_strhash keeps 64 bits between steps") {
  EXPECT_EQ(lh_strhash(nullptr), 0u);
  EXPECT_EQ(lh_strhash(""), 0u);
  EXPECT_EQ(lh_strhash("a"), 0x1E6C0u);
  EXPECT_EQ(lh_strhash("abc"), 0xF547AD32u);
}

std::vector<std::string> Keys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; i++) keys.push_back("key" + std::to_string(i));
  return keys;
}

TEST_CASE("lhash grows to 32 buckets at the 48th insert and shrinks to 16 at 31 items") {
  std::vector<std::string> keys = Keys(48);
  _LHASH* lh = lh_new(nullptr, nullptr);
  REQUIRE(lh != nullptr);
  for (int i = 0; i < 48; i++) {
    void* old;
    REQUIRE(lh_insert(lh, &old, keys[i].data()));
    EXPECT_EQ(old, nullptr);
    CAPTURE(i);
    EXPECT_EQ(lh->num_buckets, i + 1 < 48 ? 16u : 32u);
  }
  for (int i = 47; i >= 0; i--) {
    EXPECT_EQ(lh_delete(lh, keys[i].c_str()), keys[i].data());
    CAPTURE(i);
    EXPECT_EQ(lh->num_buckets, i <= 31 ? 16u : 32u);  // i items remain
  }
  EXPECT_EQ(lh_num_items(lh), 0u);
  EXPECT_EQ(lh_delete(lh, "absent"), nullptr);
  lh_free(lh);
}

TEST_CASE("lhash insert of an equal key replaces the pointer") {
  _LHASH* lh = lh_new(nullptr, nullptr);
  char a[] = "same", b[] = "same";
  void* old;
  REQUIRE(lh_insert(lh, &old, a));
  REQUIRE(lh_insert(lh, &old, b));
  EXPECT_EQ(old, a);
  EXPECT_EQ(lh_num_items(lh), 1u);
  EXPECT_EQ(lh_retrieve(lh, "same"), b);
  EXPECT_EQ(lh_retrieve(lh, "other"), nullptr);
  lh_free(lh);
}

struct DoallState {
  _LHASH* lh;
  int visited;
};

TEST_CASE("lh_doall may delete the item it is given, resizing only afterwards") {
  std::vector<std::string> keys = Keys(100);
  _LHASH* lh = lh_new(nullptr, nullptr);
  for (std::string& k : keys) {
    void* old;
    REQUIRE(lh_insert(lh, &old, k.data()));
  }
  REQUIRE_EQ(lh->num_buckets, 64u);
  DoallState state = {lh, 0};
  lh_doall_arg(
      lh,
      [](void* data, void* arg) {
        DoallState* s = static_cast<DoallState*>(arg);
        s->visited++;
        EXPECT_EQ(lh_delete(s->lh, data), data);
        EXPECT_EQ(s->lh->num_buckets, 64u);
      },
      &state);
  EXPECT_EQ(state.visited, 100);
  EXPECT_EQ(lh_num_items(lh), 0u);
  EXPECT_EQ(lh->num_buckets, 32u);  // one halving, at the end of the walk
  lh_doall(nullptr, nullptr);
  lh_free(lh);
}

TEST_CASE("lhash with caller hash and compare functions") {
  _LHASH* lh = lh_new([](const void* p) { return static_cast<uint32_t>(*static_cast<const int*>(p) % 7); },
                      [](const void* a, const void* b) {
                        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
                      });
  std::vector<int> values(200);
  for (int i = 0; i < 200; i++) {
    values[i] = i;
    void* old;
    REQUIRE(lh_insert(lh, &old, &values[i]));
  }
  for (int i = 0; i < 200; i++) {
    int key = i;
    EXPECT_EQ(lh_retrieve(lh, &key), &values[i]);
  }
  int seen = 0;
  lh_doall_arg(lh, [](void*, void* arg) { ++*static_cast<int*>(arg); }, &seen);
  EXPECT_EQ(seen, 200);
  lh_free(lh);
}

}  // namespace
