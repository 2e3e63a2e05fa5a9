#include <string.h>

#include "crypto/digest/md32_common.h"
#include "crypto/mem.h"
#include "crypto/sha/sha.h"
#include "crypto/sha/sha_kernels.h"

namespace {

crypto_internal::Md32Fields Fields(SHA256_CTX* sha) {
  return {sha->h, &sha->bit_count_low, &sha->bit_count_high, sha->data, &sha->data_len};
}

uint8_t g_sha224_static_out[SHA224_DIGEST_LENGTH];
uint8_t g_sha256_static_out[SHA256_DIGEST_LENGTH];

uint8_t* OneShot(int (*init)(SHA256_CTX*), const uint8_t* data, size_t len, uint8_t* out) {
  SHA256_CTX ctx;
  init(&ctx);
  SHA256_Update(&ctx, data, len);
  SHA256_Final(out, &ctx);
  TESSEL_cleanse(&ctx, sizeof(ctx));
  return out;
}

}  // namespace

extern "C" {

int SHA224_Init(SHA256_CTX* sha) {
  memset(sha, 0, sizeof(*sha));
  static const uint32_t kInit[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                    0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
  memcpy(sha->h, kInit, sizeof(kInit));
  sha->md_len = SHA224_DIGEST_LENGTH;
  return 1;
}

int SHA256_Init(SHA256_CTX* sha) {
  memset(sha, 0, sizeof(*sha));
  static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memcpy(sha->h, kInit, sizeof(kInit));
  sha->md_len = SHA256_DIGEST_LENGTH;
  return 1;
}

int SHA256_Update(SHA256_CTX* sha, const void* data, size_t len) {
  crypto_internal::md32_update(Fields(sha), sha256_block_data_order,
                               static_cast<const uint8_t*>(data), len);
  return 1;
}

int SHA224_Update(SHA256_CTX* sha, const void* data, size_t len) {
  return SHA256_Update(sha, data, len);
}

int SHA256_Final(uint8_t* md, SHA256_CTX* sha) {
  crypto_internal::md32_final(Fields(sha), sha256_block_data_order, true,
                              {"crypto/sha/../digest/md32_common",
                               "int SHA256_Final(uint8_t *, SHA256_CTX *)"});
  // The length of a SHA-224 context is 28: seven words.
  if (sha->md_len > SHA256_DIGEST_LENGTH) return 0;
  for (unsigned i = 0; i < sha->md_len / 4; i++) {
    const uint32_t v = __builtin_bswap32(sha->h[i]);
    memcpy(md + 4 * i, &v, 4);
  }
  return 1;
}

int SHA224_Final(uint8_t* md, SHA256_CTX* sha) { return SHA256_Final(md, sha); }

void SHA256_Transform(SHA256_CTX* sha, const uint8_t* block) {
  sha256_block_data_order(sha->h, block, 1);
}

uint8_t* SHA224(const uint8_t* data, size_t len, uint8_t* out) {
  return OneShot(SHA224_Init, data, len, out != nullptr ? out : g_sha224_static_out);
}

uint8_t* SHA256(const uint8_t* data, size_t len, uint8_t* out) {
  return OneShot(SHA256_Init, data, len, out != nullptr ? out : g_sha256_static_out);
}

}  // extern "C"
