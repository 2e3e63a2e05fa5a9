// The Merkle-Damgard buffering shared by the digests with 64-byte blocks
// and 32-bit words (MD4, MD5, SHA-1, SHA-256): a context of chaining
// words, a 64-bit bit count kept as two 32-bit halves, and a pending
// partial block whose bytes past data_len are zero between calls. The
// digests differ only in their block function and in the byte order of
// the length they append.
#ifndef CRYPTO_DIGEST_MD32_COMMON_H_
#define CRYPTO_DIGEST_MD32_COMMON_H_

#include <stddef.h>
#include <stdint.h>

namespace crypto_internal {

// Applies the compression function to num_blocks 64-byte blocks.
typedef void (*md32_block_func)(uint32_t* state, const uint8_t* in, size_t num_blocks);

// The fields of a context, in place.
struct Md32Fields {
  uint32_t* h;
  uint32_t* bit_count_low;
  uint32_t* bit_count_high;
  uint8_t* data;  // 64 bytes
  uint32_t* data_len;
};

// Where a damaged context is reported: the assertion's file and function.
struct Md32AssertSite {
  const char* file;
  const char* function;
};

// Absorbs len bytes: completes the pending block, compresses whole blocks
// straight from the input, keeps the rest.
void md32_update(const Md32Fields& ctx, md32_block_func block, const uint8_t* in, size_t len);

// Pads (0x80, zeros, the bit count in the given byte order), compresses
// the last block or two and clears data and data_len. A data_len of 64 or
// more ends the process through __assert_fail at site.
void md32_final(const Md32Fields& ctx, md32_block_func block, bool big_endian_length,
                const Md32AssertSite& site);

}  // namespace crypto_internal

#endif  // CRYPTO_DIGEST_MD32_COMMON_H_
