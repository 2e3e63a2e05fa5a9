// The input and output adapters of the flate coders, and their result
// codes. A coder pulls its input through a FlateIn and pushes its output
// through a FlateOut, so that memory, strings and the system's byte streams
// all plug in:
//
//   util::compression::FlateMemIn in(data, size);
//   std::string out;
//   util::compression::FlateStringOut sink(&out, max_size);
//   int r = decoder.Decompress(&in, &sink);
//   if (r < 0) LOG(ERROR) << util::compression::FlateErr(r);
//
// Adapters own nothing they point to and are used by one thread at a time.
#ifndef UTIL_COMPRESSION_FLATE_IO_H_
#define UTIL_COMPRESSION_FLATE_IO_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/macros.h"

class DataPosition;

namespace strings {
class ByteSink;
class ByteSource;
}  // namespace strings

namespace util {
namespace compression {

// Results of the flate coders.
enum FlateError {
  kFlateWindowTooSmall = -7,
  kFlateBadParameter = -6,
  kFlateInternalError = -5,
  kFlateCorruptedData = -4,
  kFlateOutputError = -3,
  kFlateInputError = -2,
  kFlateOutOfMemory = -1,
  kFlateOk = 0,
  kFlateSyncMarker = 1,
};

// The text of a result code; "unknown error" for codes outside the list.
const char* FlateErr(int code);

// Where a coder reads its input.
class FlateIn {
 public:
  FlateIn() {}
  virtual ~FlateIn();

  // The next piece of at most n bytes, its length in *got; valid until the
  // next call. Null at the end of the input (then *got is not set). With
  // n = 0, non-null exactly when more input exists.
  virtual const char* Read(size_t n, size_t* got) = 0;

  // The reader is done; the last n bytes handed out were not consumed and
  // go back to the source.
  virtual void Finished(size_t n) = 0;

  // True, with the whole input, when it is one contiguous array.
  virtual bool HasLinearMemory(size_t* size, const void** data) = 0;

 private:
  DISALLOW_COPY_AND_ASSIGN(FlateIn);
};

// Where a coder writes its output.
class FlateOut {
 public:
  FlateOut() {}
  virtual ~FlateOut();

  // Takes n bytes, or refuses them all and returns false.
  virtual bool Write(const void* data, size_t n) = 0;

 private:
  DISALLOW_COPY_AND_ASSIGN(FlateOut);
};

// Input from one array.
class FlateMemIn : public FlateIn {
 public:
  FlateMemIn(const void* data, uint64_t size) { Reset(data, size); }
  ~FlateMemIn() override;

  const char* Read(size_t n, size_t* got) override;
  // Giving back more than was handed out is an assertion failure.
  void Finished(size_t n) override;
  bool HasLinearMemory(size_t* size, const void** data) override;

  // Starts over on another array.
  void Reset(const void* data, uint64_t size) {
    data_ = static_cast<const char*>(data);
    size_ = size;
    pos_ = 0;
  }

 private:
  const char* data_;
  uint64_t size_;
  uint64_t pos_;  // read position
};

// Input from a chained buffer, read from a position that advances as
// pieces are handed out: each piece is at most one block's contiguous bytes.
class FlateDataPositionIn : public FlateIn {
 public:
  explicit FlateDataPositionIn(DataPosition* position) : position_(position) {}
  ~FlateDataPositionIn() override;

  const char* Read(size_t n, size_t* got) override;
  // Moves the position back by n bytes.
  void Finished(size_t n) override;
  // Always false: the bytes may span several blocks.
  bool HasLinearMemory(size_t* size, const void** data) override;

 private:
  DataPosition* const position_;
};

// Output into an array of a fixed capacity; a write that would not fit is
// refused whole.
class FlateMemOut : public FlateOut {
 public:
  FlateMemOut(void* buffer, uint64_t capacity) { Reset(buffer, capacity); }
  ~FlateMemOut() override;

  bool Write(const void* data, size_t n) override;

  // The bytes written so far.
  uint64_t position() const { return written_; }

  void Reset(void* buffer, uint64_t capacity) {
    buffer_ = static_cast<char*>(buffer);
    capacity_ = capacity;
    written_ = 0;
  }

 private:
  char* buffer_;
  uint64_t capacity_;
  uint64_t written_;
};

// Output appended to a string, refused once it would grow past a maximum.
class FlateStringOut : public FlateOut {
 public:
  FlateStringOut(std::string* out, uint64_t max_size) { Reset(out, max_size); }

  bool Write(const void* data, size_t n) override;

  void Reset(std::string* out, uint64_t max_size) {
    out_ = out;
    max_size_ = max_size;
  }

 private:
  std::string* out_;
  uint64_t max_size_;
};

// Input from a byte stream: each Read consumes what the previous one
// handed out.
class FlateByteSourceIn : public FlateIn {
 public:
  explicit FlateByteSourceIn(strings::ByteSource* source) : source_(source) {}
  ~FlateByteSourceIn() override;

  const char* Read(size_t n, size_t* got) override;
  // Consumes all but the last n bytes of the latest Read (n larger than that
  // is fatal).
  void Finished(size_t n) override;
  bool HasLinearMemory(size_t*, const void**) override { return false; }

 private:
  strings::ByteSource* const source_;
  uint64_t last_chunk_ = 0;  // bytes of the latest Read, not yet skipped
};

// Output appended to a byte stream; never refuses.
class FlateByteSinkOut : public FlateOut {
 public:
  explicit FlateByteSinkOut(strings::ByteSink* sink) : sink_(sink) {}
  ~FlateByteSinkOut() override;

  bool Write(const void* data, size_t n) override;
  virtual uint64_t bytes_written() const { return bytes_written_; }

 private:
  strings::ByteSink* const sink_;
  uint64_t bytes_written_ = 0;
};

// Input passed through from another FlateIn while its Adler-32 is taken.
// Bytes once checksummed cannot be given back: Finished(n) needs n == 0.
class FlateAdlerIn : public FlateIn {
 public:
  explicit FlateAdlerIn(FlateIn* in) : in_(in) {}
  ~FlateAdlerIn() override;

  const char* Read(size_t n, size_t* got) override;
  void Finished(size_t n) override;
  bool HasLinearMemory(size_t* size, const void** data) override {
    return in_->HasLinearMemory(size, data);
  }

  uint32_t adler() const { return adler_; }

 private:
  uint32_t adler_ = 1;
  FlateIn* const in_;
};

// Output passed on to another FlateOut while its Adler-32 is taken; the
// checksum includes bytes the inner output refused.
class FlateAdlerOut : public FlateOut {
 public:
  explicit FlateAdlerOut(FlateOut* out) : out_(out) {}
  ~FlateAdlerOut() override;

  bool Write(const void* data, size_t n) override;

  uint32_t adler() const { return adler_; }

 private:
  uint32_t adler_ = 1;
  FlateOut* const out_;
};

}  // namespace compression
}  // namespace util

#endif  // UTIL_COMPRESSION_FLATE_IO_H_
