// The Vrisk codec over flat buffers and over vrisk::Source / vrisk::Sink:
// the fast block compressor (independent 64 KiB blocks, one hash probe per
// position, skipping ahead through incompressible input) and the
// decompressor, which checks every element against the promised length.
//
// The compressed form is the Vrisk format: the uncompressed length as a
// 32-bit varint, then literal and copy elements.
//
//   std::vector<char> packed(vrisk::MaxCompressedLength(n));
//   size_t packed_length;
//   vrisk::RawCompress(data, n, packed.data(), &packed_length);
//   size_t length;
//   if (!vrisk::GetUncompressedLength(packed.data(), packed_length, &length) ||
//       !vrisk::RawUncompress(packed.data(), packed_length, out)) ...
//
// Functions without state; any thread. Malformed input is a false result,
// never a read or write outside the buffers.
#ifndef UTIL_VRISK_VRISK_CODEC_H_
#define UTIL_VRISK_VRISK_CODEC_H_

#include <stddef.h>

#include "util/vrisk/vrisk_sinksource.h"

namespace vrisk {

// The largest compressed size of n bytes: 32 + n + n / 6.
size_t MaxCompressedLength(size_t n);

// Compresses everything reader->Available() announces into writer; returns
// the bytes written.
size_t Compress(Source* reader, Sink* writer);

// Compresses n bytes into compressed, which holds MaxCompressedLength(n)
// bytes, and stores the compressed size.
void RawCompress(const char* input, size_t n, char* compressed,
                 size_t* compressed_length);

// The uncompressed length that the first n bytes of compressed announce;
// false when the length prefix is malformed or runs past them.
bool GetUncompressedLength(const char* compressed, size_t n, size_t* result);

// Decompresses into uncompressed, which holds the announced length; false
// on malformed input (uncompressed then holds what was produced).
bool RawUncompress(const char* compressed, size_t n, char* uncompressed);

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_CODEC_H_
