// The inflater's output ring buffer: it holds the window of recent output
// that back-references copy from, and passes finished output to a FlateOut
// whenever it fills and when the inflater finishes or pauses. A preset
// dictionary can be loaded before any output, and the current window read
// back.
//
// Used by one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_RINGBUFFER_H_
#define UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_RINGBUFFER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "base/macros.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {
namespace inflate {

class RingBuffer {
 public:
  // Buffers are never smaller than this.
  static constexpr int kMinBufferSize = 8192;

  RingBuffer();
  ~RingBuffer();

  // A buffer for a window of 2^lg_size bytes (lg_size 0..22): at least the
  // window plus 8 bytes, and kMinBufferSize. Forgets all history.
  void Init(int lg_size);

  void SetFlateOut(FlateOut* out) { out_ = out; }

  // Loads a preset dictionary as history; only right after Init. The
  // dictionary is never passed to the output.
  void SetDict(const char* dict, int length);

  // The bytes of history GetDict gives: the window once the buffer has
  // wrapped, else what has been written, up to the window.
  size_t GetDictSize() const;

  // Copies the last GetDictSize() bytes of history, oldest first; -6 when
  // capacity is below that.
  int GetDict(char* out, size_t capacity, size_t* length) const;

  // One output byte.
  void Write(char c) {
    *next_++ = c;
    if (PREDICT_FALSE(next_ == end_)) Flush();
  }

  // n output bytes.
  void WriteBlock(const char* data, int n);

  // Repeats length bytes from distance bytes back. A distance reaching
  // before all history records kFlateCorruptedData.
  void Copy(int distance, int length);

  // Passes the bytes written since the last flush to the output (unless an
  // error is recorded; a refusal records kFlateOutputError), and wraps at
  // the end of the buffer.
  void Flush();

  // 0, kFlateOutputError or kFlateCorruptedData.
  int GetError() const { return error_; }

  int buffer_size() const { return size_; }
  int window_size() const { return window_; }

 private:
  // Copies byte by byte, wrapping source and destination at the end.
  void SlowCopy(const char* from, int n);

  char* next_;         // write position
  char* end_;          // end of the buffer
  char* buffer_;       // start of the buffer
  char* flush_start_;  // first byte not yet passed to the output
  int size_;
  int window_;
  bool wrapped_;
  FlateOut* out_;
  int error_;
  std::unique_ptr<char[]> storage_;  // size_ + 8 bytes of slack

  DISALLOW_COPY_AND_ASSIGN(RingBuffer);
};

}  // namespace inflate
}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_INTERNAL_INFLATE_RINGBUFFER_H_
