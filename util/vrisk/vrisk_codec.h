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
#include <stdint.h>
#include <sys/uio.h>

#include <string>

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

// Compresses n bytes into *compressed (replacing it); returns its size.
size_t Compress(const char* input, size_t n, std::string* compressed);

// Reads the length prefix from the source, consuming it.
bool GetUncompressedLength(Source* source, uint32_t* result);

// Decompresses into uncompressed, which holds the announced length; false
// on malformed input (uncompressed then holds what was produced).
bool RawUncompress(const char* compressed, size_t n, char* uncompressed);
bool RawUncompress(Source* compressed, char* uncompressed);

// Decompresses into *uncompressed (replacing it); false on malformed input
// or a length the string cannot hold.
bool Uncompress(const char* compressed, size_t n, std::string* uncompressed);

// Whether the data would decompress successfully; writes nothing.
bool IsValidCompressedBuffer(const char* compressed, size_t n);
bool IsValidCompressed(Source* compressed);

// Decompresses into the iovec buffers in order; together they must hold
// the announced length.
bool RawUncompressToIOVec(const char* compressed, size_t n, const struct iovec* iov,
                          size_t iov_count);
bool RawUncompressToIOVec(Source* compressed, const struct iovec* iov, size_t iov_count);

// Decompresses into any sink. A sink that cannot lend one buffer of the
// whole output receives it as owned blocks of at most 64 KiB. On failure
// the sink has received the bytes produced before the error.
bool Uncompress(Source* compressed, Sink* uncompressed);

// Decompresses until the data ends or the first error, delivers all that
// was produced to the sink and returns its size.
size_t UncompressAsMuchAsPossible(Source* compressed, Sink* uncompressed);

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_CODEC_H_
