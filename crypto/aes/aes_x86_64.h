// AES by table lookups in general-purpose registers, for any x86-64
// processor: key schedules, single blocks and CBC. The public block API
// (crypto/aes/aes_block.h) forwards here; the cipher layer runs it when the
// processor has no AES instructions.
//
// Single blocks use compact rounds that touch one 256-byte S-box copy,
// reading every cache line of it each round, so the lines touched do not
// depend on key or data. Long CBC runs on processors without
// hyper-threading use the full 2 KiB round table, which is faster.
//
// Reentrant: only constant tables and the caller's buffers are read, and
// a schedule serves any number of threads.
#ifndef CRYPTO_AES_AES_X86_64_H_
#define CRYPTO_AES_AES_X86_64_H_

#include <stddef.h>
#include <stdint.h>

#include <array>

#include "crypto/aes/aes.h"

extern "C" {

// 0, or -1 for a null pointer, -2 for bits other than 128, 192 and 256;
// nothing is written on failure. rounds becomes 10, 12 or 14.
int asm_AES_set_encrypt_key(const uint8_t* user_key, int bits, AES_KEY* key);
// The equivalent inverse cipher's schedule; results as above.
int asm_AES_set_decrypt_key(const uint8_t* user_key, int bits, AES_KEY* key);
void asm_AES_encrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key);
void asm_AES_decrypt(const uint8_t in[16], uint8_t out[16], const AES_KEY* key);
// CBC; ivec carries the chaining value in and out. Encryption pads a final
// partial block with zeros and writes it whole; decryption takes whole
// blocks. in may equal out.
void asm_AES_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const AES_KEY* key,
                         uint8_t ivec[16], int enc);

}  // extern "C"

namespace crypto_internal {

// The two constant tables: 256 doubled 4-byte round-table columns, then
// (encryption) four S-box copies, the ten round constants and three 8-byte
// masks, or (decryption) four groups of the inverse S-box, three masks and
// eight zero bytes.
inline constexpr size_t kAesEncryptTableSize = 3136;
inline constexpr size_t kAesDecryptTableSize = 3200;
extern const std::array<uint8_t, kAesEncryptTableSize> aes_encrypt_table;
extern const std::array<uint8_t, kAesDecryptTableSize> aes_decrypt_table;

// Whether asm_AES_cbc_encrypt takes the full-table path for length bytes.
bool AesCbcUsesFullTables(size_t length);

}  // namespace crypto_internal

#endif  // CRYPTO_AES_AES_X86_64_H_
