// RSA beside the JDK: a key of ours signs (PKCS#1 v1.5 and PSS) and
// receives ciphertexts (PKCS#1 v1.5 and OAEP) that the JDK's providers
// check and decrypt; a key of the JDK's signs and encrypts for us, and its
// X.509 and PKCS#8 encodings end with our DER of the same key.
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>

#include "crypto/java_oracle.h"
#include "crypto/rsa/padding.h"
#include "crypto/rsa/rsa.h"
#include "crypto/rsa/rsa_asn1.h"
#include "crypto/sha/sha.h"
#include "crypto/test_util.h"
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

BIGNUM* ParseHex(const std::string& text) {
  BIGNUM* bn = nullptr;
  REQUIRE(BN_hex2bn(&bn, text.c_str()) == static_cast<int>(text.size()));
  return bn;
}

std::string Sha256(const std::string& m) {
  uint8_t md[32];
  SHA256(Bytes(m), m.size(), md);
  return std::string(reinterpret_cast<char*>(md), 32);
}

std::string SignPkcs1(RSA* rsa, const std::string& msg) {
  const std::string digest = Sha256(msg);
  std::string sig(RSA_size(rsa), 0);
  unsigned len = 0;
  REQUIRE(RSA_sign(NID_sha256, Bytes(digest), 32, reinterpret_cast<uint8_t*>(sig.data()), &len,
                   rsa));
  return sig;
}

std::string SignPss(RSA* rsa, const std::string& msg) {
  const std::string digest = Sha256(msg);
  std::string em(RSA_size(rsa), 0), sig(RSA_size(rsa), 0);
  REQUIRE(RSA_padding_add_PKCS1_PSS_mgf1(rsa, reinterpret_cast<uint8_t*>(em.data()),
                                         Bytes(digest), EVP_sha256(), nullptr, 32));
  size_t len = 0;
  REQUIRE(RSA_sign_raw(rsa, &len, reinterpret_cast<uint8_t*>(sig.data()), sig.size(), Bytes(em),
                       em.size(), RSA_NO_PADDING));
  return sig;
}

bool VerifyPss(RSA* rsa, const std::string& msg, const std::string& sig, int salt_len) {
  const std::string digest = Sha256(msg);
  std::string em(RSA_size(rsa), 0);
  size_t len = 0;
  return RSA_verify_raw(rsa, &len, reinterpret_cast<uint8_t*>(em.data()), em.size(), Bytes(sig),
                        sig.size(), RSA_NO_PADDING) &&
         RSA_verify_PKCS1_PSS_mgf1(rsa, Bytes(digest), EVP_sha256(), nullptr, Bytes(em),
                                   salt_len) == 1;
}

std::string Encrypt(RSA* rsa, const std::string& plain, int padding) {
  std::string out(RSA_size(rsa), 0);
  size_t len = 0;
  REQUIRE(RSA_encrypt(rsa, &len, reinterpret_cast<uint8_t*>(out.data()), out.size(),
                      Bytes(plain), plain.size(), padding));
  return out;
}

std::string Decrypt(RSA* rsa, const std::string& cipher, int padding) {
  std::string out(RSA_size(rsa), 0);
  size_t len = 0;
  if (!RSA_decrypt(rsa, &len, reinterpret_cast<uint8_t*>(out.data()), out.size(), Bytes(cipher),
                   cipher.size(), padding)) {
    return "(failed)";
  }
  return out.substr(0, len);
}

TEST_CASE("RSA signatures, encryptions and key encodings agree with the JDK both ways") {
  RSA* ours = RSA_new();
  BIGNUM* e = BN_new();
  REQUIRE(BN_set_word(e, 65537));
  REQUIRE(RSA_generate_key_ex(ours, 2048, e, nullptr));
  BN_free(e);

  const std::string msg = "a message signed by us";
  const std::string secret_pkcs1 = "sixteen byte key", secret_oaep = "another secret";
  testing::TempDir dir;
  const std::string input = dir.File("rsa.txt");
  FILE* f = fopen(input.c_str(), "w");
  REQUIRE(f != nullptr);
  fprintf(f, "key");
  for (const BIGNUM* bn : {ours->n, ours->e, ours->d, ours->p, ours->q, ours->dmp1, ours->dmq1,
                           ours->iqmp}) {
    fprintf(f, " %s", BnHex(bn).c_str());
  }
  fprintf(f, "\n");
  const std::string pkcs1 = SignPkcs1(ours, msg), pss = SignPss(ours, msg);
  std::string bad = pkcs1;
  bad[10] ^= 1;
  fprintf(f, "pkcs1 %s %s\n", Hex(msg.data(), msg.size()).c_str(),
          Hex(pkcs1.data(), pkcs1.size()).c_str());
  fprintf(f, "pss %s %s\n", Hex(msg.data(), msg.size()).c_str(),
          Hex(pss.data(), pss.size()).c_str());
  fprintf(f, "pkcs1 %s %s\n", Hex(msg.data(), msg.size()).c_str(),
          Hex(bad.data(), bad.size()).c_str());
  const std::string c1 = Encrypt(ours, secret_pkcs1, RSA_PKCS1_PADDING);
  const std::string c2 = Encrypt(ours, secret_oaep, RSA_PKCS1_OAEP_PADDING);
  fprintf(f, "encrypted pkcs1 %s\n", Hex(c1.data(), c1.size()).c_str());
  fprintf(f, "encrypted oaep %s\n", Hex(c2.data(), c2.size()).c_str());
  fclose(f);

  const std::string out = crypto_test::RunJavaOracle(dir, "RsaOracle", input);
  REQUIRE_MESSAGE(!out.empty(), "the Java program did not run");

  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> verified;
  std::map<std::string, std::string> decrypted;
  RSA* theirs = nullptr;
  int checked = 0;
  while (std::getline(lines, line)) {
    CAPTURE(line);
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "verified") {
      std::string what, result;
      fields >> what >> result;
      verified.push_back(what + " " + result);
    } else if (kind == "decrypted") {
      std::string padding, plain;
      fields >> padding >> plain;
      decrypted[padding] = Unhex(plain);
    } else if (kind == "jkey") {
      std::string hex[8], spki, pkcs8;
      for (std::string& h : hex) fields >> h;
      fields >> spki >> pkcs8;
      theirs = RSA_new();
      BIGNUM** slots[8] = {&theirs->n,    &theirs->e,    &theirs->d,    &theirs->p,
                           &theirs->q,    &theirs->dmp1, &theirs->dmq1, &theirs->iqmp};
      for (int i = 0; i < 8; i++) *slots[i] = ParseHex(hex[i]);
      EXPECT_EQ(RSA_check_key(theirs), 1);
      // The key DER sits at the end of the JDK's X.509 and PKCS#8 forms.
      uint8_t* der;
      size_t len;
      REQUIRE(RSA_public_key_to_bytes(&der, &len, theirs));
      const std::string pub_hex = Hex(der, len);
      free(der);
      REQUIRE(RSA_private_key_to_bytes(&der, &len, theirs));
      const std::string priv_hex = Hex(der, len);
      free(der);
      EXPECT_EQ(spki.substr(spki.size() - pub_hex.size()), pub_hex);
      EXPECT_EQ(pkcs8.substr(pkcs8.size() - priv_hex.size()), priv_hex);
      // And their DER reads back into the same key.
      const std::string priv_der = Unhex(priv_hex);
      RSA* parsed = RSA_private_key_from_bytes(Bytes(priv_der), priv_der.size());
      REQUIRE(parsed != nullptr);
      EXPECT_EQ(BN_cmp(parsed->d, theirs->d), 0);
      RSA_free(parsed);
      checked++;
    } else if (kind == "jsig") {
      REQUIRE(theirs != nullptr);
      std::string what, msg_hex, sig_hex;
      fields >> what >> msg_hex >> sig_hex;
      const std::string m = Unhex(msg_hex), sig = Unhex(sig_hex);
      if (what == "pkcs1") {
        const std::string digest = Sha256(m);
        EXPECT_EQ(RSA_verify(NID_sha256, Bytes(digest), 32, Bytes(sig), sig.size(), theirs), 1);
        // PKCS#1 v1.5 is deterministic: our signature is the JDK's.
        EXPECT_EQ(Hex(SignPkcs1(theirs, m).data(), sig.size()), sig_hex);
      } else {
        EXPECT(VerifyPss(theirs, m, sig, 32));
        EXPECT(VerifyPss(theirs, m, sig, -2));
      }
      checked++;
    } else if (kind == "jenc") {
      REQUIRE(theirs != nullptr);
      std::string padding, plain_hex, cipher_hex;
      fields >> padding >> plain_hex >> cipher_hex;
      const int mode = padding == "pkcs1" ? RSA_PKCS1_PADDING : RSA_PKCS1_OAEP_PADDING;
      EXPECT_EQ(Decrypt(theirs, Unhex(cipher_hex), mode), Unhex(plain_hex));
      checked++;
    } else {
      FAIL("unknown line");
    }
  }
  EXPECT_EQ(verified, (std::vector<std::string>{"pkcs1 true", "pss true", "pkcs1 false"}));
  EXPECT_EQ(decrypted["pkcs1"], secret_pkcs1);
  EXPECT_EQ(decrypted["oaep"], secret_oaep);
  EXPECT_EQ(checked, 1 + 2 + 2);
  RSA_free(theirs);
  RSA_free(ours);
}

}  // namespace
