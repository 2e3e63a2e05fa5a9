// The AES key setup shared by the counter-mode users (the AES-GCM cipher
// and the AES AEADs): it picks the fastest AES the processor has and
// returns that implementation's 32-bit-counter function, if any.
#ifndef CRYPTO_CIPHER_E_AES_H_
#define CRYPTO_CIPHER_E_AES_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/aes/aes.h"
#include "crypto/modes/modes.h"

namespace crypto_internal {

// Expands key (key_len bytes, already validated) into schedule; when given,
// initialises gcm for it and stores the block function in *block_out.
// Returns the 32-bit-counter function, or null when only the block
// function exists.
ctr128_f aes_ctr_set_key(AES_KEY* schedule, GCM128_CONTEXT* gcm, block128_f* block_out,
                         const uint8_t* key, size_t key_len);

// Whether the AES instructions are present (capability word 1, bit 25).
bool aesni_capable();

}  // namespace crypto_internal

#endif  // CRYPTO_CIPHER_E_AES_H_
