#include "crypto/refcount.h"

#include <signal.h>

#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("reference counts saturate at 0xFFFFFFFF") {
  struct Case {
    uint32_t before;
    int released;  // result of a decrement
    uint32_t after_dec;
    uint32_t after_inc;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFE, 0, 0xFFFFFFFD, 0xFFFFFFFF},
      {1, 1, 0, 2},
      {5, 0, 4, 6},
  };
  for (const Case& c : cases) {
    CAPTURE(c.before);
    CRYPTO_refcount_t count = c.before;
    EXPECT_EQ(CRYPTO_refcount_dec_and_test_zero(&count), c.released);
    EXPECT_EQ(count, c.after_dec);
    count = c.before;
    CRYPTO_refcount_inc(&count);
    EXPECT_EQ(count, c.after_inc);
  }
}

TEST_CASE("a decrement from zero aborts") {
  const testing::ChildResult r = testing::RunInChild([] {
    CRYPTO_refcount_t count = 0;
    CRYPTO_refcount_dec_and_test_zero(&count);
  });
  EXPECT_MESSAGE(r.signal == SIGABRT, r.Describe());
}

TEST_CASE("reference counts change atomically across threads") {
  CRYPTO_refcount_t count = 1;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    threads.emplace_back([&] {
      for (int j = 0; j < 20000; j++) CRYPTO_refcount_inc(&count);
      for (int j = 0; j < 20000; j++) EXPECT_FALSE(CRYPTO_refcount_dec_and_test_zero(&count));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(CRYPTO_refcount_dec_and_test_zero(&count), 1);
}

}  // namespace
