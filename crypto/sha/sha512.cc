#include <string.h>

#include "crypto/mem.h"
#include "crypto/sha/sha.h"
#include "crypto/sha/sha_kernels.h"

namespace {

uint8_t g_sha384_static_out[SHA384_DIGEST_LENGTH];
uint8_t g_sha512_static_out[SHA512_DIGEST_LENGTH];

uint8_t* OneShot(int (*init)(SHA512_CTX*), const uint8_t* data, size_t len, uint8_t* out) {
  SHA512_CTX ctx;
  init(&ctx);
  SHA512_Update(&ctx, data, len);
  SHA512_Final(out, &ctx);
  TESSEL_cleanse(&ctx, sizeof(ctx));
  return out;
}

}  // namespace

extern "C" {

int SHA384_Init(SHA512_CTX* sha) {
  memset(sha, 0, sizeof(*sha));
  static const uint64_t kInit[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                    0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                    0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  memcpy(sha->h, kInit, sizeof(kInit));
  sha->md_len = SHA384_DIGEST_LENGTH;
  return 1;
}

int SHA512_Init(SHA512_CTX* sha) {
  memset(sha, 0, sizeof(*sha));
  static const uint64_t kInit[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                    0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                    0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  memcpy(sha->h, kInit, sizeof(kInit));
  sha->md_len = SHA512_DIGEST_LENGTH;
  return 1;
}

int SHA512_Update(SHA512_CTX* sha, const void* in_data, size_t len) {
  if (len == 0) return 1;
  const uint8_t* data = static_cast<const uint8_t*>(in_data);
  const uint64_t low = sha->bit_count_low + (static_cast<uint64_t>(len) << 3);
  if (low < sha->bit_count_low) sha->bit_count_high++;
  sha->bit_count_high += static_cast<uint64_t>(len) >> 61;
  sha->bit_count_low = low;

  if (sha->data_len != 0) {
    const size_t n = SHA512_CBLOCK - sha->data_len;
    if (len < n) {
      memcpy(sha->data + sha->data_len, data, len);
      sha->data_len += static_cast<unsigned>(len);
      return 1;
    }
    memcpy(sha->data + sha->data_len, data, n);
    sha->data_len = 0;
    len -= n;
    data += n;
    sha512_block_data_order(sha->h, sha->data, 1);
  }
  if (len >= SHA512_CBLOCK) {
    sha512_block_data_order(sha->h, data, len / SHA512_CBLOCK);
    data += len - len % SHA512_CBLOCK;
    len %= SHA512_CBLOCK;
  }
  if (len != 0) {
    memcpy(sha->data, data, len);
    sha->data_len = static_cast<unsigned>(len);
  }
  return 1;
}

int SHA384_Update(SHA512_CTX* sha, const void* data, size_t len) {
  return SHA512_Update(sha, data, len);
}

int SHA512_Final(uint8_t* md, SHA512_CTX* sha) {
  uint8_t* p = sha->data;
  size_t n = sha->data_len;
  p[n] = 0x80;
  n++;
  if (n > SHA512_CBLOCK - 16) {
    memset(p + n, 0, SHA512_CBLOCK - n);
    n = 0;
    sha512_block_data_order(sha->h, p, 1);
  }
  memset(p + n, 0, SHA512_CBLOCK - 16 - n);
  const uint64_t high = __builtin_bswap64(sha->bit_count_high);
  const uint64_t low = __builtin_bswap64(sha->bit_count_low);
  memcpy(p + SHA512_CBLOCK - 16, &high, 8);
  memcpy(p + SHA512_CBLOCK - 8, &low, 8);
  sha512_block_data_order(sha->h, p, 1);
  sha->data_len = 0;
  if (md == nullptr) return 0;
  if (sha->md_len != SHA384_DIGEST_LENGTH && sha->md_len != SHA512_DIGEST_LENGTH) return 0;
  for (unsigned i = 0; i < sha->md_len / 8; i++) {
    const uint64_t v = __builtin_bswap64(sha->h[i]);
    memcpy(md + 8 * i, &v, 8);
  }
  return 1;
}

int SHA384_Final(uint8_t* md, SHA512_CTX* sha) { return SHA512_Final(md, sha); }

void SHA512_Transform(SHA512_CTX* sha, const uint8_t* block) {
  sha512_block_data_order(sha->h, block, 1);
}

uint8_t* SHA384(const uint8_t* data, size_t len, uint8_t* out) {
  return OneShot(SHA384_Init, data, len, out != nullptr ? out : g_sha384_static_out);
}

uint8_t* SHA512(const uint8_t* data, size_t len, uint8_t* out) {
  return OneShot(SHA512_Init, data, len, out != nullptr ? out : g_sha512_static_out);
}

}  // extern "C"
