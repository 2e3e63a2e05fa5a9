// The bit-level writer of the deflate compressor: dynamic blocks (split
// where the estimates say it pays), stored blocks and their pieces. Every
// function appends to a caller's byte buffer at a bit index it advances.
// The buffer holds zeros beyond the byte of the bit index, and has 8 bytes
// of room past the last bit written.
//
// A dynamic block may carry up to 46 distance codes: HDIST values 30 and 31
// are followed by 3 bits giving 31 to 38 and 39 to 46 codes.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BLOCK_WRITER_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BLOCK_WRITER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "util/compression/flate/internal/deflate_commands.h"
#include "util/compression/flate/internal/deflate_histogram.h"

namespace util {
namespace compression {

// Writes the n low bits of value (n + 7 <= 64) at *pos.
inline void WriteBits(int n, uint64_t value, int* pos, uint8_t* storage) {
  uint8_t* p = &storage[*pos >> 3];
  uint64_t v = p[0];
  v |= value << (*pos & 7);
  memcpy(p, &v, 8);
  *pos += n;
}

// Writes commands[start, end) as one or more dynamic blocks, the last of
// which carries is_last. histogram counts exactly those commands.
void StoreBlock(Histogram* histogram, int level, bool is_last, const LiteralOrCopy* commands,
                int start, int end, int* storage_ix, uint8_t* storage);

// The header fields of a dynamic block up to HCLEN.
void StoreDeflateBlockHeader(bool is_final, int literal_codes, int distance_codes,
                             int code_length_codes, int* storage_ix, uint8_t* storage);

// The 19 three-bit code-length code lengths, in transmission order.
void StoreHuffmanTreeOfHuffmanTreeToBitMask(const uint8_t* code_length_depths,
                                            int* storage_ix, uint8_t* storage);

// Code-length symbols with their extra bits.
void StoreHuffmanTreeToBitMask(const std::vector<uint8_t>& tree,
                               const std::vector<uint8_t>& extra_bits,
                               const uint8_t* code_length_depths,
                               const uint16_t* code_length_codes, int* storage_ix,
                               uint8_t* storage);

// n commands, then the end-of-block code.
void StoreLiteralsAndBackwardReferencesToBitMask(
    const LiteralOrCopy* commands, int n, const uint8_t* literal_depths,
    const uint16_t* literal_codes, const uint8_t* distance_depths,
    const uint16_t* distance_codes, int* storage_ix, uint8_t* storage);

// One stored block of n bytes (at most 65535).
void StoreUncompressedBlock(bool is_final, const uint8_t* data, size_t n, int* storage_ix,
                            uint8_t* storage);

// The two bytes of a zlib stream header.
void StoreDeflateHeader(int* storage_ix, uint8_t* storage);

// 1 + the highest distance code counted, or 0 when there is none.
int TotalDistanceCodes(const Histogram& histogram);

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_BLOCK_WRITER_H_
