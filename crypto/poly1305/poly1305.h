// The Poly1305 one-time authenticator (RFC 7539): a 32-byte one-time key
// r || s, a message in any number of pieces, a 16-byte tag. The state is a
// caller-owned opaque area of any alignment; it serves one message and
// one thread.
//
//   poly1305_state state;
//   CRYPTO_poly1305_init(&state, key);
//   CRYPTO_poly1305_update(&state, data, len);   // any number of times
//   CRYPTO_poly1305_finish(&state, tag);
#ifndef CRYPTO_POLY1305_POLY1305_H_
#define CRYPTO_POLY1305_POLY1305_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef uint8_t poly1305_state[512];

// Starts a message under key (r in bytes 0-15, s in 16-31). A key must
// authenticate one message only.
void CRYPTO_poly1305_init(poly1305_state* state, const uint8_t key[32]);
// Absorbs len bytes.
void CRYPTO_poly1305_update(poly1305_state* state, const uint8_t* in, size_t len);
// Writes the tag. The state needs a new init before further use.
void CRYPTO_poly1305_finish(poly1305_state* state, uint8_t mac[16]);

}  // extern "C"

#endif  // CRYPTO_POLY1305_POLY1305_H_
