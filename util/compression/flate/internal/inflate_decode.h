// The block decoder behind FlateDecompress (inflate.h): stored, fixed and
// dynamic blocks, with the extended distance codes of large windows.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_DECODE_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_DECODE_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "base/macros.h"
#include "util/compression/flate/internal/inflate.h"
#include "util/compression/flate/internal/inflate_bit_reader.h"
#include "util/compression/flate/internal/inflate_huffman_decoder.h"
#include "util/compression/flate/internal/inflate_ringbuffer.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {
namespace inflate {

// The largest distance symbol a window of 2^lg_window_size bytes can use.
int MaximumDistSymbol(int lg_window_size);

class FlateDecompressImpl {
 public:
  FlateDecompressImpl();
  ~FlateDecompressImpl();

  int Init(int lg_window_size);
  void Reset();
  int SetDict(const void* dict, int length);
  size_t GetDictSize() const;
  int GetDict(unsigned char* out, size_t capacity, size_t* length);
  int DecompressSome(FlateDecompress::Mode mode, FlateIn* in, FlateOut* out);

 private:
  // Each returns 0 or a negative FlateError.
  int DecodeBlock();
  int DecodeNoCompressionBlock();
  int DecodeFixedHuffmanBlock();
  int DecodeDynamicHuffmanBlock();
  int DecodeCodeLengthSymbols(int count);
  int DecodeLiteralAndDistanceSymbols(int hlit, int hdist);
  int DecodeHuffmanData(const HuffmanDecoder& literals,
                        const HuffmanDecoder& distances);

  int lg_window_size_;  // -1 until Init
  BitReader bit_reader_;
  RingBuffer ring_buffer_;
  bool last_block_;
  bool sync_marker_;  // an empty stored block was seen
  std::unique_ptr<HuffmanDecoder> fixed_lit_decoder_;
  std::unique_ptr<HuffmanDecoder> fixed_dist_decoder_;
  // The codes of the current dynamic block.
  HuffmanDecoder code_length_decoder_;
  HuffmanDecoder lit_decoder_;
  HuffmanDecoder dist_decoder_;
  std::vector<HuffmanDecoder::Symbol> lit_symbols_;
  std::vector<HuffmanDecoder::Symbol> dist_symbols_;
  std::unique_ptr<char[]> stored_;  // a stored block's bytes

  DISALLOW_COPY_AND_ASSIGN(FlateDecompressImpl);
};

}  // namespace inflate
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_DECODE_H_
