// Krelmo, the system's own block compressor: LZ77 commands over 64 KiB
// blocks plus an optional fixed-shape entropy code for literal bytes. Its
// byte format is exchanged with the Java side and with other processes, so
// the encoder's output is fixed to the bit.
//
// Callers reach it through the generic compressor interface:
//
//   util::compression::Compressor* krelmo =
//       util::compression::KrelmoCompressor();   // shared, any thread
//   krelmo->Compress(input, &packed);
//
// A Krelmo object keeps buffers between calls so that repeated use does not
// allocate; it serves one thread at a time. The shared adaptor builds a
// fresh object per call and may be used by any number of threads.
//
// Decoding never aborts on bad data: every malformed stream is a false
// result.
#ifndef UTIL_COMPRESSION_KRELMO_INTERNAL_KRELMO_H_
#define UTIL_COMPRESSION_KRELMO_INTERNAL_KRELMO_H_

#include <stddef.h>

#include <memory>
#include <string>

#include "strings/stringpiece.h"
#include "util/compression/compressor.h"

namespace util {
namespace compression {
namespace krelmo {

class Krelmo : public Compressor {
 public:
  class CompressorState;
  class DecompressorState;

  Krelmo();
  ~Krelmo() override;

  // Replaces *output with the compressed form of input; returns its size.
  size_t Compress(const StringPiece& input, std::string* output) override;
  // Replaces *output with the decompressed bytes. On failure *output has
  // the announced size and unspecified contents.
  bool Uncompress(const StringPiece& compressed, std::string* output) override;
  // Compresses all that source->Available() announces (which must be exact)
  // into sink; returns the bytes appended. Blocks are handed over without a
  // copy when the sink lends no memory of its own.
  size_t CompressStream(strings::ByteSource* source,
                        strings::ByteSink* sink) override;
  // On failure the sink has received the bytes decoded before it.
  bool UncompressStream(strings::ByteSource* source,
                        strings::ByteSink* sink) override;
  size_t MaxCompressedLength(size_t n) override;
  bool GetUncompressedLength(const StringPiece& compressed,
                             size_t* result) override;
  // Consumes the bytes of the header it reads, also on failure.
  bool GetUncompressedLengthStream(strings::ByteSource* source,
                                   size_t* result) override;

  // Compresses into output, which holds MaxCompressedLength(input.size())
  // bytes; returns the bytes written.
  size_t RawCompress(const StringPiece& input, char* output);

  // Decodes a stream whose header the caller has read (GetUncompressedLength)
  // into output_length (the announced length) bytes at output.
  bool RawUncompress(const char* compressed, size_t compressed_length,
                     char* output, size_t output_length);

  // The decoders, over the blocks that follow the header: flat memory, and
  // a source into a sink.
  bool InternalRawUncompress(const char* blocks, size_t length, char* output,
                             size_t output_length);
  bool InternalRawUncompressStream(strings::ByteSource* source,
                                   strings::ByteSink* sink,
                                   size_t uncompressed_length);

 private:
  CompressorState* GetCompressorState();
  DecompressorState* GetDecompressorState();

  std::unique_ptr<CompressorState> compressor_state_;
  std::unique_ptr<DecompressorState> decompressor_state_;
};

// The stateless front of Krelmo: each call runs on a fresh Krelmo object.
class KrelmoAdaptor : public Compressor {
 public:
  size_t Compress(const StringPiece& input, std::string* output) override;
  bool Uncompress(const StringPiece& compressed, std::string* output) override;
  size_t CompressStream(strings::ByteSource* source,
                        strings::ByteSink* sink) override;
  bool UncompressStream(strings::ByteSource* source,
                        strings::ByteSink* sink) override;
  size_t MaxCompressedLength(size_t n) override;
  bool GetUncompressedLength(const StringPiece& compressed,
                             size_t* result) override;
  bool GetUncompressedLengthStream(strings::ByteSource* source,
                                   size_t* result) override;
};

}  // namespace krelmo

// A new Krelmo compressor, owned by the caller.
Compressor* NewKrelmoCompressor();

// The process-wide Krelmo adaptor; created on first use, never destroyed.
Compressor* KrelmoCompressor();

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_KRELMO_INTERNAL_KRELMO_H_
