// DSA beside the JDK's provider: its keys and signatures verify here, its
// DER parameters match ours, and our signatures verify there.
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/dsa/dsa.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
#include "testing/command.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::Unhex;

BIGNUM* FromHex(const std::string& hex) {
  BIGNUM* bn = nullptr;
  REQUIRE(BN_hex2bn(&bn, hex.c_str()) > 0);
  return bn;
}

std::string Digest(const std::string& name, const std::string& message) {
  uint8_t out[32];
  size_t len = 32;
  if (name == "SHA1") {
    SHA1(Bytes(message), message.size(), out);
    len = 20;
  } else if (name == "SHA224") {
    SHA224(Bytes(message), message.size(), out);
    len = 28;
  } else {
    REQUIRE(name == "SHA256");
    SHA256(Bytes(message), message.size(), out);
  }
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Java(const testing::TempDir& dir, const std::string& args) {
  return testing::CommandOutput(std::string(QUARROW_JAVA) + " -cp " + dir.path() +
                                " DsaOracle " + args);
}

TEST_CASE("DSA keys, parameters and signatures agree with the JDK") {
  testing::TempDir dir;
  const std::string out = testing::CommandOutput(
      std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " + QUARROW_CRYPTO_TESTDATA +
      "/DsaOracle.java && " + QUARROW_JAVA + " -cp " + dir.path() + " DsaOracle");
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");
  std::istringstream lines(out);
  std::string line;
  std::string ours;  // our signatures, for the JDK to check
  int keys = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind, digest_name, p, q, g, y, x, params, message_hex, sig_hex;
    fields >> kind >> digest_name >> p >> q >> g >> y >> x >> params >> message_hex >> sig_hex;
    REQUIRE(kind == "key");
    DSA* dsa = DSA_new();
    dsa->p = FromHex(p);
    dsa->q = FromHex(q);
    dsa->g = FromHex(g);
    dsa->pub_key = FromHex(y);
    dsa->priv_key = FromHex(x);

    uint8_t* der = nullptr;
    const int der_len = i2d_DSAparams(dsa, &der);
    REQUIRE(der_len > 0);
    EXPECT(Hex(der, static_cast<size_t>(der_len)) == params);
    free(der);

    const std::string message = Unhex(message_hex);
    const std::string digest = Digest(digest_name, message);
    const std::string sig = Unhex(sig_hex);
    EXPECT(DSA_verify(0, Bytes(digest), digest.size(), Bytes(sig), sig.size(), dsa) == 1);
    const std::string other = Digest(digest_name, message + ".");
    EXPECT(DSA_verify(0, Bytes(other), other.size(), Bytes(sig), sig.size(), dsa) == 0);

    std::vector<uint8_t> mine(static_cast<size_t>(DSA_size(dsa)));
    unsigned mine_len = 0;
    REQUIRE(DSA_sign(0, Bytes(digest), digest.size(), mine.data(), &mine_len, dsa));
    ours += digest_name + " " + p + " " + q + " " + g + " " + y + " " + message_hex + " " +
            Hex(mine.data(), mine_len) + "\n";
    DSA_free(dsa);
    keys++;
  }
  EXPECT(keys == 3);

  const std::string file = dir.path() + "/ours.txt";
  std::ofstream(file) << ours;
  EXPECT(Java(dir, file) == "true\ntrue\ntrue\n");
}

}  // namespace
