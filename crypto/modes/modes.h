// Block-cipher modes over any 128-bit block cipher: GCM as a streaming
// context, and CBC, CFB (128-, 8- and 1-bit feedback), OFB and CTR as
// stateless functions whose state lives in caller-owned buffers.
//
//   GCM128_CONTEXT gcm;
//   CRYPTO_gcm128_init(&gcm, &key, (block128_f)aesni_encrypt);   // once per key
//   GCM128_CONTEXT msg = gcm;                                     // per message
//   CRYPTO_gcm128_setiv(&msg, &key, iv, 12);
//   CRYPTO_gcm128_aad(&msg, aad, aad_len);
//   CRYPTO_gcm128_encrypt_ctr32(&msg, &key, in, out, len,
//                               (ctr128_f)aesni_ctr32_encrypt_blocks);
//   CRYPTO_gcm128_tag(&msg, tag, 16);
//
// A GCM context holds no key and no pointer into itself: an initialised
// one may be copied byte for byte, and one key serves many threads when
// each message has its own copy. Nothing here queues errors; the refusals
// are return values.
#ifndef CRYPTO_MODES_MODES_H_
#define CRYPTO_MODES_MODES_H_

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Encrypts one 16-byte block under key.
typedef void (*block128_f)(const uint8_t in[16], uint8_t out[16], const void* key);
// XORs E(ivec), E(ivec + 1), ... into blocks whole blocks of in, counting
// only in the last 32 bits of the block (big-endian, modulo 2^32).
typedef void (*ctr128_f)(const uint8_t* in, uint8_t* out, size_t blocks, const void* key,
                         const uint8_t ivec[16]);

// A GF(2^128) element of the key tables: high word first.
typedef struct {
  uint64_t hi, lo;
} u128;

typedef void (*gmult_func)(uint64_t Xi[2], const u128 Htable[16]);
typedef void (*ghash_func)(uint64_t Xi[2], const u128 Htable[16], const uint8_t* inp,
                           size_t len);

typedef union {
  uint64_t u[2];
  uint32_t d[4];
  uint8_t c[16];
} gcm_block_t;

typedef struct gcm128_context {
  gcm_block_t ctr_block;  // counter block; bytes 12-15 the big-endian counter
  gcm_block_t ks_block;   // E(last counter block); serves a partial block
  gcm_block_t tag_mask;   // E(Y0)
  uint64_t len_aad;
  uint64_t len_msg;
  gcm_block_t hash_acc;  // the GHASH accumulator; the tag after finishing
  uint64_t hash_key[2];  // E_K(0^128), each half read big-endian
  u128 hash_table[16];   // multiples of H in the layout of the GHASH kernels
  gmult_func gmult;
  ghash_func ghash;
  unsigned msg_tail;  // bytes used of the current partial message block
  unsigned aad_tail;  // bytes used of the current partial AAD block
  block128_f block;
} GCM128_CONTEXT;

// A new context initialised for key, or null without memory.
GCM128_CONTEXT* CRYPTO_gcm128_new(const void* key, block128_f block);
// Sets up for key: the hash key and the GHASH kernels the processor has.
void CRYPTO_gcm128_init(GCM128_CONTEXT* ctx, const void* key, block128_f block);
// Starts a message; 12-byte IVs take the direct path, others are hashed.
void CRYPTO_gcm128_setiv(GCM128_CONTEXT* ctx, const void* key, const uint8_t* iv, size_t len);
// 1; 0 after data or past 2^61 bytes of AAD (nothing is taken then).
int CRYPTO_gcm128_aad(GCM128_CONTEXT* ctx, const uint8_t* aad, size_t len);
// 1; 0 when the message would pass 2^36 - 32 bytes (nothing is processed).
// in may equal out.
int CRYPTO_gcm128_encrypt(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                          uint8_t* out, size_t len);
int CRYPTO_gcm128_decrypt(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                          uint8_t* out, size_t len);
// The same with the whole blocks done by stream.
int CRYPTO_gcm128_encrypt_ctr32(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream);
int CRYPTO_gcm128_decrypt_ctr32(GCM128_CONTEXT* ctx, const void* key, const uint8_t* in,
                                uint8_t* out, size_t len, ctr128_f stream);
// Completes the tag and compares its first len bytes with tag in constant
// time: 1 when they match (tag non-null, len <= 16).
int CRYPTO_gcm128_finish(GCM128_CONTEXT* ctx, const uint8_t* tag, size_t len);
// Completes the tag and copies min(len, 16) bytes of it.
void CRYPTO_gcm128_tag(GCM128_CONTEXT* ctx, uint8_t* tag, size_t len);
// Whether GHASH runs on carry-less multiplication (FXSR and PCLMULQDQ).
int crypto_gcm_clmul_enabled(void);

// Wipes and frees a context of CRYPTO_gcm128_new; null does nothing.
void CRYPTO_gcm128_release(GCM128_CONTEXT* ctx);

// CBC: ivec ends as the last ciphertext block. Encryption writes a final
// partial block zero-padded and whole. Decryption allows out == in or out
// before in, never out inside (in, in + len).
void CRYPTO_cbc128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], block128_f block);
void CRYPTO_cbc128_decrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], block128_f block);

// Streaming modes: *num is the position in the current keystream block, so
// a stream may be fed in chunks of any length. enc: non-zero encrypts.
void CRYPTO_cfb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], int* num, int enc, block128_f block);
void CRYPTO_cfb128_8_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                             uint8_t ivec[16], int* num, int enc, block128_f block);
// bits bits, most significant first within each byte.
void CRYPTO_cfb128_1_encrypt(const uint8_t* in, uint8_t* out, size_t bits, const void* key,
                             uint8_t ivec[16], int* num, int enc, block128_f block);
void CRYPTO_ofb128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], int* num, block128_f block);
// CTR with a 128-bit counter, one block call per block.
void CRYPTO_ctr128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], uint8_t ecount_buf[16], unsigned int* num,
                           block128_f block);
// CTR with a 32-bit counter kernel; the carry goes into bytes 0-11.
void CRYPTO_ctr128_encrypt_ctr32(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                                 uint8_t ivec[16], uint8_t ecount_buf[16], unsigned int* num,
                                 ctr128_f ctr);

}  // extern "C"

namespace crypto_internal {

// The shared step of CFB-8 and CFB-1 for a feedback width of nbits (1 to
// 128; other widths do nothing).
void cfbr_encrypt_block(const uint8_t* in, uint8_t* out, unsigned nbits, const void* key,
                        uint8_t ivec[16], int enc, block128_f block);

}  // namespace crypto_internal

#endif  // CRYPTO_MODES_MODES_H_
