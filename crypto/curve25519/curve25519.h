// Curve25519 public-key functions: X25519 Diffie-Hellman (RFC 7748) and
// Ed25519 signatures (RFC 8032, pure variant). Keys and values are byte
// strings; nothing allocates or reports to the error queue. Reentrant;
// secret inputs go only through constant-time code.
//
//   uint8_t pub[32], priv[32], shared[32];
//   X25519_keypair(pub, priv);
//   if (!X25519(shared, priv, peer_pub)) ... peer value in the small subgroup ...
#ifndef CRYPTO_CURVE25519_CURVE25519_H_
#define CRYPTO_CURVE25519_CURVE25519_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// A fresh private key (32 random bytes, stored unclamped) and its public
// value.
void X25519_keypair(uint8_t out_public_value[32], uint8_t out_private_key[32]);

// The public value of private_key (the X25519 function of u = 9).
void X25519_public_from_private(uint8_t out_public_value[32], const uint8_t private_key[32]);

// The shared secret of private_key and peer_public_value. Returns 0 when
// the secret is all zero (a peer value of small order): the exchange has
// failed and out_shared_key must be discarded; 1 otherwise. Bit 255 of the
// peer value is ignored and values from p up are used modulo p.
int X25519(uint8_t out_shared_key[32], const uint8_t private_key[32],
           const uint8_t peer_public_value[32]);

// A fresh key pair: the private key is the 32-byte seed followed by the
// public key.
void ED25519_keypair(uint8_t out_public_key[32], uint8_t out_private_key[64]);

// Signs message with private_key (seed || public key, the public half used
// as stored). Always returns 1.
int ED25519_sign(uint8_t out_sig[64], const uint8_t* message, size_t message_len,
                 const uint8_t private_key[64]);

// Returns 1 when signature is valid for message under public_key, else 0.
// S is only required to be below 2^253.
int ED25519_verify(const uint8_t* message, size_t message_len, const uint8_t signature[64],
                   const uint8_t public_key[32]);

}  // extern "C"

#endif  // CRYPTO_CURVE25519_CURVE25519_H_
