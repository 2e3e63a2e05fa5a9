// Constant-time pieces of opening TLS CBC records: padding removal, MAC
// extraction and the record HMAC, whose running time depends only on the
// record's public length, never on how much padding it had or where its
// MAC lay. Stateless: safe from any thread.
#ifndef CRYPTO_CIPHER_TLS_CBC_H_
#define CRYPTO_CIPHER_TLS_CBC_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/digest/digest.h"

extern "C" {

// 1 when the padding at the end of in is well formed, -1 when not, 0 when
// the record is publicly too short (1 + mac_size > in_len). *out_len is
// in_len less the padding (in_len itself when bad).
int EVP_tls_cbc_remove_padding(size_t* out_len, const uint8_t* in, size_t in_len,
                               size_t block_size, size_t mac_size);

// Copies the md_size-byte MAC that ends at in_len into out, touching the
// same bytes whatever in_len is. Needs orig_len >= in_len >= md_size and
// md_size <= 64.
void EVP_tls_cbc_copy_mac(uint8_t* out, size_t md_size, const uint8_t* in, size_t in_len,
                          size_t orig_len);

// 1 for the digests the record HMAC supports: SHA-1, SHA-256, SHA-384.
int EVP_tls_cbc_record_digest_supported(const EVP_MD* md);

// HMAC with mac_secret of header (13 bytes) || data[0 .. data_plus_mac_size
// - MAC size) in time that depends only on
// data_plus_mac_plus_padding_size (below 1 MiB). 1, or 0 when the outer
// digest cannot be set up.
int EVP_tls_cbc_digest_record(const EVP_MD* md, uint8_t* md_out, size_t* md_out_size,
                              const uint8_t header[13], const uint8_t* data,
                              size_t data_plus_mac_size, size_t data_plus_mac_plus_padding_size,
                              const uint8_t* mac_secret, unsigned mac_secret_length);

}  // extern "C"

#endif  // CRYPTO_CIPHER_TLS_CBC_H_
