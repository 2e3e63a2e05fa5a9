// The TLS CBC record opener over records whose plaintext the input
// chooses (data, a MAC that is right or damaged, padding of any length or
// content, a ragged end). Its constant-time verdict and output must agree
// with a plain reading of the same plaintext: padding bytes all equal to
// the last one, then an HMAC over the header and the data before them.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/err/err.h"
#include "crypto/hmac/hmac.h"

namespace {

struct Suite {
  const EVP_AEAD* (*aead)(void);
  const EVP_CIPHER* (*cipher)(void);
  const EVP_MD* (*md)(void);
};

const Suite kSuites[] = {
    {EVP_aead_aes_128_cbc_sha1_tls, EVP_aes_128_cbc, EVP_sha1},
    {EVP_aead_aes_128_cbc_sha256_tls, EVP_aes_128_cbc, EVP_sha256},
    {EVP_aead_aes_256_cbc_sha384_tls, EVP_aes_256_cbc, EVP_sha384},
    {EVP_aead_des_ede3_cbc_sha1_tls, EVP_des_ede3_cbc, EVP_sha1},
};

std::string Mac(const EVP_MD* md, const std::string& key, const std::string& ad,
                const std::string& data) {
  std::string input = ad;
  input += static_cast<char>(data.size() >> 8);
  input += static_cast<char>(data.size());
  input += data;
  uint8_t out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  CHECK(HMAC(md, key.data(), key.size(), reinterpret_cast<const uint8_t*>(input.data()),
             input.size(), out, &len) != nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider provider(data, size);
  const Suite& suite = kSuites[provider.ConsumeIntegralInRange<size_t>(0, 3)];
  const EVP_AEAD* aead = suite.aead();
  const EVP_CIPHER* cipher = suite.cipher();
  const EVP_MD* md = suite.md();
  const size_t mac_size = EVP_MD_size(md);
  const size_t block = EVP_CIPHER_block_size(cipher);
  const size_t iv_len = EVP_CIPHER_iv_length(cipher);
  const std::string key(EVP_AEAD_key_length(aead), '\x5a');
  const std::string mac_key = key.substr(0, mac_size);
  const std::string nonce(iv_len, '\x11');
  const std::string ad = provider.ConsumeBytesAsString(11);
  if (ad.size() != 11) return 0;
  const bool damage_mac = provider.ConsumeBool();
  const uint8_t pad_value = provider.ConsumeIntegral<uint8_t>();
  const size_t pad_count = provider.ConsumeIntegralInRange<size_t>(0, 256);
  const uint8_t filler = provider.ConsumeIntegral<uint8_t>();
  const std::string body = provider.ConsumeRemainingBytesAsString();

  // The plaintext: data, its MAC (perhaps damaged), pad_count bytes of
  // pad_value, then filler bytes to a whole number of blocks.
  std::string plain = body + Mac(md, mac_key, ad, body);
  if (damage_mac) plain[body.size()] ^= 1;
  plain += std::string(pad_count, static_cast<char>(pad_value));
  while (plain.size() % block != 0) plain += static_cast<char>(filler);

  // The plain reading.
  bool expect_ok = false;
  std::string expect;
  const size_t pad = static_cast<uint8_t>(plain.back());
  if (plain.size() >= pad + 1 + mac_size) {
    bool padding_ok = true;
    for (size_t i = 0; i <= pad; ++i) {
      padding_ok &= static_cast<uint8_t>(plain[plain.size() - 1 - i]) == pad;
    }
    if (padding_ok) {
      const std::string data_part = plain.substr(0, plain.size() - pad - 1 - mac_size);
      expect_ok = plain.substr(data_part.size(), mac_size) == Mac(md, mac_key, ad, data_part);
      expect = data_part;
    }
  }

  // Encrypt the plaintext as the record's cipher would.
  EVP_CIPHER_CTX enc;
  EVP_CIPHER_CTX_init(&enc);
  CHECK(EVP_EncryptInit_ex(&enc, cipher, nullptr,
                           reinterpret_cast<const uint8_t*>(key.data()) + mac_size,
                           reinterpret_cast<const uint8_t*>(nonce.data())));
  EVP_CIPHER_CTX_set_padding(&enc, 0);
  std::string record(plain.size(), '\0');
  int n = 0;
  CHECK(EVP_EncryptUpdate(&enc, reinterpret_cast<uint8_t*>(&record[0]), &n,
                          reinterpret_cast<const uint8_t*>(plain.data()),
                          static_cast<int>(plain.size())));
  CHECK_EQ(static_cast<size_t>(n), plain.size());
  EVP_CIPHER_CTX_cleanup(&enc);

  EVP_AEAD_CTX ctx;
  CHECK(EVP_AEAD_CTX_init_with_direction(&ctx, aead, reinterpret_cast<const uint8_t*>(key.data()),
                                         key.size(), 0, evp_aead_open));
  std::string out(record.size(), '\x77');
  size_t out_len = 99;
  const int ok = EVP_AEAD_CTX_open(&ctx, reinterpret_cast<uint8_t*>(&out[0]), &out_len,
                                   out.size(), reinterpret_cast<const uint8_t*>(nonce.data()),
                                   nonce.size(), reinterpret_cast<const uint8_t*>(record.data()),
                                   record.size(), reinterpret_cast<const uint8_t*>(ad.data()),
                                   ad.size());
  EVP_AEAD_CTX_cleanup(&ctx);
  CHECK_EQ(ok != 0, expect_ok);
  if (ok) {
    CHECK_EQ(out.substr(0, out_len), expect);
  } else {
    CHECK_EQ(out_len, 0u);
    CHECK(out == std::string(out.size(), '\0'));
  }
  ERR_clear_error();
  return 0;
}
