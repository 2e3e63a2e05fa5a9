// Byte sources and sinks: the two small interfaces through which bytes move
// between producers and consumers that know nothing of each other's storage.
//
// A ByteSource lends its next contiguous bytes (Peek) and is told how many
// were used (Skip). A ByteSink takes bytes (Append) and can lend memory of
// its own (GetAppendBuffer), so that a producer writes in place:
//
//   size_t got;
//   char* area = sink->GetAppendBuffer(n, n, scratch, sizeof scratch, &got);
//   size_t produced = Produce(area, got);
//   sink->Append(area, produced);   // recognised: no second copy
//
// Whole memory blocks change hands with AppendMemBlock, which passes
// ownership of the block.
//
// Implemented here over plain memory: ArrayByteSource, LimitByteSource,
// UncheckedArrayByteSink, CheckedArrayByteSink, GrowingArrayByteSink and
// StringByteSink. Every object is owned by one thread at a time; none takes
// a lock. Broken preconditions (skipping past the end, overlapping appends,
// a source running dry inside CopyTo) are fatal.
#ifndef STRINGS_BYTESTREAM_H_
#define STRINGS_BYTESTREAM_H_

#include <stddef.h>

#include <string>

#include "base/macros.h"
#include "strings/stringpiece.h"

class CordByteSink;
class MemBlock;

namespace strings {

class ByteSink;

// A readable stream that lends its next contiguous run of bytes.
class ByteSource {
 public:
  ByteSource() {}
  virtual ~ByteSource() {}

  // The number of bytes still to be read.
  virtual size_t Available() const = 0;

  // The next contiguous bytes, not consumed. Empty exactly when nothing is
  // left; may be shorter than Available().
  virtual StringPiece Peek() = 0;

  // Consumes n bytes; n must not exceed Available().
  virtual void Skip(size_t n) = 0;

  // Appends the next n bytes to sink and consumes them. The source must
  // hold at least n bytes.
  virtual void CopyTo(ByteSink* sink, size_t n);

 private:
  DISALLOW_COPY_AND_ASSIGN(ByteSource);
};

// A writable stream that may lend its own memory to producers.
class ByteSink {
 public:
  ByteSink() {}
  virtual ~ByteSink() {}

  // Appends n bytes. bytes is either the area last returned by
  // GetAppendBuffer (already in place: not copied again) or memory outside
  // the sink.
  virtual void Append(const char* bytes, size_t n) = 0;

  // Takes ownership of block and appends its bytes. The default copies
  // them and destroys the block.
  virtual void AppendMemBlock(MemBlock* block);

  // The smallest block length worth handing over with AppendMemBlock
  // rather than copying.
  virtual size_t MinAppendMemBlockLength() const { return 512; }

  // A writable area of at least min_capacity bytes; its size goes to
  // *result_capacity. The caller writes there, then calls Append(area, k)
  // with k <= *result_capacity. scratch (scratch_capacity bytes, at least
  // min_capacity, which is at least 1) is the caller's own buffer, which a
  // sink without memory of its own returns; the default does.
  virtual char* GetAppendBuffer(size_t min_capacity,
                                size_t desired_capacity_hint, char* scratch,
                                size_t scratch_capacity,
                                size_t* result_capacity);

  // Pushes buffered bytes onward; the default has none.
  virtual void Flush() {}

  // The sink as a Cord sink when it is one, else null.
  virtual CordByteSink* ToCordByteSink() { return nullptr; }

 private:
  DISALLOW_COPY_AND_ASSIGN(ByteSink);
};

// A source over a fixed view of bytes.
class ArrayByteSource : public ByteSource {
 public:
  explicit ArrayByteSource(StringPiece s) : input_(s) {}

  size_t Available() const override { return input_.size(); }
  StringPiece Peek() override { return input_; }
  void Skip(size_t n) override;

 private:
  StringPiece input_;  // the bytes not yet consumed
};

// At most limit bytes of another source, which it does not own.
class LimitByteSource : public ByteSource {
 public:
  LimitByteSource(ByteSource* source, size_t limit)
      : source_(source), limit_(limit) {}

  size_t Available() const override;
  StringPiece Peek() override;
  void Skip(size_t n) override;
  // The underlying source's own CopyTo, so that one that shares memory
  // still does.
  void CopyTo(ByteSink* sink, size_t n) override;

 private:
  ByteSource* const source_;
  size_t limit_;  // bytes still allowed
};

// Writes into the caller's array without any bound: the caller guarantees
// room.
class UncheckedArrayByteSink : public ByteSink {
 public:
  explicit UncheckedArrayByteSink(char* dest) : dest_(dest) {}

  void Append(const char* data, size_t n) override;
  char* GetAppendBuffer(size_t min_capacity, size_t desired_capacity_hint,
                        char* scratch, size_t scratch_capacity,
                        size_t* result_capacity) override;

 private:
  char* dest_;  // where the next byte goes
};

// Writes into the caller's array of a fixed capacity. Bytes beyond it are
// dropped and the overflow is recorded.
class CheckedArrayByteSink : public ByteSink {
 public:
  CheckedArrayByteSink(char* outbuf, size_t capacity)
      : outbuf_(outbuf), capacity_(capacity), size_(0), overflowed_(false) {}

  void Append(const char* bytes, size_t n) override;
  char* GetAppendBuffer(size_t min_capacity, size_t desired_capacity_hint,
                        char* scratch, size_t scratch_capacity,
                        size_t* result_capacity) override;

  size_t NumberOfBytesWritten() const { return size_; }
  // Whether bytes were dropped; never cleared.
  bool Overflowed() const { return overflowed_; }

 private:
  char* const outbuf_;
  const size_t capacity_;
  size_t size_;  // bytes written
  bool overflowed_;
};

// Writes into an array of its own (from new[]) that grows as needed; the
// caller takes the array with GetBuffer.
class GrowingArrayByteSink : public ByteSink {
 public:
  // Allocates estimated_size bytes at once.
  explicit GrowingArrayByteSink(size_t estimated_size);
  ~GrowingArrayByteSink() override;

  void Append(const char* bytes, size_t n) override;
  char* GetAppendBuffer(size_t min_capacity, size_t desired_capacity_hint,
                        char* scratch, size_t scratch_capacity,
                        size_t* result_capacity) override;

  // Hands over the array (release it with delete[]) holding *nbytes bytes,
  // after shrinking it when much of it is unused, and leaves the sink
  // empty, without an array.
  char* GetBuffer(size_t* nbytes);

  // Reallocates the array to exactly the bytes written when it is above
  // 256 bytes and less than three quarters full.
  void ShrinkToFit();

 private:
  // Grows the capacity by at least amount, and at least by half.
  void Expand(size_t amount);

  size_t capacity_;
  char* buf_;
  size_t size_;  // bytes written
};

// Appends to a string, which it does not own. GetAppendBuffer lends the
// string's spare capacity, so an in-place producer costs no copy.
class StringByteSink : public ByteSink {
 public:
  explicit StringByteSink(std::string* dest) : dest_(dest) {}

  void Append(const char* bytes, size_t n) override;
  char* GetAppendBuffer(size_t min_capacity, size_t desired_capacity_hint,
                        char* scratch, size_t scratch_capacity,
                        size_t* result_capacity) override;

 private:
  std::string* const dest_;
};

// Whether a string can be lengthened without writing its new bytes, which
// StringByteSink relies on. Always true for this system's strings.
inline bool STLStringSupportsNontrashingResize(const std::string&) {
  return true;
}

}  // namespace strings

#endif  // STRINGS_BYTESTREAM_H_
