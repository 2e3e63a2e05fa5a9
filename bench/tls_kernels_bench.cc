// The record and MAC kernels beside their baselines: AES-128-GCM sealing
// and opening (12-byte IV, 13 bytes of associated data) against libsodium's
// AES-256-GCM with its precomputed key, the AES-NI AES-128-VCM against the
// portable table and against our GCM, and vhash_update against libsodium's
// Poly1305. Each case prints ours, the baseline's and the ratio (below 1:
// ours is faster). The AES cases need AES-NI and PCLMULQDQ.
#include <sodium.h>
#include <stdio.h>

#include <string>

#include "bench/harness.h"
#include "bench/inputs.h"
#include "crypto/mem.h"
#include "crypto/vmac/moo/aes128_gcm.h"
#include "crypto/vmac/moo/aes128_vcm.h"
#include "crypto/vmac/vmac.h"

namespace {

constexpr int kAadLen = 13;

struct Buffers {
  std::string data;
  std::string out;
  const uint8_t* in() const { return reinterpret_cast<const uint8_t*>(data.data()); }
  uint8_t* o() { return reinterpret_cast<uint8_t*>(out.data()); }
};

// One GCM record: reset, 12-byte counter, associated data, text, tag.
void GcmSeal(const aes128_gcm_key* key, const uint8_t* iv, const uint8_t* aad, const uint8_t* in,
             int n, uint8_t* out) {
  aes128_gcm_state st;
  aes128_gcm_reset(&st);
  aes128_gcm_set_counter(key, &st, iv, 12);
  aes128_gcm_aad_update(key, &st, aad, kAadLen);
  aes128_gcm_aad_finalize(key, &st);
  aes128_gcm_encrypt_update(key, &st, in, n, out);
  aes128_gcm_finalize(key, &st, out + n);
}

void BenchGcm(const bench::Options& options, Buffers& b, size_t len) {
  const uint8_t* key = b.in();
  const uint8_t* iv = b.in() + 32;
  const uint8_t* aad = b.in() + 44;
  const uint8_t* in = b.in() + 64;
  uint8_t* out = b.o();
  const int n = static_cast<int>(len);

  aes128_gcm_key gcm;
  aes128_gcm_set_key(&gcm, key);
  crypto_aead_aes256gcm_state sodium;
  crypto_aead_aes256gcm_beforenm(&sodium, key);
  const std::string size =
      len >= 1024 ? std::to_string(len / 1024) + " KiB" : std::to_string(len) + " B";

  bench::Compare(
      "AES-128-GCM seal " + size + " vs libsodium AES-256-GCM", static_cast<int64_t>(len),
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          GcmSeal(&gcm, iv, aad, in, n, out);
          bench::ClobberMemory();
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          unsigned long long tag_len;
          crypto_aead_aes256gcm_encrypt_detached_afternm(out, out + n, &tag_len, in, len, aad,
                                                         kAadLen, nullptr, iv, &sodium);
          bench::ClobberMemory();
        }
      },
      options);

  // Sealed once by each, so that both open a valid record.
  std::string ours_sealed(len + 16, 0), theirs_sealed(len + 16, 0);
  uint8_t* os = reinterpret_cast<uint8_t*>(ours_sealed.data());
  uint8_t* ts = reinterpret_cast<uint8_t*>(theirs_sealed.data());
  {
    GcmSeal(&gcm, iv, aad, in, n, os);
    unsigned long long tag_len;
    crypto_aead_aes256gcm_encrypt_detached_afternm(ts, ts + n, &tag_len, in, len, aad, kAadLen,
                                                   nullptr, iv, &sodium);
  }
  bench::Compare(
      "AES-128-GCM open " + size + " vs libsodium AES-256-GCM", static_cast<int64_t>(len),
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          aes128_gcm_state st;
          aes128_gcm_reset(&st);
          aes128_gcm_set_counter(&gcm, &st, iv, 12);
          aes128_gcm_aad_update(&gcm, &st, aad, kAadLen);
          aes128_gcm_aad_finalize(&gcm, &st);
          aes128_gcm_decrypt_update(&gcm, &st, os, n, out);
          uint8_t tag[16];
          aes128_gcm_finalize(&gcm, &st, tag);
          if (CRYPTO_memcmp(tag, os + n, 16) != 0) abort();
          bench::ClobberMemory();
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          if (crypto_aead_aes256gcm_decrypt_detached_afternm(out, nullptr, ts, len, ts + n, aad,
                                                             kAadLen, iv, &sodium) != 0) {
            abort();
          }
          bench::ClobberMemory();
        }
      },
      options);
}

void BenchVhash(const bench::Options& options, Buffers& b, size_t len) {
  vmac_ctx_t ctx;
  vmac_set_key(b.in(), &ctx);
  const uint8_t* in = b.in() + 64;
  const uint8_t* key = b.in();
  bench::Compare(
      "vhash_update 16 KiB vs libsodium Poly1305", static_cast<int64_t>(len),
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          vhash_update(in, static_cast<unsigned>(len), &ctx);
          bench::DoNotOptimize(ctx.poly_accumulator[1]);
        }
        vhash_abort(&ctx);
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          uint8_t mac[crypto_onetimeauth_BYTES];
          crypto_onetimeauth_poly1305(mac, in, len, key);
          bench::DoNotOptimize(mac);
        }
      },
      options);
}

// One VCM record through a table: reset, 12-byte counter, associated
// data, text, tag.
void VcmSeal(const aes128_vcm_vtable* t, const aes128_vcm_key* key, const uint8_t* iv,
             const uint8_t* aad, const uint8_t* in, int n, uint8_t* out) {
  aes128_vcm_state st;
  t->reset(key, &st);
  t->set_counter(key, &st, iv, 12);
  t->aad_update(key, &st, aad, kAadLen);
  t->aad_finalize(key, &st);
  t->encrypt_update(key, &st, in, n, out);
  t->finalize(key, &st, out + n);
}

void BenchVcm(const bench::Options& options, Buffers& b, size_t len) {
  const uint8_t* iv = b.in() + 32;
  const uint8_t* aad = b.in() + 44;
  const uint8_t* in = b.in() + 64;
  uint8_t* out = b.o();
  const int n = static_cast<int>(len);
  aes128_vcm_key aesni, portable;
  aes128_vcm_vtable_aesni.set_key(&aesni, b.in());
  aes128_vcm_vtable_default.set_key(&portable, b.in());
  bench::Compare(
      "AES-128-VCM seal 16 KiB, AES-NI vs portable", static_cast<int64_t>(len),
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          VcmSeal(&aes128_vcm_vtable_aesni, &aesni, iv, aad, in, n, out);
          bench::ClobberMemory();
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          VcmSeal(&aes128_vcm_vtable_default, &portable, iv, aad, in, n, out);
          bench::ClobberMemory();
        }
      },
      options);
  aes128_gcm_key gcm;
  aes128_gcm_set_key(&gcm, b.in());
  bench::Compare(
      "AES-128-VCM seal 16 KiB, AES-NI vs our AES-128-GCM", static_cast<int64_t>(len),
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          VcmSeal(&aes128_vcm_vtable_aesni, &aesni, iv, aad, in, n, out);
          bench::ClobberMemory();
        }
      },
      [&](int64_t iterations) {
        for (int64_t i = 0; i < iterations; i++) {
          GcmSeal(&gcm, iv, aad, in, n, out);
          bench::ClobberMemory();
        }
      },
      options);
}

}  // namespace

int main() {
  bench::Options options;
  if (sodium_init() < 0) {
    fprintf(stderr, "libsodium failed to initialise\n");
    return 1;
  }
  constexpr size_t kLarge = 16 * 1024;
  Buffers b{bench::RandomBytes(kLarge + 64), std::string(kLarge + 16, 0)};

  BenchVhash(options, b, kLarge);
  if (aes128_gcm_is_supported() == 0 || !crypto_aead_aes256gcm_is_available()) {
    printf("AES-GCM: no AES-NI and PCLMULQDQ on this processor, not run\n");
    return 0;
  }
  BenchGcm(options, b, kLarge);
  BenchGcm(options, b, 64);
  BenchVcm(options, b, kLarge);
  return 0;
}
