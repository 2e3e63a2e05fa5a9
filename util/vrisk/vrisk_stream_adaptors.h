// Adaptors between the Vrisk codec's Source and Sink and the system's
// strings::ByteSource and strings::ByteSink, and the memory block that
// carries bytes handed over with their deleter.
//
//   CordReader reader(compressed);
//   vrisk::ByteSourceAdaptor source(&reader);
//   CordByteSink out(&cord);
//   vrisk::ByteSinkAdaptor sink(&out);
//   bool ok = vrisk::Uncompress(&source, &sink);
//
// The adaptors own nothing and forward every call; one thread at a time.
#ifndef UTIL_VRISK_VRISK_STREAM_ADAPTORS_H_
#define UTIL_VRISK_VRISK_STREAM_ADAPTORS_H_

#include <stddef.h>

#include "strings/memblock.h"
#include "util/vrisk/vrisk_sinksource.h"

namespace strings {
class ByteSink;
class ByteSource;
}  // namespace strings

namespace vrisk {

class ByteSourceAdaptor : public Source {
 public:
  explicit ByteSourceAdaptor(strings::ByteSource* source) : source_(source) {}
  ~ByteSourceAdaptor() override;

  size_t Available() const override;
  const char* Peek(size_t* len) override;
  void Skip(size_t n) override;

 private:
  strings::ByteSource* const source_;  // not owned
};

class ByteSinkAdaptor : public Sink {
 public:
  explicit ByteSinkAdaptor(strings::ByteSink* sink) : sink_(sink) {}
  ~ByteSinkAdaptor() override;

  void Append(const char* bytes, size_t n) override;
  char* GetAppendBuffer(size_t length, char* scratch) override;
  // Hands the bytes to the sink as a MemBlockWithDeleter.
  void AppendAndTakeOwnership(char* bytes, size_t n,
                              void (*deleter)(void*, const char*, size_t),
                              void* deleter_arg) override;
  char* GetAppendBufferVariable(size_t min_size, size_t desired_size_hint, char* scratch,
                                size_t scratch_size, size_t* allocated_size) override;

 private:
  strings::ByteSink* const sink_;  // not owned
};

// A memory block over bytes allocated elsewhere, released by calling
// deleter(arg, data, length) when the block is destroyed. data must not be
// null.
class MemBlockWithDeleter : public MemBlock {
 public:
  MemBlockWithDeleter(char* data, size_t n, void (*deleter)(void*, const char*, size_t),
                      void* arg);
  ~MemBlockWithDeleter() override;

 private:
  void (*const deleter_)(void*, const char*, size_t);
  void* const arg_;
};

}  // namespace vrisk

#endif  // UTIL_VRISK_VRISK_STREAM_ADAPTORS_H_
