// XTS (IEEE 1619, SP 800-38E), the tweakable mode for storage sectors,
// over any 128-bit block cipher, with ciphertext stealing for data units
// that are not whole blocks, and the AES-256-XTS cipher method. A context holds only pointers to the callers'
// key schedules and is read-only during a call; any thread.
//
//   XTS128_CONTEXT xts = {&data_key, &tweak_key, (block128_f)encrypt, (block128_f)encrypt};
//   CRYPTO_xts128_encrypt(&xts, sector_tweak, in, out, len, 1);
#ifndef CRYPTO_XTS_XTS_H_
#define CRYPTO_XTS_XTS_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/cipher/cipher.h"
#include "crypto/modes/modes.h"

extern "C" {

struct XTS128_CONTEXT {
  const void* data_key;
  const void* tweak_key;
  block128_f data_block;   // encrypts or decrypts data blocks
  block128_f tweak_block;  // always encrypts
};

// One data unit of len bytes (at least 16) under tweak iv; enc non-zero
// encrypts. Returns 1, or 0 when len is below 16. in may equal out.
int CRYPTO_xts128_encrypt(const XTS128_CONTEXT* ctx, const uint8_t iv[16], const uint8_t* in,
                          uint8_t* out, size_t len, int enc);

// AES-256-XTS through the cipher layer: a 64-byte key (data key, then
// tweak key) and the 16-byte tweak as IV, which may come in separate init
// calls. Each update is one data unit of at least 16 bytes under the same
// tweak; the IV does not advance.
const EVP_CIPHER* EVP_aes_256_xts(void);

}  // extern "C"

#endif  // CRYPTO_XTS_XTS_H_
