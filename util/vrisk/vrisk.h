// Vrisk, the system's fast byte compressor, through the static functions
// callers use: the output bound, and compression and decompression between
// flat buffers, strings and the system's byte streams, in the Vrisk format.
//
//   std::string packed;
//   Vrisk::Compress(input, &packed);
//   std::string back;
//   if (!Vrisk::Uncompress(packed, &back)) ...   // malformed
//
// Stateless; any thread. VriskCompressor() (vrisk_compressor.h) offers the
// same codec through the generic compressor interface.
#ifndef UTIL_VRISK_VRISK_H_
#define UTIL_VRISK_VRISK_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace strings {
class ByteSink;
class ByteSource;
}  // namespace strings

class Vrisk {
 public:
  Vrisk() = delete;

  // 32 + n + n / 6.
  static size_t MaxCompressedLength(size_t n);

  // Compresses input into output, which holds MaxCompressedLength(input
  // size) bytes, and stores the compressed size.
  static void RawCompress(const StringPiece& input, char* output,
                          size_t* output_length);

  // False when the length prefix is malformed or missing.
  static bool GetUncompressedLength(const StringPiece& compressed,
                                    size_t* result);

  // False on malformed input; output holds the length GetUncompressedLength
  // gives.
  static bool RawUncompress(const StringPiece& compressed, char* output);

  // Compresses everything the source holds into the sink; returns the
  // compressed size.
  static size_t Compress(strings::ByteSource* source, strings::ByteSink* sink);
  // False on malformed input (the sink then holds the bytes decoded before
  // the error).
  static bool Uncompress(strings::ByteSource* source, strings::ByteSink* sink);
  // Reads the length prefix, consuming it from the source.
  static bool GetUncompressedLength(strings::ByteSource* source, uint32_t* result);
  // The decodable prefix of the data.
  static Cord UncompressAsMuchAsPossible(strings::ByteSource* source);
  // output holds the uncompressed length.
  static bool RawUncompress(strings::ByteSource* compressed, char* output);

  // String forms; output is replaced.
  static size_t Compress(const StringPiece& input, std::string* output);
  static bool Uncompress(const StringPiece& input, std::string* output);
};

#endif  // UTIL_VRISK_VRISK_H_
