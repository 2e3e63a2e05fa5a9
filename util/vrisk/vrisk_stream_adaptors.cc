#include "util/vrisk/vrisk_stream_adaptors.h"

#include "base/logging.h"
#include "strings/bytestream.h"

namespace vrisk {

ByteSourceAdaptor::~ByteSourceAdaptor() {}

size_t ByteSourceAdaptor::Available() const { return source_->Available(); }

const char* ByteSourceAdaptor::Peek(size_t* len) {
  const StringPiece fragment = source_->Peek();
  *len = static_cast<size_t>(fragment.size());
  return fragment.data();
}

void ByteSourceAdaptor::Skip(size_t n) { source_->Skip(n); }

ByteSinkAdaptor::~ByteSinkAdaptor() {}

void ByteSinkAdaptor::Append(const char* bytes, size_t n) { sink_->Append(bytes, n); }

char* ByteSinkAdaptor::GetAppendBuffer(size_t length, char* scratch) {
  size_t allocated;
  return sink_->GetAppendBuffer(length, length, scratch, length, &allocated);
}

void ByteSinkAdaptor::AppendAndTakeOwnership(char* bytes, size_t n,
                                             void (*deleter)(void*, const char*, size_t),
                                             void* deleter_arg) {
  sink_->AppendMemBlock(new MemBlockWithDeleter(bytes, n, deleter, deleter_arg));
}

char* ByteSinkAdaptor::GetAppendBufferVariable(size_t min_size, size_t desired_size_hint,
                                               char* scratch, size_t scratch_size,
                                               size_t* allocated_size) {
  return sink_->GetAppendBuffer(min_size, desired_size_hint, scratch, scratch_size,
                                allocated_size);
}

MemBlockWithDeleter::MemBlockWithDeleter(char* data, size_t n,
                                         void (*deleter)(void*, const char*, size_t),
                                         void* arg)
    : MemBlock(data, n), deleter_(deleter), arg_(arg) {
  CHECK(data != nullptr);
}

MemBlockWithDeleter::~MemBlockWithDeleter() {
  MUnlock();
  deleter_(arg_, static_cast<const char*>(orig_data()), orig_length());
}

}  // namespace vrisk
