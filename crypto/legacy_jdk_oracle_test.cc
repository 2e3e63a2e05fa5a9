// Blowfish, triple-DES CFB and RC4 beside the JDK's providers, over
// deterministic inputs encrypted by a small Java program.
#include <sstream>
#include <string>

#include "crypto/blowfish/blowfish.h"
#include "crypto/des/des.h"
#include "crypto/java_oracle.h"
#include "crypto/rc4/rc4.h"
#include "crypto/test_util.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Fixture;
using crypto_test::Hex;


std::string Blowfish(const std::string& mode, size_t key_len, size_t len) {
  const std::string key = Fixture(key_len, 13, 1);
  const std::string in = Fixture(len, 31, 7);
  BF_KEY schedule;
  BF_set_key(&schedule, key.size(), Bytes(key));
  std::string out(len, 0);
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  if (mode == "CBC") {
    std::string iv = Fixture(8, 3, 9);
    BF_cbc_encrypt(Bytes(in), o, len, &schedule, reinterpret_cast<uint8_t*>(iv.data()),
                   BF_ENCRYPT);
  } else {
    for (size_t i = 0; i < len; i += 8) BF_ecb_encrypt(Bytes(in) + i, o + i, &schedule, BF_ENCRYPT);
  }
  return Hex(out.data(), out.size());
}

std::string TripleDesCfb(const std::string& mode, size_t len) {
  const std::string key = Fixture(24, 17, 5);
  DES_key_schedule ks[3];
  for (int i = 0; i < 3; i++) {
    DES_cblock block;
    memcpy(block, key.data() + 8 * i, 8);
    DES_set_key(&block, &ks[i]);
  }
  const std::string in = Fixture(len, 31, 7);
  std::string out(len, 0);
  DES_cblock iv;
  memcpy(iv, Fixture(8, 3, 9).data(), 8);
  if (mode == "CFB") {
    int num = 0;
    DES_ede3_cfb64_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()),
                           static_cast<long>(len), &ks[0], &ks[1], &ks[2], &iv, &num,
                           DES_ENCRYPT);
  } else {
    DES_ede3_cfb_encrypt(Bytes(in), reinterpret_cast<uint8_t*>(out.data()), 8,
                         static_cast<long>(len), &ks[0], &ks[1], &ks[2], &iv, DES_ENCRYPT);
  }
  return Hex(out.data(), out.size());
}

std::string Arcfour(size_t key_len, size_t len) {
  const std::string key = Fixture(key_len, 7, 3);
  const std::string in = Fixture(len, 31, 7);
  RC4_KEY rc4;
  RC4_set_key(&rc4, static_cast<unsigned>(key.size()), Bytes(key));
  std::string out(len, 0);
  RC4(&rc4, len, Bytes(in), reinterpret_cast<uint8_t*>(out.data()));
  return Hex(out.data(), out.size());
}

TEST_CASE("Blowfish, triple-DES CFB and RC4 agree with the JDK") {
  testing::TempDir dir;
  const std::string out = crypto_test::RunJavaOracle(dir, "LegacyCipherOracle");
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");
  std::istringstream lines(out);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind, mode, want;
    size_t key_len = 0, len = 0;
    fields >> kind;
    if (kind == "blowfish") {
      fields >> mode >> key_len >> len >> want;
      EXPECT_EQ(Blowfish(mode, key_len, len), want);
    } else if (kind == "desede") {
      fields >> mode >> len >> want;
      EXPECT_EQ(TripleDesCfb(mode, len), want);
    } else if (kind == "arcfour") {
      fields >> key_len >> len >> want;
      EXPECT_EQ(Arcfour(key_len, len), want);
    } else {
      FAIL("unknown line");
    }
    compared++;
  }
  EXPECT_EQ(compared, 11);
}

}  // namespace
