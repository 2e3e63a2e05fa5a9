// The crypto library's main road beside libsodium: SHA-256, SHA-512 and
// Poly1305 over 16 KiB, and AES-256-GCM and ChaCha20-Poly1305 sealing and
// opening of 16 KiB through the AEAD interface. Each
// case prints ours, libsodium's and the ratio (below 1: ours is faster),
// after checking that both compute the same digest or sealed message.
// The constant-time SSSE3 AES kernels, vector-permute and bit-sliced
// (processors without AES instructions), run beside the table kernels,
// their alternative there.
// The big-number word kernels of 2048-bit operands run beside libsodium's
// little-endian addition and beside the portable 128-bit-product loops
// that run on processors without MULX and ADX.
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "crypto/aes/aes_x86_64.h"
#include "crypto/aes/bsaes.h"
#include "crypto/aes/vpaes.h"
#include "crypto/bn/internal.h"
#include "crypto/cipher/aead.h"
#include "crypto/cpu.h"
#include "crypto/poly1305/poly1305.h"
#include "crypto/sha/sha.h"

namespace {

constexpr size_t kLen = 16 * 1024;

// 2048-bit operands, the size of RSA and Diffie-Hellman moduli.
constexpr int kWords = 32;

void BigNumberKernels() {
  BN_ULONG a[kWords], b[kWords], r[kWords + 1];
  const std::string bytes = bench::RandomBytes(2 * sizeof(a));
  memcpy(a, bytes.data(), sizeof(a));
  memcpy(b, bytes.data() + sizeof(a), sizeof(b));
  memset(r, 0, sizeof(r));

  uint8_t sum[sizeof(a)];
  memcpy(sum, a, sizeof(sum));
  bench::Compare(
      "bn_add_words, 32 words", sizeof(a),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(bn_add_words(r, r, b, kWords));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          sodium_add(sum, reinterpret_cast<const uint8_t*>(b), sizeof(sum));
          bench::ClobberMemory();
        }
      });

  const char* mul_add_name = (TESSEL_ia32cap_P[2] & (kTesselCap2Bmi2 | kTesselCap2Adx)) ==
                                     (kTesselCap2Bmi2 | kTesselCap2Adx)
                                 ? "bn_mul_add_words (MULX/ADX), 32 words"
                                 : "bn_mul_add_words (no MULX/ADX: portable), 32 words";
  bench::Compare(
      mul_add_name, sizeof(a),
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(bn_mul_add_words(r, a, kWords, b[i & 7]));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bench::DoNotOptimize(
              crypto_internal::bn_mul_add_words_portable(r, a, kWords, b[i & 7]));
        }
      });

  BN_ULONG product[16];
  bench::Compare(
      "bn_mul_comba8 beside eight multiply-add rows", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bn_mul_comba8(product, a, b);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          memset(product, 0, sizeof(product));
          for (int row = 0; row < 8; row++) {
            product[row + 8] =
                crypto_internal::bn_mul_add_words_portable(product + row, a, 8, b[row]);
          }
          bench::ClobberMemory();
        }
      });
}

// AES-128 CBC over 16 KiB, both directions, on the vector-permute kernels
// beside the table kernels, after checking that both give the same bytes.
void AesKernels(const std::string& data) {
  if ((TESSEL_ia32cap_P[1] & kTesselCap1Ssse3) == 0) {
    printf("vpaes: no SSSE3 on this processor, not run\n");
    return;
  }
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  AES_KEY vp_enc, vp_dec, table_enc, table_dec;
  vpaes_set_encrypt_key(key, 128, &vp_enc);
  vpaes_set_decrypt_key(key, 128, &vp_dec);
  asm_AES_set_encrypt_key(key, 128, &table_enc);
  asm_AES_set_decrypt_key(key, 128, &table_dec);
  std::string ours(kLen, '\0'), theirs(kLen, '\0');
  uint8_t* o = reinterpret_cast<uint8_t*>(ours.data());
  uint8_t* t = reinterpret_cast<uint8_t*>(theirs.data());
  uint8_t iv[16] = {};
  vpaes_cbc_encrypt(in, o, kLen, &vp_enc, iv, AES_ENCRYPT);
  memset(iv, 0, sizeof iv);
  asm_AES_cbc_encrypt(in, t, kLen, &table_enc, iv, AES_ENCRYPT);
  bench::ExpectSame(ours == theirs, "AES-128-CBC");
  for (int enc : {AES_ENCRYPT, AES_DECRYPT}) {
    const AES_KEY* vp = enc ? &vp_enc : &vp_dec;
    const AES_KEY* table = enc ? &table_enc : &table_dec;
    bench::Compare(
        enc ? "AES-128-CBC encrypt 16 KiB, vpaes beside tables"
            : "AES-128-CBC decrypt 16 KiB, vpaes beside tables",
        kLen,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            vpaes_cbc_encrypt(in, o, kLen, vp, iv, enc);
            bench::ClobberMemory();
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            asm_AES_cbc_encrypt(in, t, kLen, table, iv, enc);
            bench::ClobberMemory();
          }
        });
  }
  // CTR from a zero counter block: the bit-sliced kernels beside one table
  // block at a time.
  const uint8_t zero[16] = {};
  auto table_ctr = [&] {
    uint8_t counter[16] = {}, stream[16];
    for (size_t j = 0; j < kLen / 16; ++j) {
      counter[15] = static_cast<uint8_t>(j);
      counter[14] = static_cast<uint8_t>(j >> 8);
      asm_AES_encrypt(counter, stream, &table_enc);
      for (int k = 0; k < 16; ++k) t[16 * j + k] = in[16 * j + k] ^ stream[k];
    }
  };
  bsaes_ctr32_encrypt_blocks(in, o, kLen / 16, &table_enc, zero);
  table_ctr();
  bench::ExpectSame(ours == theirs, "AES-128-CTR");
  bench::Compare(
      "AES-128-CTR 16 KiB, bit-sliced beside tables", kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          bsaes_ctr32_encrypt_blocks(in, o, kLen / 16, &table_enc, zero);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          table_ctr();
          bench::ClobberMemory();
        }
      });
}

// libsodium's one-shot AEAD calls, all of one shape.
typedef int (*SodiumSeal)(unsigned char* c, unsigned long long* clen, const unsigned char* m,
                          unsigned long long mlen, const unsigned char* ad,
                          unsigned long long adlen, const unsigned char* nsec,
                          const unsigned char* npub, const unsigned char* k);
typedef int (*SodiumOpen)(unsigned char* m, unsigned long long* mlen, unsigned char* nsec,
                          const unsigned char* c, unsigned long long clen,
                          const unsigned char* ad, unsigned long long adlen,
                          const unsigned char* npub, const unsigned char* k);

// Seal and open of 16 KiB with 13 bytes of additional data through one
// context, beside libsodium with the same key and nonce, after checking
// that both seal to the same bytes.
void AeadCase(const char* name, const EVP_AEAD* aead, const std::string& data,
              SodiumSeal sodium_seal, SodiumOpen sodium_open) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t* key = in + 100;
  const uint8_t* nonce = in + 200;
  const uint8_t* ad = in + 300;
  constexpr size_t kAdLen = 13;
  EVP_AEAD_CTX ctx;
  if (!EVP_AEAD_CTX_init(&ctx, aead, key, EVP_AEAD_key_length(aead), 0)) {
    fprintf(stderr, "%s: init failed\n", name);
    exit(1);
  }
  std::string sealed(kLen + 16, 0), theirs(kLen + 16, 0), opened(kLen, 0);
  uint8_t* s = reinterpret_cast<uint8_t*>(sealed.data());
  uint8_t* o = reinterpret_cast<uint8_t*>(opened.data());
  size_t sealed_len = 0;
  unsigned long long theirs_len = 0;
  const bool sealed_ok = EVP_AEAD_CTX_seal(&ctx, s, &sealed_len, sealed.size(), nonce,
                                           EVP_AEAD_nonce_length(aead), in, kLen, ad, kAdLen);
  sodium_seal(reinterpret_cast<uint8_t*>(theirs.data()), &theirs_len, in, kLen, ad, kAdLen,
              nullptr, nonce, key);
  bench::ExpectSame(sealed_ok && theirs_len == sealed_len && theirs == sealed, name);
  bench::Compare(
      (std::string(name) + " seal, 16 KiB").c_str(), kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          size_t len;
          EVP_AEAD_CTX_seal(&ctx, s, &len, sealed.size(), nonce, EVP_AEAD_nonce_length(aead),
                            in, kLen, ad, kAdLen);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          unsigned long long len;
          sodium_seal(s, &len, in, kLen, ad, kAdLen, nullptr, nonce, key);
          bench::ClobberMemory();
        }
      });
  bench::Compare(
      (std::string(name) + " open, 16 KiB").c_str(), kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          size_t len;
          EVP_AEAD_CTX_open(&ctx, o, &len, opened.size(), nonce, EVP_AEAD_nonce_length(aead), s,
                            sealed_len, ad, kAdLen);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          unsigned long long len;
          sodium_open(o, &len, nullptr, s, sealed_len, ad, kAdLen, nonce, key);
          bench::ClobberMemory();
        }
      });
  EVP_AEAD_CTX_cleanup(&ctx);
}

void AeadCases(const std::string& data) {
  if (crypto_aead_aes256gcm_is_available()) {
    AeadCase("AES-256-GCM", EVP_aead_aes_256_gcm(), data, crypto_aead_aes256gcm_encrypt,
             crypto_aead_aes256gcm_decrypt);
  } else {
    printf("AES-256-GCM: libsodium has no AES-GCM on this processor, not run\n");
  }
  AeadCase("ChaCha20-Poly1305", EVP_aead_chacha20_poly1305(), data,
           crypto_aead_chacha20poly1305_ietf_encrypt, crypto_aead_chacha20poly1305_ietf_decrypt);
}

}  // namespace

int main() {
  if (sodium_init() < 0) {
    fprintf(stderr, "libsodium failed to initialise\n");
    return 1;
  }
  const std::string data = bench::RandomBytes(kLen);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());

  {
    SHA256_CTX ctx;
    uint8_t ours[32], theirs[32];
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, in, kLen);
    SHA256_Final(ours, &ctx);
    crypto_hash_sha256(theirs, in, kLen);
    bench::ExpectSame(memcmp(ours, theirs, sizeof ours) == 0, "SHA-256");
  }
  bench::Compare(
      "SHA-256, 16 KiB", kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          SHA256_CTX ctx;
          uint8_t md[32];
          SHA256_Init(&ctx);
          SHA256_Update(&ctx, in, kLen);
          SHA256_Final(md, &ctx);
          bench::DoNotOptimize(md);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          uint8_t md[32];
          crypto_hash_sha256(md, in, kLen);
          bench::DoNotOptimize(md);
        }
      });

  {
    SHA512_CTX ctx;
    uint8_t ours[64], theirs[64];
    SHA512_Init(&ctx);
    SHA512_Update(&ctx, in, kLen);
    SHA512_Final(ours, &ctx);
    crypto_hash_sha512(theirs, in, kLen);
    bench::ExpectSame(memcmp(ours, theirs, sizeof ours) == 0, "SHA-512");
  }
  bench::Compare(
      "SHA-512, 16 KiB", kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          SHA512_CTX ctx;
          uint8_t md[64];
          SHA512_Init(&ctx);
          SHA512_Update(&ctx, in, kLen);
          SHA512_Final(md, &ctx);
          bench::DoNotOptimize(md);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          uint8_t md[64];
          crypto_hash_sha512(md, in, kLen);
          bench::DoNotOptimize(md);
        }
      });

  {
    const uint8_t* key = in + 64;  // any 32 bytes serve as a benchmark key
    poly1305_state state;
    uint8_t ours[16], theirs[16];
    CRYPTO_poly1305_init(&state, key);
    CRYPTO_poly1305_update(&state, in, kLen);
    CRYPTO_poly1305_finish(&state, ours);
    crypto_onetimeauth_poly1305(theirs, in, kLen, key);
    bench::ExpectSame(memcmp(ours, theirs, sizeof ours) == 0, "Poly1305");
    bench::Compare(
        "Poly1305, 16 KiB", kLen,
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            poly1305_state st;
            uint8_t mac[16];
            CRYPTO_poly1305_init(&st, key);
            CRYPTO_poly1305_update(&st, in, kLen);
            CRYPTO_poly1305_finish(&st, mac);
            bench::DoNotOptimize(mac);
          }
        },
        [&](int64_t n) {
          for (int64_t i = 0; i < n; i++) {
            uint8_t mac[16];
            crypto_onetimeauth_poly1305(mac, in, kLen, key);
            bench::DoNotOptimize(mac);
          }
        });
  }

  BigNumberKernels();
  AesKernels(data);

  AeadCases(data);
  return 0;
}
