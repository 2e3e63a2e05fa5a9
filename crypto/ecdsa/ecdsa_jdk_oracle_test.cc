// ECDSA and ECDH beside the JDK on P-256, P-384 and P-521: the JDK
// verifies our signatures, we verify its signatures, and both sides agree
// the same secret.
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "crypto/ec/ec_key.h"
#include "crypto/ecdh/ecdh.h"
#include "crypto/ecdsa/ecdsa.h"
#include "crypto/test_util.h"
#include "testing/command.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

std::string BnHex(const BIGNUM* bn) {
  char* text = BN_bn2hex(bn);
  std::string s(text);
  free(text);
  return s;
}

struct Curve {
  int nid;
  const char* jdk_name;
};
constexpr Curve kCurves[] = {
    {NID_X9_62_prime256v1, "secp256r1"}, {NID_secp384r1, "secp384r1"}, {NID_secp521r1, "secp521r1"}};

TEST_CASE("ECDSA signatures verify both ways with the JDK and ECDH secrets agree") {
  testing::TempDir dir;
  const std::string input = dir.File("ec.txt");
  FILE* f = fopen(input.c_str(), "w");
  REQUIRE(f != nullptr);
  EC_KEY* keys[3];
  // A 64-byte digest: cut to the order's length on P-256 and P-384.
  std::string digest;
  for (int i = 0; i < 64; i++) digest.push_back(static_cast<char>(0x80 + i * 3));
  for (size_t i = 0; i < 3; i++) {
    keys[i] = EC_KEY_new_by_curve_name(kCurves[i].nid);
    REQUIRE(EC_KEY_generate_key(keys[i]));
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    REQUIRE(EC_POINT_get_affine_coordinates_GFp(EC_KEY_get0_group(keys[i]),
                                                EC_KEY_get0_public_key(keys[i]), x, y, nullptr));
    uint8_t sig[160];
    unsigned sig_len = 0;
    REQUIRE(ECDSA_sign(0, Bytes(digest), digest.size(), sig, &sig_len, keys[i]));
    fprintf(f, "key %s %s %s %s %s\n", kCurves[i].jdk_name, BnHex(x).c_str(), BnHex(y).c_str(),
            Hex(digest.data(), digest.size()).c_str(), Hex(sig, sig_len).c_str());
    BN_free(x);
    BN_free(y);
  }
  fclose(f);

  const std::string out = testing::CommandOutput(
      std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " + QUARROW_CRYPTO_TESTDATA +
      "/EcOracle.java && " + QUARROW_JAVA + " -cp " + dir.path() + " EcOracle " + input);
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");
  std::istringstream lines(out);
  std::string line;
  int verified = 0, signed_ = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind, curve;
    fields >> kind >> curve;
    size_t i = 0;
    while (i < 3 && curve != kCurves[i].jdk_name) i++;
    REQUIRE(i < 3);
    if (kind == "verified") {
      std::string result;
      fields >> result;
      EXPECT(result == "true");
      verified++;
      continue;
    }
    REQUIRE(kind == "signed");
    std::string x_hex, y_hex, sig_hex, secret_hex;
    fields >> x_hex >> y_hex >> sig_hex >> secret_hex;
    EC_KEY* theirs = EC_KEY_new_by_curve_name(kCurves[i].nid);
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    REQUIRE(BN_hex2bn(&x, x_hex.c_str()) > 0);
    REQUIRE(BN_hex2bn(&y, y_hex.c_str()) > 0);
    REQUIRE(EC_KEY_set_public_key_affine_coordinates(theirs, x, y));
    const std::string sig = Unhex(sig_hex);
    EXPECT(ECDSA_verify(0, Bytes(digest), digest.size(), Bytes(sig), sig.size(), theirs) == 1);
    uint8_t secret[80];
    const int len =
        ECDH_compute_key(secret, sizeof(secret), EC_KEY_get0_public_key(theirs), keys[i], nullptr);
    REQUIRE(len > 0);
    EXPECT(Hex(secret, len) == secret_hex);
    signed_++;
    BN_free(x);
    BN_free(y);
    EC_KEY_free(theirs);
  }
  EXPECT(verified == 3);
  EXPECT(signed_ == 3);
  for (EC_KEY* key : keys) EC_KEY_free(key);
}

}  // namespace
