#include "crypto/md5/md5.h"

#include <string.h>

#include "crypto/digest/md32_common.h"

namespace {

uint8_t g_md5_static_out[MD5_DIGEST_LENGTH];

crypto_internal::Md32Fields Fields(MD5_CTX* md5) {
  return {md5->h, &md5->bit_count_low, &md5->bit_count_high, md5->data, &md5->data_len};
}

}  // namespace

extern "C" {

int MD5_Init(MD5_CTX* md5) {
  memset(md5, 0, sizeof(*md5));
  md5->h[0] = 0x67452301;
  md5->h[1] = 0xefcdab89;
  md5->h[2] = 0x98badcfe;
  md5->h[3] = 0x10325476;
  return 1;
}

int MD5_Update(MD5_CTX* md5, const void* data, size_t len) {
  crypto_internal::md32_update(Fields(md5), md5_block_asm_data_order,
                               static_cast<const uint8_t*>(data), len);
  return 1;
}

int MD5_Final(uint8_t* out, MD5_CTX* md5) {
  crypto_internal::md32_final(Fields(md5), md5_block_asm_data_order, false,
                              {"crypto/md5/../digest/md32_common",
                               "int MD5_Final(uint8_t *, MD5_CTX *)"});
  memcpy(out, md5->h, MD5_DIGEST_LENGTH);
  return 1;
}

void MD5_Transform(MD5_CTX* md5, const uint8_t* block) {
  md5_block_asm_data_order(md5->h, block, 1);
}

uint8_t* MD5(const uint8_t* data, size_t len, uint8_t* out) {
  if (out == nullptr) out = g_md5_static_out;
  MD5_CTX ctx;
  MD5_Init(&ctx);
  MD5_Update(&ctx, data, len);
  MD5_Final(out, &ctx);
  return out;
}

}  // extern "C"
