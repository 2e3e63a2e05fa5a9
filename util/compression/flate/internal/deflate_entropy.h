// Code construction of the deflate compressor: length-limited Huffman code
// lengths, their canonical codes, and the run-length form in which a block
// header carries the code lengths.
//
//   uint8_t depth[286] = {0};
//   CreateHuffmanTree(counts, 286, 15, depth);
//   uint16_t bits[286];
//   ConvertBitDepthsToSymbols(depth, 286, bits);
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_ENTROPY_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_ENTROPY_H_

#include <stdint.h>

#include <vector>

namespace util {
namespace compression {

// Writes a code length of at most limit into depth[i] for every i < n with
// counts[i] != 0, raising small counts until the limit holds; other entries
// are left alone. At least one count must be nonzero.
void CreateHuffmanTree(const int32_t* counts, int n, int limit, uint8_t* depth);

// The canonical code of every symbol with a nonzero depth, bit-reversed so
// that a writer filling bytes from the low bit up sends its top bit first.
void ConvertBitDepthsToSymbols(const uint8_t* depth, int n, uint16_t* bits);

// Code lengths as code-length symbols 0 to 18 with their extra-bit values.
void WriteHuffmanTree(const std::vector<uint8_t>& depth, std::vector<uint8_t>* tree,
                      std::vector<uint8_t>* extra_bits);

// A run of count code lengths of value (not 0), and a run of count zeros.
void WriteHuffmanTreeRepetitions(int value, int count, std::vector<uint8_t>* tree,
                                 std::vector<uint8_t>* extra_bits);
void WriteHuffmanTreeRepetitionsZeros(int count, std::vector<uint8_t>* tree,
                                      std::vector<uint8_t>* extra_bits);

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_ENTROPY_H_
