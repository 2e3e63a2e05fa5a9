#include "crypto/engine/engine.h"

#include "crypto/rsa/rsa.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

ECDSA_METHOD StaticEcdsa() {
  ECDSA_METHOD m{};
  m.common.is_static = 1;
  return m;
}

TEST_CASE("engines store only static tables of this library's size") {
  ENGINE* engine = ENGINE_new();
  REQUIRE(engine != nullptr);
  EXPECT_EQ(ENGINE_get_RSA_method(engine), nullptr);
  EXPECT_EQ(ENGINE_get_ECDSA_method(engine), nullptr);

  static const ECDSA_METHOD kFirst = StaticEcdsa();
  REQUIRE(ENGINE_set_ECDSA_method(engine, &kFirst, sizeof(kFirst)) == 1);
  EXPECT_EQ(ENGINE_get_ECDSA_method(engine), &kFirst);

  static const ECDSA_METHOD kOther = StaticEcdsa();
  ECDSA_METHOD not_static = StaticEcdsa();
  not_static.common.is_static = 0;
  EXPECT_EQ(ENGINE_set_ECDSA_method(engine, &not_static, sizeof(not_static)), 0);
  EXPECT_EQ(ENGINE_set_ECDSA_method(engine, &kOther, sizeof(kOther) - 1), 0);
  EXPECT_EQ(ENGINE_set_ECDSA_method(engine, &kOther, sizeof(kOther) + 1), 0);
  EXPECT_EQ(ENGINE_get_ECDSA_method(engine), &kFirst);

  RSA_METHOD rsa_not_static = RSA_default_method;
  rsa_not_static.common.is_static = 0;
  EXPECT_EQ(ENGINE_set_RSA_method(engine, &rsa_not_static, sizeof(rsa_not_static)), 0);
  EXPECT_EQ(ENGINE_set_RSA_method(engine, &RSA_default_method, sizeof(RSA_METHOD) - 8), 0);
  EXPECT_EQ(ENGINE_get_RSA_method(engine), nullptr);
  EXPECT_EQ(ENGINE_set_RSA_method(engine, &RSA_default_method, sizeof(RSA_METHOD)), 1);
  EXPECT_EQ(ENGINE_get_RSA_method(engine), &RSA_default_method);
  ENGINE_free(engine);
  ENGINE_free(nullptr);
}

TEST_CASE("method references accept static tables and die on others") {
  static ECDSA_METHOD kStatic = StaticEcdsa();
  METHOD_ref(&kStatic);
  METHOD_unref(&kStatic);
  METHOD_unref(nullptr);
  EXPECT_DEATH(
      {
        ECDSA_METHOD m{};
        METHOD_ref(&m);
      },
      "((struct tessel_method_common_st*) method_in)->is_static");
  EXPECT_DEATH(
      {
        ECDSA_METHOD m{};
        METHOD_unref(&m);
      },
      "method->is_static");
}

}  // namespace
