#include <string.h>

#include "crypto/digest/md32_common.h"
#include "crypto/mem.h"
#include "crypto/sha/sha.h"
#include "crypto/sha/sha_kernels.h"

namespace {

crypto_internal::Md32Fields Fields(SHA_CTX* sha) {
  return {sha->h, &sha->bit_count_low, &sha->bit_count_high, sha->data, &sha->data_len};
}

uint8_t g_sha1_static_out[SHA_DIGEST_LENGTH];

}  // namespace

extern "C" {

int SHA1_Init(SHA_CTX* sha) {
  memset(sha, 0, sizeof(*sha));
  sha->h[0] = 0x67452301;
  sha->h[1] = 0xefcdab89;
  sha->h[2] = 0x98badcfe;
  sha->h[3] = 0x10325476;
  sha->h[4] = 0xc3d2e1f0;
  return 1;
}

int SHA1_Update(SHA_CTX* sha, const void* data, size_t len) {
  crypto_internal::md32_update(Fields(sha), sha1_block_data_order,
                               static_cast<const uint8_t*>(data), len);
  return 1;
}

int SHA1_Final(uint8_t* md, SHA_CTX* sha) {
  crypto_internal::md32_final(Fields(sha), sha1_block_data_order, true,
                              {"crypto/sha/../digest/md32_common",
                               "int SHA1_Final(uint8_t *, SHA_CTX *)"});
  for (int i = 0; i < 5; i++) {
    const uint32_t v = __builtin_bswap32(sha->h[i]);
    memcpy(md + 4 * i, &v, 4);
  }
  return 1;
}

void SHA1_Transform(SHA_CTX* sha, const uint8_t* block) {
  sha1_block_data_order(sha->h, block, 1);
}

uint8_t* SHA1(const uint8_t* data, size_t len, uint8_t* out) {
  if (out == nullptr) out = g_sha1_static_out;
  SHA_CTX ctx;
  SHA1_Init(&ctx);
  SHA1_Update(&ctx, data, len);
  SHA1_Final(out, &ctx);
  TESSEL_cleanse(&ctx, sizeof(ctx));
  return out;
}

}  // extern "C"
