// VMAC with 64-bit tags over AES-128: VHASH (NH over 128-byte blocks, a
// polynomial hash modulo 2^127 - 1 and the L3 hash) plus a pad from the AES
// encryption of the nonce, with a one-entry pad cache so that an even nonce
// and the odd nonce after it share one encryption.
//
//   vmac_ctx_t ctx;
//   vmac_set_key(key16, &ctx);
//   vhash_update(blocks, 128 * n, &ctx);          // optional, whole blocks
//   uint64_t tag = vmac(tail, tail_len, nonce16, nullptr, &ctx);
//
// The caller's contract, unchecked: a 16-byte key and nonce; the nonce never
// equals the empty mark of the cache (eight FF bytes, eight zero bytes), so
// callers clear its first bit; the first vhash_update of a message carries
// at least one whole block. A context holds a message in progress and the
// pad cache: one thread at a time. Contexts are independent of each other.
#ifndef CRYPTO_VMAC_VMAC_H_
#define CRYPTO_VMAC_VMAC_H_

#include <stdint.h>

extern "C" {

typedef struct {
  uint64_t nh_key[16];
  uint64_t poly_key[2];          // high, low; each word masked with 0x1fffffff1fffffff
  uint64_t l3_key[2];            // each below 2^64 - 257
  uint64_t poly_accumulator[2];  // high, low; poly_key while nothing is absorbed
  uint32_t aes_key_schedule[44];
  uint8_t pad_nonce[16];  // the nonce that pad_block serves
  uint8_t pad_block[16];  // AES of pad_nonce with the last bit cleared
  int first_block_done;
} vmac_ctx_t;

void vmac_set_key(const uint8_t user_key[16], vmac_ctx_t* ctx);

// Absorbs the whole 128-byte blocks of m; trailing bytes are ignored.
void vhash_update(const uint8_t* m, unsigned int mbytes, vmac_ctx_t* ctx);

// The tag of everything absorbed followed by m, under the 16-byte nonce.
// Ends the message. spare is ignored (null or a scratch word).
uint64_t vmac(const uint8_t* m, unsigned int mbytes, const uint8_t nonce[16], uint64_t* spare,
              vmac_ctx_t* ctx);

// The VHASH value of everything absorbed followed by m. Ends the message.
uint64_t vhash(const uint8_t* m, unsigned int mbytes, uint64_t* spare, vmac_ctx_t* ctx);
// The same value, reached through vhash_update for m's whole blocks.
uint64_t xvhash(const uint8_t* m, unsigned int mbytes, uint64_t* spare, vmac_ctx_t* ctx);

// Drops the message in progress; keys and the pad cache stay.
void vhash_abort(vmac_ctx_t* ctx);

int get_vmac_tag_len(void);  // 64
int get_use_sse(void);       // 0: the NH code is scalar

}  // extern "C"

#endif  // CRYPTO_VMAC_VMAC_H_
