// Helpers shared by the SSL 3.0 and TLS record AEADs, whose states both
// hold a cipher context: the RC4 key state and the working IV they expose
// through EVP_AEAD_CTX_get_rc4_state and EVP_AEAD_CTX_get_iv.
#ifndef CRYPTO_CIPHER_INTERNAL_H_
#define CRYPTO_CIPHER_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/cipher/cipher.h"
#include "crypto/rc4/rc4.h"

namespace crypto_internal {

// 1 with the RC4 key state when cipher_ctx runs RC4, else 0.
int RecordRc4State(const EVP_CIPHER_CTX* cipher_ctx, const RC4_KEY** out_key);
// 1 with the working IV (the last ciphertext block, which chains into the
// next record) when the cipher has an IV of 2 bytes or more, else 0.
int RecordIv(const EVP_CIPHER_CTX* cipher_ctx, const uint8_t** out_iv, size_t* out_len);

}  // namespace crypto_internal

#endif  // CRYPTO_CIPHER_INTERNAL_H_
