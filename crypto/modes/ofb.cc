#include <string.h>

#include "crypto/modes/block_xor.h"
#include "crypto/modes/modes.h"

extern "C" {

void CRYPTO_ofb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], int* num, block128_f block) {
  unsigned n = static_cast<unsigned>(*num);
  while (n && len) {
    *(out++) = *(in++) ^ ivec[n];
    --len;
    n = (n + 1) % 16;
  }
  while (len >= 16) {
    block(ivec, ivec, key);
    crypto_internal::Xor16(out, in, ivec);
    len -= 16;
    out += 16;
    in += 16;
  }
  if (len) {
    block(ivec, ivec, key);
    while (len--) {
      out[n] = in[n] ^ ivec[n];
      ++n;
    }
  }
  *num = static_cast<int>(n);
}

}  // extern "C"
