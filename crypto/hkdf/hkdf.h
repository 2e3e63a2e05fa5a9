// HKDF (RFC 5869): extract a pseudorandom key from a secret and a salt
// with HMAC, then expand it with an info string into out_len bytes, at most
// 255 digest lengths.
//
//   if (!HKDF(key, sizeof(key), EVP_sha256(), secret, secret_len, salt,
//             salt_len, info, info_len)) { ... error queued }
//
// Stateless; any thread.
#ifndef CRYPTO_HKDF_HKDF_H_
#define CRYPTO_HKDF_HKDF_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/digest/digest.h"

extern "C" {

#define HKDF_R_OUTPUT_TOO_LARGE 100

// 1, or 0 with an error queued: OUTPUT_TOO_LARGE past 255 digest lengths,
// or the HMAC library's name as reason when a step fails (out may then be
// partly written).
int HKDF(uint8_t* out, size_t out_len, const EVP_MD* digest, const uint8_t* secret,
         size_t secret_len, const uint8_t* salt, size_t salt_len, const uint8_t* info,
         size_t info_len);

}  // extern "C"

#endif  // CRYPTO_HKDF_HKDF_H_
