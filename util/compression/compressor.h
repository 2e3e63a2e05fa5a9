// The generic compressor interface, through which callers pick a codec at
// run time (the RPC layer's per-method compression, the stats library, the
// Java compressor factory) and use it on strings or on byte streams:
//
//   util::compression::Compressor* c = util::compression::KrelmoCompressor();
//   std::string packed;
//   c->Compress(input, &packed);
//   std::string back;
//   if (!c->Uncompress(packed, &back)) ...   // malformed input
//
// Whether one object may serve several threads at once is up to each
// implementation.
#ifndef UTIL_COMPRESSION_COMPRESSOR_H_
#define UTIL_COMPRESSION_COMPRESSOR_H_

#include <stddef.h>

#include <string>

#include "base/macros.h"
#include "strings/stringpiece.h"

namespace strings {
class ByteSink;
class ByteSource;
}  // namespace strings

namespace util {
namespace compression {

class Compressor {
 public:
  Compressor() {}
  virtual ~Compressor() {}

  // Compresses input into *output (replacing it); returns the output size.
  virtual size_t Compress(const StringPiece& input, std::string* output) = 0;
  // False on malformed input.
  virtual bool Uncompress(const StringPiece& input, std::string* output) = 0;
  // Compresses everything the source holds; returns the bytes appended.
  virtual size_t CompressStream(strings::ByteSource* source,
                                strings::ByteSink* sink) = 0;
  virtual bool UncompressStream(strings::ByteSource* source,
                                strings::ByteSink* sink) = 0;
  // The largest output compressing n bytes can produce.
  virtual size_t MaxCompressedLength(size_t n) = 0;
  // The uncompressed size announced by compressed data; false when it
  // cannot be read.
  virtual bool GetUncompressedLength(const StringPiece& compressed,
                                     size_t* length) = 0;
  // The same from a stream; consumes what it reads.
  virtual bool GetUncompressedLengthStream(strings::ByteSource* source,
                                           size_t* length) = 0;

 private:
  DISALLOW_COPY_AND_ASSIGN(Compressor);
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_COMPRESSOR_H_
