#include "util/vrisk/vrisk_sinksource.h"

#include <string.h>

namespace vrisk {

Source::~Source() {}

Sink::~Sink() {}

char* Sink::GetAppendBuffer(size_t /*length*/, char* scratch) { return scratch; }

void Sink::AppendAndTakeOwnership(char* bytes, size_t n,
                                  void (*deleter)(void*, const char*, size_t),
                                  void* deleter_arg) {
  Append(bytes, n);
  (*deleter)(deleter_arg, bytes, n);
}

char* Sink::GetAppendBufferVariable(size_t /*min_size*/,
                                    size_t /*desired_size_hint*/, char* scratch,
                                    size_t scratch_size,
                                    size_t* allocated_size) {
  *allocated_size = scratch_size;
  return scratch;
}

ByteArraySource::~ByteArraySource() {}

UncheckedByteArraySink::~UncheckedByteArraySink() {}

void UncheckedByteArraySink::Append(const char* data, size_t n) {
  // Bytes already written into the lent buffer are not copied again.
  if (data != dest_) memcpy(dest_, data, n);
  dest_ += n;
}

char* UncheckedByteArraySink::GetAppendBuffer(size_t /*len*/,
                                              char* /*scratch*/) {
  return dest_;
}

void UncheckedByteArraySink::AppendAndTakeOwnership(
    char* bytes, size_t n, void (*deleter)(void*, const char*, size_t),
    void* deleter_arg) {
  if (bytes != dest_) {
    memcpy(dest_, bytes, n);
    (*deleter)(deleter_arg, bytes, n);
  }
  dest_ += n;
}

char* UncheckedByteArraySink::GetAppendBufferVariable(
    size_t /*min_size*/, size_t desired_size_hint, char* /*scratch*/,
    size_t /*scratch_size*/, size_t* allocated_size) {
  *allocated_size = desired_size_hint;
  return dest_;
}

}  // namespace vrisk
