// The reader and writer interfaces of the Vrisk codec, with their
// implementations over flat byte arrays. A Source lends its next fragment
// (Peek) and is told what was used (Skip); a Sink takes bytes and may lend
// memory of its own for the producer to write into.
//
// Single-owner objects, used by one thread at a time.
#ifndef UTIL_VRISK_VRISK_SINKSOURCE_H_
#define UTIL_VRISK_VRISK_SINKSOURCE_H_

#include <stddef.h>

#include "base/macros.h"

namespace vrisk {

// Where the codec reads from.
class Source {
 public:
  Source() {}
  virtual ~Source();

  // The bytes left.
  virtual size_t Available() const = 0;

  // The next contiguous fragment and its length in *len, not consumed;
  // length 0 only at the end.
  virtual const char* Peek(size_t* len) = 0;

  // Consumes n bytes, at most the last fragment peeked.
  virtual void Skip(size_t n) = 0;

 private:
  DISALLOW_COPY_AND_ASSIGN(Source);
};

// Where the codec writes to.
class Sink {
 public:
  Sink() {}
  virtual ~Sink();

  // Appends n bytes; bytes may be the buffer GetAppendBuffer returned.
  virtual void Append(const char* bytes, size_t n) = 0;

  // A buffer of at least length bytes to write into before Append; the
  // default is the caller's scratch.
  virtual char* GetAppendBuffer(size_t length, char* scratch);

  // Appends bytes whose ownership passes to the sink, which calls
  // deleter(deleter_arg, bytes, n) when done with them; the default copies
  // them and calls the deleter at once.
  virtual void AppendAndTakeOwnership(char* bytes, size_t n,
                                      void (*deleter)(void*, const char*, size_t),
                                      void* deleter_arg);

  // A buffer of at least min_size bytes, its size in *allocated_size; the
  // default is the caller's scratch of scratch_size bytes.
  virtual char* GetAppendBufferVariable(size_t min_size,
                                        size_t desired_size_hint, char* scratch,
                                        size_t scratch_size,
                                        size_t* allocated_size);

 private:
  DISALLOW_COPY_AND_ASSIGN(Sink);
};

// A source over one flat array.
class ByteArraySource : public Source {
 public:
  ByteArraySource(const char* p, size_t n) : ptr_(p), left_(n) {}
  ~ByteArraySource() override;

  size_t Available() const override { return left_; }
  const char* Peek(size_t* len) override {
    *len = left_;
    return ptr_;
  }
  void Skip(size_t n) override {
    left_ -= n;
    ptr_ += n;
  }

 private:
  const char* ptr_;  // the next byte
  size_t left_;
};

// A sink into one flat array that, by contract, is large enough.
class UncheckedByteArraySink : public Sink {
 public:
  explicit UncheckedByteArraySink(char* dest) : dest_(dest) {}
  ~UncheckedByteArraySink() override;

  void Append(const char* data, size_t n) override;
  char* GetAppendBuffer(size_t len, char* scratch) override;
  void AppendAndTakeOwnership(char* bytes, size_t n,
                              void (*deleter)(void*, const char*, size_t),
                              void* deleter_arg) override;
  char* GetAppendBufferVariable(size_t min_size, size_t desired_size_hint,
                                char* scratch, size_t scratch_size,
                                size_t* allocated_size) override;

  // The next write position.
  char* CurrentDestination() const { return dest_; }

 private:
  char* dest_;
};

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_SINKSOURCE_H_
