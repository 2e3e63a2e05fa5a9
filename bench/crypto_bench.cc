// The crypto library's main road beside libsodium: SHA-256, SHA-512 and
// Poly1305 over 16 KiB, and AES-256-GCM sealing of 16 KiB through a GCM context set
// up once per key and copied per message, as the AEAD layer does. Each
// case prints ours, libsodium's and the ratio (below 1: ours is faster),
// after checking that both compute the same digest or sealed message.
// The big-number word kernels of 2048-bit operands run beside libsodium's
// little-endian addition and beside the portable 128-bit-product loops
// that run on processors without MULX and ADX.
#include <sodium.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "crypto/aes/aesni.h"
#include "crypto/bn/internal.h"
#include "crypto/cpu.h"
#include "crypto/modes/modes.h"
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

  if ((TESSEL_ia32cap_P[1] & kTesselCap1Aesni) == 0 || !crypto_aead_aes256gcm_is_available()) {
    printf("AES-256-GCM: no AES instructions on this processor, not run\n");
    return 0;
  }
  const std::string key = data.substr(0, 32);
  const std::string nonce = data.substr(32, 12);
  const std::string aad = data.substr(44, 13);
  std::string out(kLen + 16, 0);
  AES_KEY aes;
  aesni_set_encrypt_key(reinterpret_cast<const uint8_t*>(key.data()), 256, &aes);
  GCM128_CONTEXT gcm;
  CRYPTO_gcm128_init(&gcm, &aes, reinterpret_cast<block128_f>(aesni_encrypt));
  const ctr128_f ctr = reinterpret_cast<ctr128_f>(aesni_ctr32_encrypt_blocks);
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  const uint8_t* n12 = reinterpret_cast<const uint8_t*>(nonce.data());
  const uint8_t* a = reinterpret_cast<const uint8_t*>(aad.data());
  {
    GCM128_CONTEXT msg = gcm;
    CRYPTO_gcm128_setiv(&msg, &aes, n12, 12);
    CRYPTO_gcm128_aad(&msg, a, aad.size());
    CRYPTO_gcm128_encrypt_ctr32(&msg, &aes, in, o, kLen, ctr);
    CRYPTO_gcm128_tag(&msg, o + kLen, 16);
    std::string theirs(kLen + 16, 0);
    unsigned long long theirs_len = 0;
    crypto_aead_aes256gcm_encrypt(reinterpret_cast<uint8_t*>(theirs.data()), &theirs_len, in,
                                  kLen, a, aad.size(), nullptr, n12,
                                  reinterpret_cast<const uint8_t*>(key.data()));
    bench::ExpectSame(theirs_len == kLen + 16 && theirs == out, "AES-256-GCM seal");
  }
  bench::Compare(
      "AES-256-GCM seal, 16 KiB", kLen,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          GCM128_CONTEXT msg = gcm;
          CRYPTO_gcm128_setiv(&msg, &aes, n12, 12);
          CRYPTO_gcm128_aad(&msg, a, aad.size());
          CRYPTO_gcm128_encrypt_ctr32(&msg, &aes, in, o, kLen, ctr);
          CRYPTO_gcm128_tag(&msg, o + kLen, 16);
          bench::ClobberMemory();
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; i++) {
          unsigned long long out_len;
          crypto_aead_aes256gcm_encrypt(o, &out_len, in, kLen, a, aad.size(), nullptr, n12,
                                        reinterpret_cast<const uint8_t*>(key.data()));
          bench::ClobberMemory();
        }
      });
  return 0;
}
