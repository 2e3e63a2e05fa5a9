// The system's own deflate compressor: turns a byte stream read through a
// FlateIn into raw deflate blocks (no zlib or gzip wrapper, no checksum)
// written through a FlateOut. It writes stored and dynamic-Huffman blocks
// only. Windows above 2^15 bytes (up to 2^22) may give blocks with more
// than 30 distance codes, which FlateDecompress reads.
//
//   util::compression::FlateCompress deflater;
//   deflater.Init(/*window_bits=*/15, /*level=*/6);
//   std::vector<char> buffer(FlateCompress::MaxCompressedSize(size));
//   util::compression::FlateMemIn in(data, size);
//   util::compression::FlateMemOut out(buffer.data(), buffer.size());
//   int r = deflater.Compress(FlateCompress::kCompressAndFinish, &in, &out);
//
// One object serves one stream and one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_H_

#include <stddef.h>

#include <memory>

#include "base/macros.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {

class RingBuffer;

class FlateCompress {
 public:
  enum Mode {
    kCompressAndFinish = 0,  // the block that ends the input is the last
    kCompressMore = 1,       // more input follows; output may be held back
    kCompressAndSync = 2,    // write everything, end on a byte boundary
    kCompressOneShot = 3,    // a whole independent stream per call
  };

  FlateCompress();
  ~FlateCompress();

  // Window of 2^window_bits bytes (0 to 22) and level 0 to 9 (-1 means 6);
  // -6 for anything else, leaving the compressor as it was.
  int Init(int window_bits, int level);

  // Starts a new stream: history, pending output and held bits are gone.
  void Reset();

  // Primes the window with the last bytes of a dictionary; only at the
  // start of a stream (else -6 and a warning).
  int SetDict(const void* dictionary, size_t n);

  // The bytes of history GetDict gives.
  int GetDictSize();

  // Copies the history, oldest first; -6 when capacity is too small.
  int GetDict(unsigned char* buffer, size_t capacity, size_t* n);

  // The most bytes a whole stream of n input bytes can take; all ones when
  // that does not fit in 64 bits.
  static size_t MaxCompressedSize(size_t n);

  // Compresses all of in under the mode's rules: 0, or a FlateError
  // (-3 when out refuses bytes, -6 before Init). Any error resets the
  // stream.
  int Compress(Mode mode, FlateIn* in, FlateOut* out);

  // Reads up to max bytes of in into ring; returns how many.
  static size_t CopyOneBlockToBuffer(size_t max, FlateIn* in, RingBuffer* ring);

  // True when in has no more bytes.
  static bool FlateInIsFinished(FlateIn* in);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;

  DISALLOW_COPY_AND_ASSIGN(FlateCompress);
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_DEFLATE_H_
