#include "crypto/rsa/rsa.h"

#include <string>
#include <vector>

#include "crypto/engine/engine.h"
#include "crypto/err/err.h"
#include "testing/test.h"

namespace {

std::vector<std::string> g_calls;

int CountingInit(RSA*) {
  g_calls.push_back("init");
  return 1;
}
int RefusingInit(RSA*) {
  g_calls.push_back("refuse");
  return 0;
}
int CountingFinish(RSA*) {
  g_calls.push_back("finish");
  return 1;
}
size_t FixedSize(const RSA*) { return 77; }
int NoSha1(const RSA*, const EVP_MD* md) { return md != EVP_sha1(); }

RSA_METHOD EngineMethod() {
  RSA_METHOD m{};
  m.common.is_static = 1;
  m.init = CountingInit;
  m.finish = CountingFinish;
  m.size = FixedSize;
  m.supports_digest = NoSha1;
  m.flags = RSA_FLAG_OPAQUE | RSA_FLAG_NO_BLINDING;
  return m;
}

TEST_CASE("a key made with an engine takes its method, flags and hooks") {
  static const RSA_METHOD kMethod = EngineMethod();
  ENGINE* engine = ENGINE_new();
  REQUIRE(ENGINE_set_RSA_method(engine, &kMethod, sizeof(kMethod)));
  g_calls.clear();
  RSA* rsa = RSA_new_method(engine);
  ENGINE_free(engine);  // keys keep the table, not the engine
  REQUIRE(rsa != nullptr);
  EXPECT_EQ(rsa->method, &kMethod);
  EXPECT_EQ(rsa->flags, RSA_FLAG_OPAQUE | RSA_FLAG_NO_BLINDING);
  EXPECT_EQ(RSA_size(rsa), 77u);
  EXPECT_EQ(RSA_is_opaque(rsa), 1);
  EXPECT_EQ(RSA_supports_digest(rsa, EVP_sha1()), 0);
  EXPECT_EQ(RSA_supports_digest(rsa, EVP_sha256()), 1);
  RSA_up_ref(rsa);
  RSA_free(rsa);
  EXPECT_EQ(g_calls, std::vector<std::string>{"init"});
  RSA_free(rsa);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "finish"}));
}

TEST_CASE("a method whose init refuses fails the creation without an error") {
  static const RSA_METHOD kMethod = [] {
    RSA_METHOD m = EngineMethod();
    m.init = RefusingInit;
    return m;
  }();
  ENGINE* engine = ENGINE_new();
  REQUIRE(ENGINE_set_RSA_method(engine, &kMethod, sizeof(kMethod)));
  g_calls.clear();
  ERR_clear_error();
  EXPECT_EQ(RSA_new_method(engine), nullptr);
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(g_calls, std::vector<std::string>{"refuse"});
  ENGINE_free(engine);
}

TEST_CASE("the default method: size from the modulus, all digests, not opaque") {
  RSA* rsa = RSA_new();
  REQUIRE(rsa != nullptr);
  EXPECT_EQ(rsa->method, &RSA_default_method);
  EXPECT_EQ(rsa->flags, RSA_FLAG_CACHE_PUBLIC | RSA_FLAG_CACHE_PRIVATE);
  rsa->n = BN_new();
  REQUIRE(BN_set_bit(rsa->n, 1024));
  EXPECT_EQ(RSA_size(rsa), 129u);
  EXPECT_EQ(RSA_is_opaque(rsa), 0);
  EXPECT_EQ(RSA_supports_digest(rsa, EVP_md5()), 1);
  RSA_free(rsa);
  RSA_free(nullptr);
}

std::vector<std::string> g_freed;

void RecordFree(void*, void* ptr, CRYPTO_EX_DATA*, int index, long, void*) {
  g_freed.push_back(std::to_string(index) + ":" + (ptr ? static_cast<const char*>(ptr) : "-"));
}

TEST_CASE("key application data: indices from 0, freed with the key") {
  const int first = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, RecordFree);
  const int second = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, RecordFree);
  // The class reserves no index, so the first registration in the process
  // gets 0.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  RSA* rsa = RSA_new();
  static char value[] = "v";
  REQUIRE(RSA_set_ex_data(rsa, second, value));
  EXPECT_EQ(RSA_get_ex_data(rsa, second), value);
  EXPECT_EQ(RSA_get_ex_data(rsa, first), nullptr);
  g_freed.clear();
  RSA_free(rsa);
  EXPECT_EQ(g_freed, (std::vector<std::string>{"0:-", "1:v"}));
}

TEST_CASE("freeing a key frees its additional primes and caches") {
  RSA* rsa = RSA_new();
  rsa->additional_primes = sk_RSA_additional_prime_new_null();
  auto* ap = static_cast<RSA_additional_prime*>(calloc(1, sizeof(RSA_additional_prime)));
  ap->prime = BN_new();
  ap->r = BN_new();
  REQUIRE(sk_RSA_additional_prime_push(rsa->additional_primes, ap));
  rsa->dmp1 = BN_new();
  RSA_free(rsa);  // the sanitizer run reports a leak if anything stays
  RSA_additional_prime_free(nullptr);
}

}  // namespace

namespace {

TEST_CASE("RSA_generate_key makes a key with the plain exponent and refuses callbacks") {
  RSA* rsa = RSA_generate_key(2048, 65537, nullptr, nullptr);
  REQUIRE(rsa != nullptr);
  EXPECT(BN_is_word(rsa->e, 65537));
  EXPECT_EQ(BN_num_bits(rsa->n), 2048u);
  RSA_free(rsa);
  int progress = 0;
  EXPECT(RSA_generate_key(512, 65537, &progress, nullptr) == nullptr);
  // An even exponent fails in key generation; its error stays queued.
  EXPECT(RSA_generate_key(512, 4, nullptr, nullptr) == nullptr);
  EXPECT(ERR_get_error() != 0);
  ERR_clear_error();
}

}  // namespace
