// Vrisk, the system's fast byte compressor, through the static functions
// callers use: the output bound, and compression and decompression between
// flat buffers in the Vrisk format.
//
//   std::string packed(Vrisk::MaxCompressedLength(input.size()), '\0');
//   size_t packed_length;
//   Vrisk::RawCompress(input, &packed[0], &packed_length);
//
// Stateless; any thread.
#ifndef UTIL_VRISK_VRISK_H_
#define UTIL_VRISK_VRISK_H_

#include <stddef.h>

#include "strings/stringpiece.h"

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
};

#endif  // UTIL_VRISK_VRISK_H_
