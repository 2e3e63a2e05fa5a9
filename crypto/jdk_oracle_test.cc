// The crypto library beside the JDK's providers: digests, HMACs and AES/GCM
// over deterministic inputs, computed by a small Java program.
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>

#include "crypto/aes/aesni.h"
#include "crypto/digest/digest.h"
#include "crypto/hmac/hmac.h"
#include "crypto/modes/modes.h"
#include "crypto/test_util.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;

// Byte i of a fixture: (i * mul + add) mod 256, as the Java program makes it.
std::string Fixture(size_t n, int mul, int add) {
  std::string b(n, 0);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<char>(static_cast<int>(i) * mul + add);
  return b;
}

// Runs a command and returns its standard output; empty on failure.
std::string Run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  return pclose(pipe) == 0 ? out : "";
}

const std::map<std::string, const EVP_MD*>& Digests() {
  static const auto* digests = new std::map<std::string, const EVP_MD*>{
      {"MD5", EVP_md5()},         {"SHA-1", EVP_sha1()},     {"SHA-224", EVP_sha224()},
      {"SHA-256", EVP_sha256()},  {"SHA-384", EVP_sha384()}, {"SHA-512", EVP_sha512()},
      {"HmacMD5", EVP_md5()},     {"HmacSHA1", EVP_sha1()},  {"HmacSHA224", EVP_sha224()},
      {"HmacSHA256", EVP_sha256()}, {"HmacSHA384", EVP_sha384()},
      {"HmacSHA512", EVP_sha512()}};
  return *digests;
}

TEST_CASE("digests, HMACs and AES-GCM agree with the JDK's providers") {
  testing::TempDir dir;
  const std::string out = Run(std::string(QUARROW_JAVAC) + " -d " + dir.path() + " " +
                              QUARROW_CRYPTO_TESTDATA + "/CryptoOracle.java && " + QUARROW_JAVA +
                              " -cp " + dir.path() + " CryptoOracle");
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");
  std::istringstream lines(out);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "digest") {
      std::string alg, expected;
      size_t n;
      fields >> alg >> n >> expected;
      const std::string msg = Fixture(n, 31, 7);
      uint8_t md[EVP_MAX_MD_SIZE];
      unsigned len;
      REQUIRE(EVP_Digest(msg.data(), n, md, &len, Digests().at(alg), nullptr));
      EXPECT_EQ(Hex(md, len), expected);
    } else if (kind == "mac") {
      std::string alg, expected;
      size_t key_len, n;
      fields >> alg >> key_len >> n >> expected;
      const std::string key = Fixture(key_len, 13, 1), msg = Fixture(n, 31, 7);
      uint8_t mac[EVP_MAX_MD_SIZE];
      unsigned len;
      REQUIRE(HMAC(Digests().at(alg), key.data(), key_len, Bytes(msg), n, mac, &len) != nullptr);
      EXPECT_EQ(Hex(mac, len), expected);
    } else if (kind == "gcm") {
      if ((TESSEL_ia32cap_P[1] & kTesselCap1Aesni) == 0) continue;  // no AES instructions
      int bits;
      size_t iv_len, aad_len, n;
      std::string expected;
      fields >> bits >> iv_len >> aad_len >> n >> expected;
      const std::string key = Fixture(bits / 8, 13, 1), iv = Fixture(iv_len, 7, 3);
      const std::string aad = Fixture(aad_len, 5, 2), msg = Fixture(n, 31, 7);
      AES_KEY aes;
      aesni_set_encrypt_key(Bytes(key), bits, &aes);
      GCM128_CONTEXT gcm;
      CRYPTO_gcm128_init(&gcm, &aes, reinterpret_cast<block128_f>(aesni_encrypt));
      CRYPTO_gcm128_setiv(&gcm, &aes, Bytes(iv), iv_len);
      CRYPTO_gcm128_aad(&gcm, Bytes(aad), aad_len);
      std::string sealed(n + 16, 0);
      CRYPTO_gcm128_encrypt_ctr32(&gcm, &aes, Bytes(msg), reinterpret_cast<uint8_t*>(sealed.data()),
                                  n, reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks));
      CRYPTO_gcm128_tag(&gcm, reinterpret_cast<uint8_t*>(sealed.data()) + n, 16);
      EXPECT_EQ(Hex(sealed.data(), sealed.size()), expected);
    } else {
      FAIL("unknown line");
    }
    compared++;
  }
  EXPECT_EQ(compared, 6 * 13 + 6 * 7 * 2 + 3 * 4 * 2 * 5);
}

}  // namespace
