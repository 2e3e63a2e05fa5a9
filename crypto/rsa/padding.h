// The blocks RSA exponentiates: PKCS#1 v1.5 block types 1 (signatures) and
// 2 (encryption), raw blocks, OAEP and PSS (RFC 8017), with the MGF1 mask
// generator. "to"/"tlen" is the output and its length or capacity,
// "from"/"flen" the input.
//
//   uint8_t block[256];
//   if (!RSA_padding_add_PKCS1_type_2(block, sizeof(block), msg, msg_len)) ...
//   int n = RSA_padding_check_PKCS1_type_2(out, sizeof(out), block, sizeof(block));
//
// The checks of decrypted blocks (type 2 and OAEP) report one error for
// every kind of malformed block and scan it in a time that does not depend
// on where or whether the separator is. Every rejection queues one error.
// No state: safe from any thread.
#ifndef CRYPTO_RSA_PADDING_H_
#define CRYPTO_RSA_PADDING_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/digest/digest.h"
#include "crypto/rsa/rsa.h"

extern "C" {

// 00 01 FF... 00 message: 1 or 0.
int RSA_padding_add_PKCS1_type_1(uint8_t* to, unsigned tlen, const uint8_t* from,
                                 unsigned flen);
// The message length, or -1.
int RSA_padding_check_PKCS1_type_1(uint8_t* to, unsigned tlen, const uint8_t* from,
                                   unsigned flen);
// 00 02, random non-zero bytes, 00, message: 1 or 0.
int RSA_padding_add_PKCS1_type_2(uint8_t* to, unsigned tlen, const uint8_t* from,
                                 unsigned flen);
// The message length, or -1 with RSA 132 for any malformed block.
int RSA_padding_check_PKCS1_type_2(uint8_t* to, unsigned tlen, const uint8_t* from,
                                   unsigned flen);
// Copies a block of exactly tlen bytes: 1 or 0.
int RSA_padding_add_none(uint8_t* to, unsigned tlen, const uint8_t* from, unsigned flen);

// MGF1 of seed under md into len bytes of out: 0, or -1 when a digest
// fails.
int PKCS1_MGF1(uint8_t* out, size_t len, const uint8_t* seed, size_t seed_len, const EVP_MD* md);

// EME-OAEP with a label. A null md means SHA-1, a null mgf1md the same as
// md. 1 or 0.
int RSA_padding_add_PKCS1_OAEP_mgf1(uint8_t* to, size_t tlen, const uint8_t* from, size_t flen,
                                    const uint8_t* param, size_t param_len, const EVP_MD* md,
                                    const EVP_MD* mgf1md);
// The message length, or -1 with RSA 128 for any malformed block.
int RSA_padding_check_PKCS1_OAEP_mgf1(uint8_t* to, size_t tlen, const uint8_t* from,
                                      size_t flen, const uint8_t* param, size_t param_len,
                                      const EVP_MD* md, const EVP_MD* mgf1md);

// EMSA-PSS of the hash m_hash into RSA_size(rsa) bytes of em. A salt
// length of -1 means the hash length, -2 the longest that fits. 1 or 0.
int RSA_padding_add_PKCS1_PSS_mgf1(const RSA* rsa, uint8_t* em, const uint8_t* m_hash,
                                   const EVP_MD* hash, const EVP_MD* mgf1_hash, int salt_len);
// Checks em (RSA_size(rsa) bytes) against m_hash. A salt length of -1
// means the hash length; -2 takes the length from the encoding and
// accepts any. 1 or 0.
int RSA_verify_PKCS1_PSS_mgf1(const RSA* rsa, const uint8_t* m_hash, const EVP_MD* hash,
                              const EVP_MD* mgf1_hash, const uint8_t* em, int salt_len);

}  // extern "C"

#endif  // CRYPTO_RSA_PADDING_H_
