// Helpers shared by the SSL 3.0 and TLS record AEADs, whose states both
// hold a cipher context: the size checks and the encryption of a sealed
// record, and the RC4 key state and working IV they expose through
// EVP_AEAD_CTX_get_rc4_state and EVP_AEAD_CTX_get_iv.
#ifndef CRYPTO_CIPHER_INTERNAL_H_
#define CRYPTO_CIPHER_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/cipher/aead.h"
#include "crypto/cipher/cipher.h"
#include "crypto/rc4/rc4.h"

namespace crypto_internal {

// 1 when a record of in_len bytes, sealed with the AEAD's largest overhead,
// fits int lengths and max_out_len; else 0 with TOO_LARGE or
// BUFFER_TOO_SMALL on the error queue.
int RecordSealFits(const EVP_AEAD_CTX* ctx, size_t in_len, size_t max_out_len);
// Encrypts in, then the MAC, then pad_len bytes of padding (none for a
// stream cipher) and finishes the cipher; the record's length in *out_len.
int RecordEncrypt(EVP_CIPHER_CTX* cipher_ctx, uint8_t* out, size_t* out_len, const uint8_t* in,
                  size_t in_len, const uint8_t* mac, unsigned mac_len, const uint8_t* padding,
                  unsigned pad_len);

// 1 with the RC4 key state when cipher_ctx runs RC4, else 0.
int RecordRc4State(const EVP_CIPHER_CTX* cipher_ctx, const RC4_KEY** out_key);
// 1 with the working IV (the last ciphertext block, which chains into the
// next record) when the cipher has an IV of 2 bytes or more, else 0.
int RecordIv(const EVP_CIPHER_CTX* cipher_ctx, const uint8_t** out_iv, size_t* out_len);

}  // namespace crypto_internal

#endif  // CRYPTO_CIPHER_INTERNAL_H_
