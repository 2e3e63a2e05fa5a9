// The system's own inflater: decodes raw deflate data (no zlib or gzip
// wrapper) from a FlateIn into a FlateOut, with these extensions:
//   - the window is chosen per decoder, from 2^0 to 2^22 bytes;
//   - large windows use distance symbols 30 to 45, announced by the two
//     escape values 30 and 31 of a dynamic block's HDIST field;
//   - fixed-code symbols outside the alphabet are clamped to its last one;
//   - a call decodes whole blocks and can stop at a sync marker (an empty
//     stored block that is not the last);
//   - a preset dictionary can be loaded, and the window read back.
//
//   util::compression::FlateDecompress inflater;
//   inflater.Init(15);
//   util::compression::FlateMemIn in(data, size);
//   util::compression::FlateStringOut out(&text, max_size);
//   int r = inflater.Decompress(&in, &out);   // 0, or a FlateError
//
// History stays between calls, so a stream may arrive in pieces that end at
// sync markers. One object serves one stream and one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_H_

#include <stddef.h>

#include <memory>

#include "base/macros.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {

namespace inflate {
class FlateDecompressImpl;
}  // namespace inflate

class FlateDecompress {
 public:
  enum Mode {
    kToFinalBlock = 0,  // decode up to the last block
    kToSyncMarker = 1,  // also stop after a sync marker, returning 1
  };

  FlateDecompress();
  ~FlateDecompress();

  // Chooses a window of 2^lg_window_size bytes (0..22; else -6) and starts
  // a new stream.
  int Init(int lg_window_size);

  // Starts a new stream with the same window: history and dictionary are
  // gone. Init must have been called.
  void Reset();

  // Loads the last min(length, window) bytes of dict as history; -6 before
  // Init. Only right after Init or Reset, before any decoding.
  int SetDict(const void* dict, int length);

  // The bytes of history GetDict gives.
  size_t GetDictSize() const;

  // Copies the history, oldest first; -6 when capacity is below
  // GetDictSize().
  int GetDict(unsigned char* out, size_t capacity, size_t* length);

  // DecompressSome(kToFinalBlock, in, out).
  int Decompress(FlateIn* in, FlateOut* out);

  // Decodes whole blocks: 0 after the last block, 1 at a sync marker in
  // kToSyncMarker mode, or a negative FlateError. The input not consumed is
  // given back to in (FlateIn::Finished).
  int DecompressSome(Mode mode, FlateIn* in, FlateOut* out);

 private:
  std::unique_ptr<inflate::FlateDecompressImpl> impl_;

  DISALLOW_COPY_AND_ASSIGN(FlateDecompress);
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_H_
