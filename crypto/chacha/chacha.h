// ChaCha20 (RFC 7539): a 256-bit key, a 96-bit nonce and a 32-bit block
// counter; XORs the keystream into a buffer. Stateless; any thread.
#ifndef CRYPTO_CHACHA_CHACHA_H_
#define CRYPTO_CHACHA_CHACHA_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// out = in XOR keystream(key, nonce) from block `counter` on; out may
// equal in.
void CRYPTO_chacha_20(uint8_t* out, const uint8_t* in, size_t in_len, const uint8_t key[32],
                      const uint8_t nonce[12], uint32_t counter);

}  // extern "C"

#endif  // CRYPTO_CHACHA_CHACHA_H_
