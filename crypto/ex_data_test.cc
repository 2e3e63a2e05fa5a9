#include "crypto/ex_data.h"

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

// Calls of the callbacks, in order.
std::vector<std::string> g_calls;

void RecordFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int index, long argl, void* argp) {
  g_calls.push_back("free " + std::to_string(index) + " " +
                    (ptr ? static_cast<const char*>(ptr) : "null") + " " +
                    std::to_string(argl) + " " + static_cast<const char*>(argp) + " " +
                    static_cast<const char*>(parent));
}

int ReplaceOnDup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** from_d, int index, long,
                 void*) {
  static char replaced[] = "replaced";
  g_calls.push_back("dup " + std::to_string(index));
  *from_d = replaced;
  return 1;
}

TEST_CASE("ex_data indices start after the reserved ones and never repeat") {
  CRYPTO_EX_DATA_CLASS plain = CRYPTO_EX_DATA_CLASS_INIT;
  CRYPTO_EX_DATA_CLASS with_app_data = CRYPTO_EX_DATA_CLASS_INIT_WITH_APP_DATA;
  int index = -1;
  REQUIRE(CRYPTO_get_ex_new_index(&plain, &index, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(index, 0);
  REQUIRE(CRYPTO_get_ex_new_index(&plain, &index, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(index, 1);
  REQUIRE(CRYPTO_get_ex_new_index(&with_app_data, &index, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(index, 1);
  for (CRYPTO_EX_DATA_CLASS* c : {&plain, &with_app_data}) {
    sk_pop_free(c->meth, free);
  }
}

TEST_CASE("ex_data stores and reads one pointer per index") {
  CRYPTO_EX_DATA ad;
  CRYPTO_new_ex_data(&ad);
  static char value[] = "v";
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 0), nullptr);
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, 5, value), 1);
  for (int i = 0; i < 5; i++) EXPECT_EQ(CRYPTO_get_ex_data(&ad, i), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 5), value);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, 6), nullptr);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, -1), nullptr);
  EXPECT_EQ(CRYPTO_set_ex_data(&ad, -1, value), 1);
  EXPECT_EQ(CRYPTO_get_ex_data(&ad, -1), nullptr);
  CRYPTO_EX_DATA_CLASS none = CRYPTO_EX_DATA_CLASS_INIT;
  CRYPTO_free_ex_data(&none, nullptr, &ad);
  EXPECT_EQ(ad.sk, nullptr);
}

TEST_CASE("ex_data duplication copies registered indices, through dup callbacks") {
  CRYPTO_EX_DATA_CLASS c = CRYPTO_EX_DATA_CLASS_INIT_WITH_APP_DATA;
  int plain_index, dup_index;
  REQUIRE(CRYPTO_get_ex_new_index(&c, &plain_index, 0, nullptr, nullptr, nullptr));
  REQUIRE(CRYPTO_get_ex_new_index(&c, &dup_index, 0, nullptr, ReplaceOnDup, nullptr));
  static char app[] = "app", plain[] = "plain", other[] = "other", unregistered[] = "u";
  CRYPTO_EX_DATA from, to, empty;
  CRYPTO_new_ex_data(&from);
  CRYPTO_new_ex_data(&to);
  CRYPTO_new_ex_data(&empty);

  g_calls.clear();
  EXPECT_EQ(CRYPTO_dup_ex_data(&c, &to, &empty), 1);
  EXPECT_EQ(to.sk, nullptr);
  EXPECT(g_calls.empty());

  CRYPTO_set_ex_data(&from, 0, app);
  CRYPTO_set_ex_data(&from, plain_index, plain);
  CRYPTO_set_ex_data(&from, dup_index, other);
  CRYPTO_set_ex_data(&from, 7, unregistered);
  EXPECT_EQ(CRYPTO_dup_ex_data(&c, &to, &from), 1);
  EXPECT_EQ(CRYPTO_get_ex_data(&to, 0), nullptr);  // the reserved index stays
  EXPECT_EQ(CRYPTO_get_ex_data(&to, plain_index), plain);
  EXPECT_EQ(std::string(static_cast<char*>(CRYPTO_get_ex_data(&to, dup_index))), "replaced");
  EXPECT_EQ(CRYPTO_get_ex_data(&to, 7), nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"dup 2"});

  CRYPTO_free_ex_data(&c, nullptr, &from);
  CRYPTO_free_ex_data(&c, nullptr, &to);
  sk_pop_free(c.meth, free);
}

TEST_CASE("ex_data free callbacks run in index order, with null for unset values") {
  CRYPTO_EX_DATA_CLASS c = CRYPTO_EX_DATA_CLASS_INIT;
  static char argp[] = "p", parent[] = "obj", first[] = "first";
  int i0, i1, i2;
  REQUIRE(CRYPTO_get_ex_new_index(&c, &i0, 10, argp, nullptr, RecordFree));
  REQUIRE(CRYPTO_get_ex_new_index(&c, &i1, 11, argp, nullptr, nullptr));
  REQUIRE(CRYPTO_get_ex_new_index(&c, &i2, 12, argp, nullptr, RecordFree));

  CRYPTO_EX_DATA never;
  CRYPTO_new_ex_data(&never);
  g_calls.clear();
  CRYPTO_free_ex_data(&c, parent, &never);
  EXPECT(g_calls.empty());

  CRYPTO_EX_DATA ad;
  CRYPTO_new_ex_data(&ad);
  CRYPTO_set_ex_data(&ad, i0, first);
  CRYPTO_free_ex_data(&c, parent, &ad);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"free 0 first 10 p obj", "free 2 null 12 p obj"}));
  EXPECT_EQ(ad.sk, nullptr);
  sk_pop_free(c.meth, free);
}

}  // namespace
