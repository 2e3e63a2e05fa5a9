#include "util/compression/zlib.h"

#include <assert.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/commandlineflags.h"
#include "base/gzipheader.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"

DEFINE_bool(flexible_with_gzip_footer, false,
            "Allow some illegal cases with gzip footer");

namespace {

// The gzip header the wrapper writes: magic, deflate, no flags, no time,
// extra flags 2, operating system unknown.
const Bytef kGzipHeader[10] = {0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0x02, 0xff};

// The version and stream size passed to zlib's init calls.
const char kZlibVersion[] = "1.2.8";

const Bytef* B(const std::string& s) { return reinterpret_cast<const Bytef*>(s.data()); }

bool Fits32(uint64 n) { return n <= std::numeric_limits<uInt>::max(); }

void StoreLittleEndian32(Bytef* p, uint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Bytef>(v >> (8 * i));
}

uint32 LoadLittleEndian32(const Bytef* p) {
  return uint32{p[0]} | uint32{p[1]} << 8 | uint32{p[2]} << 16 |
         uint32{p[3]} << 24;
}

// Up to 20 bytes of data, for log lines.
std::string Sample(const Bytef* data, uLong n) {
  return std::string(reinterpret_cast<const char*>(data), std::min<uLong>(n, 20));
}

}  // namespace

ZLib::ZLib()
    : comp_init_(false),
      uncomp_init_(false),
      crc_(0),
      uncompressed_size_(0),
      gzip_header_(new GZipHeader),
      gzip_footer_bytes_(-1),
      first_chunk_(true) {
  memset(&comp_stream_, 0, sizeof comp_stream_);
  memset(&uncomp_stream_, 0, sizeof uncomp_stream_);
  Reinit();
  comp_settings_ = settings_;
  uncomp_settings_ = settings_;
}

ZLib::~ZLib() {
  if (comp_init_) deflateEnd(&comp_stream_);
  if (uncomp_init_) inflateEnd(&uncomp_stream_);
}

void ZLib::EndCompressStream() {
  if (comp_init_) deflateEnd(&comp_stream_);
  comp_init_ = false;
}

void ZLib::EndUncompressStream() {
  if (uncomp_init_) inflateEnd(&uncomp_stream_);
  uncomp_init_ = false;
}

void ZLib::Reinit() {
  settings_ = {nullptr, 0, -1, MAX_WBITS, 8, false, false, false};
  if (comp_init_ && deflateReset(&comp_stream_) != Z_OK) EndCompressStream();
  if (uncomp_init_) {
    if (inflateReset2(&uncomp_stream_, MAX_WBITS) != Z_OK) {
      EndUncompressStream();
    } else {
      uncomp_settings_.no_header_mode = false;
    }
  }
  crc_ = 0;
  uncompressed_size_ = 0;
  gzip_header_->Reset();
  gzip_footer_bytes_ = -1;
  first_chunk_ = true;
}

void ZLib::Reset() {
  first_chunk_ = true;
  gzip_header_->Reset();
}

void ZLib::SetNoHeaderMode(bool no_header_mode) {
  settings_.no_header_mode = no_header_mode;
  if ((comp_init_ && comp_settings_.no_header_mode != no_header_mode) ||
      (uncomp_init_ && uncomp_settings_.no_header_mode != no_header_mode)) {
    // Streams made for the other framing are rebuilt on next use.
    EndCompressStream();
    EndUncompressStream();
  } else {
    Reset();
  }
  CheckValidParams();
}

void ZLib::SetGzipHeaderMode() {
  settings_.gzip_header_mode = true;
  SetNoHeaderMode(true);
  CheckValidParams();
}

void ZLib::SetDictionary(const char* dict, uint32 length) {
  settings_.dictionary = dict;
  settings_.dict_len = length;
  CheckValidParams();
}

void ZLib::CheckValidParams() const {
  if (settings_.dictionary != nullptr &&
      (settings_.no_header_mode || settings_.gzip_header_mode)) {
    LOG(FATAL) << "Incompatible params: require zlib headers with preset dictionary";
  }
}

int ZLib::CompressInit(Bytef* dest, uLongf dest_length, const Bytef* source,
                       uLong source_length) {
  if (first_chunk_ && comp_init_) {
    if (comp_settings_.dictionary != settings_.dictionary ||
        comp_settings_.dict_len != settings_.dict_len ||
        comp_settings_.window_bits != settings_.window_bits ||
        comp_settings_.mem_level != settings_.mem_level ||
        comp_settings_.no_header_mode != settings_.no_header_mode) {
      EndCompressStream();
    } else if (deflateReset(&comp_stream_) != Z_OK) {
      EndCompressStream();
    } else if (comp_settings_.compression_level != settings_.compression_level) {
      if (deflateParams(&comp_stream_, settings_.compression_level,
                        Z_DEFAULT_STRATEGY) != Z_OK) {
        EndCompressStream();
      } else {
        comp_settings_.compression_level = settings_.compression_level;
      }
    }
  }
  if (!comp_init_) {
    comp_stream_.zalloc = Z_NULL;
    comp_stream_.zfree = Z_NULL;
    comp_stream_.opaque = Z_NULL;
    const int window =
        settings_.no_header_mode ? -settings_.window_bits : settings_.window_bits;
    const int err = deflateInit2_(&comp_stream_, settings_.compression_level,
                                  Z_DEFLATED, window, settings_.mem_level,
                                  Z_DEFAULT_STRATEGY, kZlibVersion,
                                  static_cast<int>(sizeof(z_stream)));
    if (err != Z_OK) return err;
    comp_init_ = true;
    comp_settings_ = settings_;
  }
  comp_stream_.next_in = const_cast<Bytef*>(source);
  comp_stream_.avail_in = static_cast<uInt>(source_length);
  comp_stream_.next_out = dest;
  comp_stream_.avail_out = static_cast<uInt>(dest_length);
  return Z_OK;
}

int ZLib::CompressAtMostOrAll(Bytef* dest, uLongf* dest_length,
                              const Bytef* source, uLong* source_length,
                              int flush_mode) {
  int err = CompressInit(dest, *dest_length, source, *source_length);
  if (err != Z_OK) return err;
  if (first_chunk_) {
    if (settings_.gzip_header_mode) {
      if (comp_stream_.avail_out < sizeof kGzipHeader + 1) return Z_BUF_ERROR;
      memcpy(comp_stream_.next_out, kGzipHeader, sizeof kGzipHeader);
      comp_stream_.next_out += sizeof kGzipHeader;
      comp_stream_.avail_out -= sizeof kGzipHeader;
      crc_ = crc32(0, Z_NULL, 0);
    }
    if (settings_.dictionary != nullptr) {
      err = deflateSetDictionary(&comp_stream_,
                                 reinterpret_cast<const Bytef*>(settings_.dictionary),
                                 settings_.dict_len);
      if (err != Z_OK) return err;
      comp_settings_.dictionary = settings_.dictionary;
      comp_settings_.dict_len = settings_.dict_len;
    }
    uncompressed_size_ = 0;
    first_chunk_ = false;
  }

  err = deflate(&comp_stream_, flush_mode);
  const uLong consumed = *source_length - comp_stream_.avail_in;
  *source_length = comp_stream_.avail_in;

  if ((err == Z_OK || err == Z_STREAM_END) && comp_stream_.avail_in == 0 &&
      comp_stream_.avail_out != 0) {
    // Everything taken, with room to spare.
  } else if (err == Z_STREAM_END && comp_stream_.avail_in > 0) {
    return Z_BUF_ERROR;
  } else if (err != Z_OK && err != Z_STREAM_END && err != Z_BUF_ERROR) {
    EndCompressStream();
    Reset();
    return err;
  } else if (comp_stream_.avail_out == 0) {
    err = Z_BUF_ERROR;
  }

  uncompressed_size_ += consumed;
  *dest_length = static_cast<uLongf>(comp_stream_.next_out - dest);
  if (settings_.gzip_header_mode) crc_ = crc32(crc_, source, static_cast<uInt>(consumed));
  if (err == Z_STREAM_END) err = Z_OK;
  return err;
}

int ZLib::CompressChunkOrAll(Bytef* dest, uLongf* dest_length, const Bytef* source,
                             uLong source_length, int flush_mode) {
  uLong left = source_length;
  const int err = CompressAtMostOrAll(dest, dest_length, source, &left, flush_mode);
  if (err == Z_BUF_ERROR) {
    // A whole-buffer or chunk call cannot continue: start over next time.
    EndCompressStream();
    Reset();
  }
  return err;
}

int ZLib::CompressChunk(Bytef* dest, uLongf* dest_length, const Bytef* source,
                        uLong source_length) {
  if (!Fits32(*dest_length) || !Fits32(source_length)) return Z_BUF_ERROR;
  return CompressChunkOrAll(dest, dest_length, source, source_length, Z_SYNC_FLUSH);
}

int ZLib::CompressAtMost(Bytef* dest, uLongf* dest_length, const Bytef* source,
                         uLong* source_length) {
  if (!Fits32(*dest_length) || !Fits32(*source_length)) return Z_BUF_ERROR;
  return CompressAtMostOrAll(dest, dest_length, source, source_length, Z_SYNC_FLUSH);
}

int ZLib::CompressChunkDone(Bytef* dest, uLongf* dest_length, const char* message_format) {
  CHECK(!first_chunk_) << "CompressChunkDone without a stream in progress";
  if (!Fits32(*dest_length)) return Z_BUF_ERROR;
  const uLongf min_footer = settings_.gzip_header_mode ? 10 : 2;
  if (*dest_length < min_footer) {
    *dest_length = 0;
    return Z_BUF_ERROR;
  }
  const uLongf room = *dest_length;
  std::string message;
  if (message_format != nullptr) {
    const size_t size = 2 * strlen(message_format) + 64;
    message.resize(size);
    const int n = snprintf(&message[0], size, message_format,
                           static_cast<unsigned long long>(uncompressed_size_),
                           static_cast<unsigned long long>(comp_stream_.total_out));
    message.resize(n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), size - 1));
  }
  const int err = CompressChunkOrAll(dest, dest_length, B(message), message.size(), Z_FINISH);
  Reset();
  if (err != Z_OK) return err;
  if (settings_.gzip_header_mode) {
    if (room - *dest_length < 8) return Z_BUF_ERROR;
    StoreLittleEndian32(dest + *dest_length, static_cast<uint32>(crc_));
    StoreLittleEndian32(dest + *dest_length + 4, static_cast<uint32>(uncompressed_size_));
    *dest_length += 8;
  }
  return Z_OK;
}

int ZLib::Compress(Bytef* dest, uLongf* dest_length, const Bytef* source,
                   uLong source_length) {
  if (!Fits32(*dest_length) || !Fits32(source_length)) return Z_BUF_ERROR;
  const uLongf room = *dest_length;
  int err = CompressChunkOrAll(dest, dest_length, source, source_length, Z_FINISH);
  if (err != Z_OK) return err;
  Reset();
  if (settings_.gzip_header_mode) {
    if (room - *dest_length < 8) return Z_BUF_ERROR;
    StoreLittleEndian32(dest + *dest_length, static_cast<uint32>(crc_));
    StoreLittleEndian32(dest + *dest_length + 4, static_cast<uint32>(uncompressed_size_));
    *dest_length += 8;
  }
  return Z_OK;
}

int ZLib::UncompressInit(Bytef* dest, uLongf dest_length, const Bytef* source,
                         uLong source_length) {
  const int window = settings_.no_header_mode ? -MAX_WBITS : MAX_WBITS;
  if (first_chunk_ && uncomp_init_) {
    if (uncomp_settings_.dictionary != settings_.dictionary ||
        uncomp_settings_.dict_len != settings_.dict_len) {
      EndUncompressStream();
    } else if (inflateReset2(&uncomp_stream_, window) != Z_OK) {
      EndUncompressStream();
      Reset();
    } else {
      uncomp_settings_.no_header_mode = settings_.no_header_mode;
    }
  }
  if (!uncomp_init_) {
    uncomp_stream_.zalloc = Z_NULL;
    uncomp_stream_.zfree = Z_NULL;
    uncomp_stream_.opaque = Z_NULL;
    uncomp_stream_.next_in = Z_NULL;
    uncomp_stream_.avail_in = 0;
    const int err = inflateInit2_(&uncomp_stream_, window, kZlibVersion,
                                  static_cast<int>(sizeof(z_stream)));
    if (err != Z_OK) return err;
    uncomp_init_ = true;
    uncomp_settings_ = settings_;
  }
  uncomp_stream_.next_in = const_cast<Bytef*>(source);
  uncomp_stream_.avail_in = static_cast<uInt>(source_length);
  uncomp_stream_.next_out = dest;
  uncomp_stream_.avail_out = static_cast<uInt>(dest_length);
  return Z_OK;
}

int ZLib::UncompressAtMostOrAll(Bytef* dest, uLongf* dest_length,
                                const Bytef* source, uLong* source_length,
                                int flush_mode) {
  if (first_chunk_) {
    gzip_footer_bytes_ = -1;
    if (settings_.gzip_header_mode) {
      const char* header_end = nullptr;
      const GZipHeader::Status status = gzip_header_->ReadMore(
          reinterpret_cast<const char*>(source), static_cast<int>(*source_length),
          &header_end);
      if (status == GZipHeader::kHeaderIncomplete) {
        *dest_length = 0;
        return Z_OK;
      }
      if (status == GZipHeader::kHeaderInvalid) {
        Reset();
        return Z_DATA_ERROR;
      }
      if (status != GZipHeader::kHeaderComplete) {
        LOG(FATAL) << "Unexpected gzip header parsing result: " << status;
      }
      const uLong used = static_cast<uLong>(
          reinterpret_cast<const Bytef*>(header_end) - source);
      source += used;
      *source_length -= used;
      crc_ = crc32(0, Z_NULL, 0);
    }
  } else if (gzip_footer_bytes_ >= 0) {
    // The deflate data has ended: what follows is footer.
    if (gzip_footer_bytes_ + *source_length <= 8 || FLAGS_flexible_with_gzip_footer) {
      const uLong n = std::min<uLong>(8 - gzip_footer_bytes_, *source_length);
      memcpy(gzip_footer_ + gzip_footer_bytes_, source, n);
      gzip_footer_bytes_ += static_cast<int>(n);
      *dest_length = 0;
      return Z_OK;
    }
    VLOG(1) << "UncompressChunkOrAll: Received "
            << (gzip_footer_bytes_ + *source_length - 8)
            << " extra bytes after gzip footer: " << Sample(source, *source_length);
    Reset();
    return Z_DATA_ERROR;
  }

  int err = UncompressInit(dest, *dest_length, source, *source_length);
  if (err != Z_OK) {
    LOG(WARNING) << "UncompressInit: Error: " << err << " SourceLen: " << *source_length;
    return err;
  }
  if (first_chunk_) {
    first_chunk_ = false;
    if (*source_length == 0) {
      // Only the gzip header so far.
      *dest_length = 0;
      return Z_OK;
    }
  }

  err = inflate(&uncomp_stream_, flush_mode);
  if (err == Z_NEED_DICT && settings_.dictionary != nullptr) {
    err = inflateSetDictionary(&uncomp_stream_,
                               reinterpret_cast<const Bytef*>(settings_.dictionary),
                               settings_.dict_len);
    if (err != Z_OK) {
      LOG(WARNING) << "UncompressChunkOrAll: failed in inflateSetDictionary : " << err;
      EndUncompressStream();
      Reset();
      return err;
    }
    uncomp_settings_.dictionary = settings_.dictionary;
    uncomp_settings_.dict_len = settings_.dict_len;
    err = inflate(&uncomp_stream_, flush_mode);
  }
  *source_length = uncomp_stream_.avail_in;

  const int stored = gzip_footer_bytes_ < 0 ? 0 : gzip_footer_bytes_;
  if (err == Z_STREAM_END && stored < 8 &&
      (uncomp_stream_.avail_in <= 8 || FLAGS_flexible_with_gzip_footer)) {
    const uLong n = std::min<uLong>(8 - stored, uncomp_stream_.avail_in);
    memcpy(gzip_footer_ + stored, uncomp_stream_.next_in, n);
    gzip_footer_bytes_ = stored + static_cast<int>(n);
    *source_length -= n;
  } else if ((err == Z_OK || err == Z_STREAM_END) && uncomp_stream_.avail_in == 0) {
    // Everything taken.
  } else if (err == Z_STREAM_END) {
    VLOG(1) << "UncompressChunkOrAll: Received some extra data, bytes total: "
            << uncomp_stream_.avail_in << " bytes: "
            << Sample(uncomp_stream_.next_in, uncomp_stream_.avail_in);
    EndUncompressStream();
    return Z_DATA_ERROR;
  } else if (err != Z_OK && err != Z_BUF_ERROR) {
    VLOG(1) << "UncompressChunkOrAll: Error: " << err
            << " avail_out: " << uncomp_stream_.avail_out;
    EndUncompressStream();
    return err;
  } else if (uncomp_stream_.avail_out == 0) {
    err = Z_BUF_ERROR;
  }

  if (err == Z_STREAM_END && !settings_.dont_hide_zstream_end) err = Z_OK;
  uncompressed_size_ = uncomp_stream_.total_out;
  *dest_length = static_cast<uLongf>(uncomp_stream_.next_out - dest);
  if (settings_.gzip_header_mode) crc_ = crc32(crc_, dest, static_cast<uInt>(*dest_length));
  return err;
}

int ZLib::UncompressChunkOrAll(Bytef* dest, uLongf* dest_length, const Bytef* source,
                               uLong source_length, int flush_mode) {
  uLong left = source_length;
  const int err = UncompressAtMostOrAll(dest, dest_length, source, &left, flush_mode);
  if (err == Z_BUF_ERROR) {
    // The output is full: the stream cannot continue.
    EndUncompressStream();
    Reset();
  }
  return err;
}

int ZLib::UncompressChunk(Bytef* dest, uLongf* dest_length, const Bytef* source,
                          uLong source_length) {
  if (!Fits32(*dest_length) || !Fits32(source_length)) return Z_BUF_ERROR;
  return UncompressChunkOrAll(dest, dest_length, source, source_length, Z_SYNC_FLUSH);
}

int ZLib::UncompressAtMost(Bytef* dest, uLongf* dest_length, const Bytef* source,
                           uLong* source_length) {
  if (!Fits32(*dest_length) || !Fits32(*source_length)) return Z_BUF_ERROR;
  return UncompressAtMostOrAll(dest, dest_length, source, source_length, Z_SYNC_FLUSH);
}

bool ZLib::UncompressChunkDone() {
  CHECK(!first_chunk_) << "UncompressChunkDone without a stream in progress";
  Bytef dummy = 0;
  uLongf dummy_length = 0;
  uLong no_input = 0;
  const int err = UncompressAtMostOrAll(&dummy, &dummy_length, &dummy, &no_input, Z_FINISH);
  if (err != Z_OK && err != Z_STREAM_END) return false;
  Reset();
  if (gzip_footer_bytes_ != -1 && gzip_footer_bytes_ != 0 && gzip_footer_bytes_ != 8) {
    return false;
  }
  if (!settings_.gzip_header_mode) return true;
  if (FLAGS_flexible_with_gzip_footer && gzip_footer_bytes_ <= 0) return true;
  return gzip_footer_bytes_ == 8 &&
         LoadLittleEndian32(gzip_footer_) == static_cast<uint32>(crc_) &&
         LoadLittleEndian32(gzip_footer_ + 4) == static_cast<uint32>(uncompressed_size_);
}

int ZLib::Uncompress(Bytef* dest, uLongf* dest_length, const Bytef* source,
                     uLong source_length) {
  if (!Fits32(*dest_length) || !Fits32(source_length)) return Z_BUF_ERROR;
  int err = UncompressChunkOrAll(dest, dest_length, source, source_length, Z_FINISH);
  if (err != Z_OK && err != Z_STREAM_END) {
    Reset();
    return err;
  }
  if (first_chunk_) {
    // The input ended inside the gzip header.
    Reset();
    return Z_BUF_ERROR;
  }
  return UncompressChunkDone() ? Z_OK : Z_DATA_ERROR;
}

int ZLib::UncompressGzipAndAllocate(Bytef** dest, uLongf* dest_length,
                                    const Bytef* source, uLong source_length) {
  *dest = nullptr;
  if (!settings_.gzip_header_mode) return Z_VERSION_ERROR;
  if (source_length <= 4) return Z_DATA_ERROR;
  const uLongf size = GzipUncompressedLength(source, source_length);
  if (size > *dest_length) {
    if (HasGzipHeader(reinterpret_cast<const char*>(source),
                      static_cast<int>(std::min<uLong>(source_length, INT_MAX)))) {
      VLOG(1) << "Uncompressed size " << size << " exceeds maximum expected size "
              << *dest_length;
      return Z_MEM_ERROR;
    }
    VLOG(1) << "Attempted to un-gzip data that is not gzipped.";
    return Z_DATA_ERROR;
  }
  *dest_length = size;
  *dest = static_cast<Bytef*>(malloc(size == 0 ? 1 : size));
  if (*dest == nullptr) return Z_MEM_ERROR;
  const int err = Uncompress(*dest, dest_length, source, source_length);
  if (err != Z_OK) {
    free(*dest);
    *dest = nullptr;
  }
  return err;
}

bool ZLib::HasGzipHeader(const char* data, int length) {
  GZipHeader header;
  const char* header_end = nullptr;
  return header.ReadMore(data, length, &header_end) == GZipHeader::kHeaderComplete;
}

uLongf ZLib::GzipUncompressedLength(const Bytef* data, uLong len) {
  assert(len > 4);
  return LoadLittleEndian32(data + len - 4);
}
