// ZLib: one zlib deflate stream and one inflate stream behind a
// buffer-to-buffer interface, in the zlib format (the default) or as gzip,
// where the wrapper writes and parses the gzip header and footer itself
// around raw deflate data.
//
//   ZLib zlib;
//   zlib.SetGzipHeaderMode();
//   uLongf size = ZLib::MinCompressbufSize(n);
//   ... zlib.Compress(out, &size, in, n) == Z_OK ...
//
// Streams that arrive or leave in pieces use the chunk calls:
// CompressChunk ... CompressChunkDone, and UncompressChunk ...
// UncompressChunkDone.
//
// Objects are reused: Reinit() restores the default settings, and the zlib
// streams are reset rather than rebuilt while the settings allow it. One
// object serves one thread and one data stream at a time. Results are
// zlib's codes (Z_OK 0, Z_DATA_ERROR -3, Z_BUF_ERROR -5, ...).
#ifndef UTIL_COMPRESSION_ZLIB_H_
#define UTIL_COMPRESSION_ZLIB_H_

#include <stddef.h>
#include <zlib.h>

#include <memory>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/macros.h"

DECLARE_bool(flexible_with_gzip_footer);

class GZipHeader;

class ZLib {
 public:
  ZLib();
  ~ZLib();

  // Back to the default settings (zlib format, default level, window 15),
  // with any stream in progress dropped.
  void Reinit();

  // Forgets the stream in progress; settings and zlib streams stay.
  void Reset();

  // Raw deflate without header or trailer, for the next stream.
  void SetNoHeaderMode(bool no_header_mode);

  // Gzip framing (header, then CRC-32 and length trailer) from the next
  // stream on, until Reinit().
  void SetGzipHeaderMode();

  // A preset dictionary (zlib format only; with raw or gzip mode fatal). The
  // caller keeps dict alive while the object uses it.
  void SetDictionary(const char* dict, uint32 length);

  // From now on decompression calls return Z_STREAM_END instead of Z_OK once
  // the deflate data has ended.
  void SetDontHideStreamEnd() { settings_.dont_hide_zstream_end = true; }

  // The level used from the next stream on (-1: zlib's default).
  void SetCompressionLevel(int level) { settings_.compression_level = level; }

  // True when no stream is in progress.
  bool first_chunk() const { return first_chunk_; }

  // Deflates all of source into dest, whose room is *dest_length; stores
  // the output size. Z_BUF_ERROR when dest is too small.
  int Compress(Bytef* dest, uLongf* dest_length, const Bytef* source,
               uLong source_length);

  // One piece of a longer stream, all of which must be consumed; a full
  // output ends the stream (Z_BUF_ERROR).
  int CompressChunk(Bytef* dest, uLongf* dest_length, const Bytef* source,
                    uLong source_length);
  // The same, but input may be left over: *source_length returns the
  // unconsumed count, and Z_BUF_ERROR (output full) keeps the stream.
  int CompressAtMost(Bytef* dest, uLongf* dest_length, const Bytef* source,
                     uLong* source_length);
  // Ends the stream begun by CompressChunk calls; with message_format not
  // null, first compresses the text it formats with the uncompressed and
  // compressed byte counts so far. Needs room for 2 bytes (10 in gzip mode),
  // else Z_BUF_ERROR with *dest_length 0. Fatal without a stream.
  int CompressChunkDone(Bytef* dest, uLongf* dest_length,
                        const char* message_format = nullptr);

  // Inflates all of source into dest (room *dest_length) and stores the
  // output size: Z_OK; Z_BUF_ERROR when dest is too small or the input ends
  // early; Z_DATA_ERROR for bad data or a bad gzip trailer. The object is
  // reset after a failure.
  int Uncompress(Bytef* dest, uLongf* dest_length, const Bytef* source,
                 uLong source_length);

  // One piece of a stream; a full output ends the stream (Z_BUF_ERROR).
  int UncompressChunk(Bytef* dest, uLongf* dest_length, const Bytef* source,
                      uLong source_length);
  // The same, leaving unconsumed input in *source_length.
  int UncompressAtMost(Bytef* dest, uLongf* dest_length, const Bytef* source,
                       uLong* source_length);

  // After the data of a stream: whether it ended properly (and, for gzip,
  // with a footer matching the data). Fatal without a stream.
  bool UncompressChunkDone();

  // Gzip mode only (else Z_VERSION_ERROR): inflates into a new malloc'ed
  // buffer of the size the footer announces, at most *dest_length (else
  // Z_MEM_ERROR for gzip data, Z_DATA_ERROR for other data). The caller
  // frees *dest; on failure it is null.
  int UncompressGzipAndAllocate(Bytef** dest, uLongf* dest_length,
                                const Bytef* source, uLong source_length);

  // Whether the bytes begin with a complete, valid gzip header.
  static bool HasGzipHeader(const char* data, int length);

  // The length field of a gzip trailer: the last 4 bytes, little-endian.
  // length must exceed 4.
  static uLongf GzipUncompressedLength(const Bytef* data, uLong length);

  // The room to offer Compress for n input bytes.
  static size_t MinCompressbufSize(size_t n) { return n + n / 1000 + 40; }

 private:
  // The settings a stream is made with.
  struct Settings {
    const char* dictionary;  // null: none; not owned
    uint32 dict_len;
    int compression_level;  // -1: zlib's default
    int window_bits;
    int mem_level;
    bool no_header_mode;
    bool gzip_header_mode;
    bool dont_hide_zstream_end;
  };

  int CompressInit(Bytef* dest, uLongf dest_length, const Bytef* source,
                   uLong source_length);
  int CompressAtMostOrAll(Bytef* dest, uLongf* dest_length, const Bytef* source,
                          uLong* source_length, int flush_mode);
  int UncompressInit(Bytef* dest, uLongf dest_length, const Bytef* source,
                     uLong source_length);
  int UncompressAtMostOrAll(Bytef* dest, uLongf* dest_length,
                            const Bytef* source, uLong* source_length,
                            int flush_mode);
  int CompressChunkOrAll(Bytef* dest, uLongf* dest_length, const Bytef* source,
                        uLong source_length, int flush_mode);
  int UncompressChunkOrAll(Bytef* dest, uLongf* dest_length, const Bytef* source,
                          uLong source_length, int flush_mode);
  void EndCompressStream();
  void EndUncompressStream();
  void CheckValidParams() const;

  Settings settings_;
  z_stream comp_stream_;
  bool comp_init_;
  Settings comp_settings_;  // those the held deflate stream was made with
  z_stream uncomp_stream_;
  bool uncomp_init_;
  Settings uncomp_settings_;  // those the held inflate stream was made with
  uLong crc_;                // CRC-32 of the uncompressed data, gzip mode
  uint64 uncompressed_size_;
  std::unique_ptr<GZipHeader> gzip_header_;
  Bytef gzip_footer_[8];
  int gzip_footer_bytes_;  // -1 until the deflate data has ended
  bool first_chunk_;       // no stream in progress

  DISALLOW_COPY_AND_ASSIGN(ZLib);
};

#endif  // UTIL_COMPRESSION_ZLIB_H_
