#include "crypto/x509/x509.h"

#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("a certificate lives until its last reference is given back") {
  X509* x = X509_new();
  REQUIRE(x != nullptr);
  EXPECT_EQ(x->ref_count.load(), 1u);
  EXPECT(X509_up_ref(x) == x);
  EXPECT_EQ(x->ref_count.load(), 2u);
  X509_free(x);
  EXPECT_EQ(x->ref_count.load(), 1u);
  X509_free(x);  // the sanitizer run reports a leak or a second release
  X509_free(nullptr);
}

TEST_CASE("references taken and given back on many threads leave one") {
  X509* x = X509_new();
  REQUIRE(x != nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([x] {
      for (int i = 0; i < 10000; i++) X509_free(X509_up_ref(x));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(x->ref_count.load(), 1u);
  X509_free(x);
}

TEST_CASE("a certificate stack holds the certificates it is given") {
  X509* x = X509_new();
  REQUIRE(x != nullptr);
  stack_st_X509* chain = sk_X509_new_null();
  REQUIRE(chain != nullptr);
  EXPECT_EQ(sk_X509_push(chain, x), 1u);
  EXPECT(sk_X509_value(chain, 0) == x);
  EXPECT_EQ(x->ref_count.load(), 1u);  // the stack takes no reference
  sk_X509_free(chain);
  X509_free(x);
}

}  // namespace
