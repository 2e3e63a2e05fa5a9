// Byte cursors: Encoder writes fixed-width little-endian values, byte runs
// and varints into a buffer, Decoder reads them back.
//
//   Encoder e;                      // owns a buffer that grows on demand
//   e.Ensure(4 + Varint::kMax64);
//   e.put32(magic);
//   e.put_varint64(n);
//
//   Decoder d(e.base(), e.length());
//   if (d.avail() >= 4) magic = d.get32();
//   if (!d.get_varint64(&n)) ...    // truncated or malformed
//
// An Encoder either writes into the caller's buffer (and may never grow) or
// owns its buffer, which Ensure grows to at least double. put8, put32 and
// put64 CHECK that the value fits; putn and the varint writes do not check:
// the caller reserves room first (Ensure, or a buffer sized in advance).
// Decoder reads never check either: the caller tests avail() first. Only
// get_varint32 and get_varint64 stop at the end of the input.
//
// Encoders and decoders belong to one thread at a time.
#ifndef UTIL_CODING_CODER_H_
#define UTIL_CODING_CODER_H_

#include <stddef.h>
#include <string.h>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/macros.h"
#include "util/coding/endian.h"
#include "util/coding/varint.h"

class Encoder {
 public:
  // An empty encoder that owns nothing yet and grows on Ensure.
  Encoder()
      : orig_(nullptr),
        buf_(nullptr),
        limit_(nullptr),
        underlying_buffer_(&kEmptyBuffer) {}
  // Writes into the caller's size bytes at buffer; never grows.
  Encoder(void* buffer, size_t size)
      : orig_(static_cast<unsigned char*>(buffer)),
        buf_(orig_),
        limit_(orig_ + size),
        underlying_buffer_(nullptr) {}
  ~Encoder() { FreeOwnedBuffer(); }

  // Frees an owned buffer, then writes into the caller's buffer as the
  // constructor does.
  void reset(void* buffer, size_t size);
  // Forgets what was written; the buffer stays.
  void clear() { buf_ = orig_; }

  void put8(unsigned char v) {
    CHECK_GE(avail(), sizeof(v));
    *buf_ = v;
    buf_ += sizeof(v);
  }
  void put32(uint32 v) {
    CHECK_GE(avail(), sizeof(v));
    LittleEndian::Store32(buf_, v);
    buf_ += sizeof(v);
  }
  void put64(uint64 v) {
    CHECK_GE(avail(), sizeof(v));
    LittleEndian::Store64(buf_, v);
    buf_ += sizeof(v);
  }
  // Copies n bytes; no room check.
  void putn(const void* source, size_t n) {
    memcpy(buf_, source, n);
    buf_ += n;
  }
  // No room check: the caller reserves Varint::kMax32 (kMax64) bytes.
  void put_varint32(uint32 v) {
    buf_ = reinterpret_cast<unsigned char*>(
        Varint::Encode32(reinterpret_cast<char*>(buf_), v));
  }
  void put_varint64(uint64 v) {
    buf_ = reinterpret_cast<unsigned char*>(
        Varint::Encode64(reinterpret_cast<char*>(buf_), v));
  }
  static int varint32_length(uint32 v) { return Varint::Length32(v); }
  static int varint64_length(uint64 v) { return Varint::Length64(v); }

  // The start of what was written.
  unsigned char* base() const { return orig_; }
  // Bytes written.
  size_t length() const {
    CHECK(buf_ >= orig_);
    return buf_ - orig_;
  }
  // Bytes of room left.
  size_t avail() const {
    CHECK(limit_ >= buf_);
    return limit_ - buf_;
  }
  // True unless the encoder writes into a caller's buffer.
  bool ensure_allowed() const { return underlying_buffer_ != nullptr; }

  // Makes room for at least N more bytes, growing the owned buffer to at
  // least twice its length. Fatal on an encoder over a caller's buffer.
  void Ensure(size_t N) {
    CHECK(ensure_allowed());
    if (avail() < N) EnsureSlowPath(N);
  }
  // Takes back the last N bytes written; N must not exceed length().
  void RemoveLast(size_t N);
  // Sets the length to N, which must not exceed length().
  void Resize(size_t N);

 private:
  void EnsureSlowPath(size_t N);
  void FreeOwnedBuffer() {
    if (underlying_buffer_ != nullptr && underlying_buffer_ != &kEmptyBuffer) {
      delete[] underlying_buffer_;
    }
  }

  // Marks an encoder that owns nothing yet but may grow.
  static unsigned char kEmptyBuffer;

  unsigned char* orig_;   // start of the buffer
  unsigned char* buf_;    // write position
  unsigned char* limit_;  // one past the end of the buffer
  // The owned buffer, &kEmptyBuffer, or null for a caller's buffer.
  unsigned char* underlying_buffer_;

  DISALLOW_COPY_AND_ASSIGN(Encoder);
};

class Decoder {
 public:
  // reset() must come before any use.
  Decoder() : orig_(nullptr), buf_(nullptr), limit_(nullptr) {}
  Decoder(const void* buffer, size_t size) { reset(buffer, size); }

  void reset(const void* buffer, size_t size) {
    orig_ = buf_ = static_cast<const unsigned char*>(buffer);
    limit_ = orig_ + size;
  }

  // Reads with no bound check: the caller tests avail() first.
  unsigned char get8() { return *buf_++; }
  uint32 get32() {
    uint32 v = LittleEndian::Load32(buf_);
    buf_ += sizeof(v);
    return v;
  }
  uint64 get64() {
    uint64 v = LittleEndian::Load64(buf_);
    buf_ += sizeof(v);
    return v;
  }
  // The next 64-bit little-endian word.
  uint64 getword() { return get64(); }
  void getn(void* destination, size_t n) {
    memcpy(destination, buf_, n);
    buf_ += n;
  }
  void skip(size_t n) { buf_ += n; }
  const unsigned char* ptr() const { return buf_; }

  // Bytes read.
  size_t pos() const {
    CHECK(buf_ >= orig_);
    return buf_ - orig_;
  }
  // Bytes left.
  size_t avail() const {
    CHECK(limit_ >= buf_);
    return limit_ - buf_;
  }

  // Reads a varint that ends before the end of the input. On failure
  // (truncated or malformed) returns false and the position is unchanged.
  bool get_varint32(uint32* v) {
    const char* r = Varint::Parse32WithLimit(
        reinterpret_cast<const char*>(buf_),
        reinterpret_cast<const char*>(limit_), v);
    if (r == nullptr) return false;
    buf_ = reinterpret_cast<const unsigned char*>(r);
    return true;
  }
  // Reads a varint. Malformed input gives false. When fewer than 10 bytes
  // are left the bytes are examined one by one, and those examined stay
  // consumed after a failure.
  bool get_varint64(uint64* v) {
    if (PREDICT_TRUE(limit_ - buf_ >= Varint::kMax64)) {
      const char* r = Varint::Parse64WithTenBytes(
          reinterpret_cast<const char*>(buf_), v);
      if (r == nullptr) return false;
      buf_ = reinterpret_cast<const unsigned char*>(r);
      return true;
    }
    return GetVarint64Tail(v);
  }

 private:
  bool GetVarint64Tail(uint64* v);

  const unsigned char* orig_;   // start of the input
  const unsigned char* buf_;    // read position
  const unsigned char* limit_;  // one past the end of the input
};

#endif  // UTIL_CODING_CODER_H_
