#include "net/proto2/io/public/gzip_stream.h"

#include <stdlib.h>
#include <string.h>

#include "base/logging.h"

namespace proto2 {
namespace io {

namespace {

constexpr int kDefaultBufferSize = 65536;

// The error message of an input that ends inside a member.
constexpr char kTruncatedMessage[] = "compressed data ends inside a member";

// inflate's window-bits argument for a format: a 2^15-byte window, plus 32
// to detect gzip or zlib, or 16 for gzip only.
int WindowBitsFor(GzipInputStream::Format format) {
  switch (format) {
    case GzipInputStream::AUTO:
      return 15 + 32;
    case GzipInputStream::GZIP:
      return 15 + 16;
    default:
      return 15;
  }
}

}  // namespace

// ---- GzipInputStream

GzipInputStream::GzipInputStream(ZeroCopyInputStream* sub_stream, Format format,
                                 int buffer_size)
    : format_(format),
      sub_stream_(sub_stream),
      zerror_(Z_OK),
      output_buffer_length_(buffer_size > 0 ? buffer_size : kDefaultBufferSize),
      byte_count_(0) {
  output_buffer_ = static_cast<uint8*>(malloc(output_buffer_length_));
  CHECK(output_buffer_ != NULL);
  memset(&zcontext_, 0, sizeof(zcontext_));
  zcontext_.zalloc = Z_NULL;
  zcontext_.zfree = Z_NULL;
  zcontext_.opaque = Z_NULL;
  zcontext_.next_out = output_buffer_;
  zcontext_.avail_out = static_cast<uInt>(output_buffer_length_);
  output_position_ = output_buffer_;
}

GzipInputStream::~GzipInputStream() {
  free(output_buffer_);
  inflateEnd(&zcontext_);  // harmless when inflate was never initialised
}

int GzipInputStream::Inflate(int flush) {
  if (zerror_ == Z_OK && zcontext_.avail_out == 0) {
    // The last step filled the output buffer; inflate has more to give
    // from the same input.
  } else if (zcontext_.avail_in == 0) {
    const bool first = zcontext_.next_in == nullptr;
    const void* in;
    int in_size;
    if (!sub_stream_->Next(&in, &in_size)) {
      zcontext_.next_out = nullptr;
      zcontext_.avail_out = 0;
      return Z_STREAM_END;
    }
    zcontext_.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    zcontext_.avail_in = static_cast<uInt>(in_size);
    if (first) {
      const int error = inflateInit2(&zcontext_, WindowBitsFor(format_));
      if (error != Z_OK) return error;
    }
  }
  zcontext_.next_out = output_buffer_;
  zcontext_.avail_out = static_cast<uInt>(output_buffer_length_);
  output_position_ = output_buffer_;
  return inflate(&zcontext_, flush);
}

void GzipInputStream::DoNextOutput(const void** data, int* size) {
  *data = output_position_;
  *size = static_cast<int>(zcontext_.next_out - output_position_);
  output_position_ = zcontext_.next_out;
}

bool GzipInputStream::Next(const void** data, int* size) {
  bool ok = zerror_ == Z_OK || zerror_ == Z_STREAM_END || zerror_ == Z_BUF_ERROR;
  if (!ok || zcontext_.next_out == nullptr) return false;
  if (zcontext_.next_out != output_position_) {
    DoNextOutput(data, size);
    return true;
  }
  if (zerror_ == Z_STREAM_END) {
    // One member ended; another may follow in the same sub-stream.
    zerror_ = inflateEnd(&zcontext_);
    byte_count_ += zcontext_.total_out;
    if (zerror_ != Z_OK) return false;
    zerror_ = inflateInit2(&zcontext_, WindowBitsFor(format_));
    if (zerror_ != Z_OK) return false;
  }
  // Inflate has taken bytes of a member whose end it has not seen (total_in
  // counts those of the current member only).
  const bool inside_member = zcontext_.total_in > 0;
  zerror_ = Inflate(Z_NO_FLUSH);
  if (zerror_ == Z_STREAM_END && zcontext_.next_out == nullptr) {
    // The sub-stream has ended: at a member boundary the data ends; inside
    // a member the data was cut short, which is an error, not an end.
    if (inside_member) {
      zerror_ = Z_DATA_ERROR;
      zcontext_.msg = const_cast<char*>(kTruncatedMessage);
    }
    return false;
  }
  ok = zerror_ == Z_OK || zerror_ == Z_STREAM_END || zerror_ == Z_BUF_ERROR;
  if (!ok) return false;
  DoNextOutput(data, size);
  return true;
}

void GzipInputStream::BackUp(int count) { output_position_ -= count; }

bool GzipInputStream::Skip(int count) {
  const void* data;
  int size = 0;
  bool ok = Next(&data, &size);
  while (ok && size < count) {
    count -= size;
    ok = Next(&data, &size);
  }
  if (ok && size > count) BackUp(size - count);
  return ok;
}

int64 GzipInputStream::ByteCount() const {
  int64 count = byte_count_ + zcontext_.total_out;
  if (zcontext_.next_out != nullptr && output_position_ != nullptr) {
    count -= zcontext_.next_out - output_position_;
  }
  return count;
}

// ---- GzipOutputStream

GzipOutputStream::Options::Options()
    : format(GZIP),
      buffer_size(kDefaultBufferSize),
      compression_level(Z_DEFAULT_COMPRESSION),
      compression_strategy(Z_DEFAULT_STRATEGY) {}

GzipOutputStream::GzipOutputStream(ZeroCopyOutputStream* sub_stream) {
  Init(sub_stream, Options());
}

GzipOutputStream::GzipOutputStream(ZeroCopyOutputStream* sub_stream, const Options& options) {
  Init(sub_stream, options);
}

void GzipOutputStream::Init(ZeroCopyOutputStream* sub_stream, const Options& options) {
  sub_stream_ = sub_stream;
  sub_data_ = nullptr;
  sub_data_size_ = 0;
  // A writer lent empty blocks would never get anywhere.
  input_buffer_length_ = options.buffer_size > 0 ? options.buffer_size : kDefaultBufferSize;
  input_buffer_ = malloc(input_buffer_length_);
  CHECK(input_buffer_ != NULL);
  memset(&zcontext_, 0, sizeof(zcontext_));
  zcontext_.zalloc = Z_NULL;
  zcontext_.zfree = Z_NULL;
  zcontext_.opaque = Z_NULL;
  const int window_bits = options.format == ZLIB ? 15 : 15 + 16;
  zerror_ = deflateInit2(&zcontext_, options.compression_level, Z_DEFLATED, window_bits,
                         /*memLevel=*/8, options.compression_strategy);
}

GzipOutputStream::~GzipOutputStream() {
  Close();
  free(input_buffer_);
}

int GzipOutputStream::Deflate(int flush) {
  int error = Z_OK;
  do {
    if (sub_data_ == nullptr || zcontext_.avail_out == 0) {
      if (!sub_stream_->Next(&sub_data_, &sub_data_size_)) {
        sub_data_ = nullptr;
        sub_data_size_ = 0;
        return Z_BUF_ERROR;
      }
      CHECK_GT(sub_data_size_, 0);
      zcontext_.next_out = static_cast<Bytef*>(sub_data_);
      zcontext_.avail_out = static_cast<uInt>(sub_data_size_);
    }
    error = deflate(&zcontext_, flush);
  } while (error == Z_OK && zcontext_.avail_out == 0);
  if (flush == Z_FULL_FLUSH || flush == Z_FINISH) {
    // The compressed bytes must reach the sub-stream now.
    sub_stream_->BackUp(static_cast<int>(zcontext_.avail_out));
    sub_data_ = nullptr;
    sub_data_size_ = 0;
  }
  return error;
}

bool GzipOutputStream::Next(void** data, int* size) {
  if (zerror_ != Z_OK && zerror_ != Z_BUF_ERROR) return false;
  if (zcontext_.avail_in != 0) {
    zerror_ = Deflate(Z_NO_FLUSH);
    if (zerror_ != Z_OK) return false;
  }
  if (zcontext_.avail_in != 0) LOG(FATAL) << "Deflate left bytes unconsumed";
  zcontext_.next_in = static_cast<Bytef*>(input_buffer_);
  zcontext_.avail_in = static_cast<uInt>(input_buffer_length_);
  *data = input_buffer_;
  *size = static_cast<int>(input_buffer_length_);
  return true;
}

void GzipOutputStream::BackUp(int count) {
  CHECK_GE(zcontext_.avail_in, count);
  zcontext_.avail_in -= count;
}

int64 GzipOutputStream::ByteCount() const {
  return static_cast<int64>(zcontext_.total_in) + zcontext_.avail_in;
}

bool GzipOutputStream::Flush() {
  zerror_ = Deflate(Z_FULL_FLUSH);
  // Z_BUF_ERROR with nothing pending and room left: there was nothing to
  // flush.
  return zerror_ == Z_OK ||
         (zerror_ == Z_BUF_ERROR && zcontext_.avail_in == 0 && zcontext_.avail_out != 0);
}

bool GzipOutputStream::Close() {
  if (zerror_ != Z_OK && zerror_ != Z_BUF_ERROR) return false;
  do {
    zerror_ = Deflate(Z_FINISH);
  } while (zerror_ == Z_OK);
  zerror_ = deflateEnd(&zcontext_);
  const bool ok = zerror_ == Z_OK;
  // Closed: a second Close, and every Next, fail.
  zerror_ = Z_STREAM_END;
  return ok;
}

}  // namespace io
}  // namespace proto2
