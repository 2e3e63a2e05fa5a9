// CodedOutputStream: the out-of-line writes, array writers and sizes of
// net/proto2/io/public/coded_stream.h.
#include "net/proto2/io/public/coded_stream.h"

#include <string.h>

#include "base/logging.h"
#include "net/proto2/io/public/zero_copy_stream.h"
#include "strings/cord.h"
#include "util/coding/endian.h"

namespace proto2 {
namespace io {

namespace {

// Payloads of at least this many bytes (aliased bytes, Cords) are passed to
// the output by reference rather than copied into the current block.
constexpr int kMinSizeToPassOn = 512;

}  // namespace

CodedOutputStream::CodedOutputStream(ZeroCopyOutputStream* output)
    : CodedOutputStream(output, true) {}

CodedOutputStream::CodedOutputStream(ZeroCopyOutputStream* output, bool do_eager_refresh)
    : output_(output),
      buffer_(nullptr),
      buffer_size_(0),
      total_bytes_(0),
      had_error_(false),
      aliasing_enabled_(false) {
  if (do_eager_refresh) {
    Refresh();
    // A failure to get the first block matters only once something is
    // written; the write will ask again.
    had_error_ = false;
  }
}

CodedOutputStream::~CodedOutputStream() { Trim(); }

void CodedOutputStream::Trim() {
  if (buffer_size_ > 0) {
    output_->BackUp(buffer_size_);
    total_bytes_ -= buffer_size_;
    buffer_size_ = 0;
    buffer_ = nullptr;
  }
}

bool CodedOutputStream::Refresh() {
  void* void_buffer;
  if (output_->Next(&void_buffer, &buffer_size_)) {
    buffer_ = static_cast<uint8*>(void_buffer);
    total_bytes_ += buffer_size_;
    return true;
  }
  buffer_ = nullptr;
  buffer_size_ = 0;
  had_error_ = true;
  return false;
}

bool CodedOutputStream::Skip(int count) {
  if (count < 0) return false;
  while (count > buffer_size_) {
    count -= buffer_size_;
    if (!Refresh()) return false;
  }
  Advance(count);
  return true;
}

bool CodedOutputStream::GetDirectBufferPointer(void** data, int* size) {
  if (buffer_size_ == 0 && !Refresh()) return false;
  *data = buffer_;
  *size = buffer_size_;
  return true;
}

void CodedOutputStream::WriteRaw(const void* data, int size) {
  const uint8* in = static_cast<const uint8*>(data);
  while (buffer_size_ < size) {
    if (buffer_size_ > 0) memcpy(buffer_, in, buffer_size_);
    size -= buffer_size_;
    in += buffer_size_;
    Advance(buffer_size_);
    if (!Refresh()) return;
  }
  if (size > 0) memcpy(buffer_, in, size);
  Advance(size);
}

void CodedOutputStream::WriteRawMaybeAliased(const void* data, int size) {
  if (aliasing_enabled_) {
    WriteAliasedRaw(data, size);
  } else {
    WriteRaw(data, size);
  }
}

void CodedOutputStream::WriteAliasedRaw(const void* data, int size) {
  // Small payloads are cheaper to copy than to pass by reference.
  if (size < buffer_size_ && size < kMinSizeToPassOn) {
    WriteRaw(data, size);
    return;
  }
  Trim();
  total_bytes_ += size;
  if (!output_->WriteAliasedRaw(data, size)) had_error_ = true;
}

void CodedOutputStream::WriteCord(const Cord& cord) {
  const int64 size = static_cast<int64>(cord.size());
  if (size < buffer_size_ && size < kMinSizeToPassOn) {
    cord.CopyToArray(reinterpret_cast<char*>(buffer_));
    Advance(static_cast<int>(size));
    return;
  }
  Trim();
  total_bytes_ += static_cast<int>(size);
  if (!output_->WriteCord(cord)) had_error_ = true;
}

void CodedOutputStream::EnableAliasing(bool enabled) {
  aliasing_enabled_ = enabled && output_->AllowsAliasing();
}

DataBuffer* CodedOutputStream::InternalGetDestinationDataBuffer(int size) {
  DataBuffer* destination = output_->InternalGetDestinationDataBuffer(buffer_size_, size);
  if (destination == nullptr) return nullptr;
  // The output dropped the unused rest of the block.
  total_bytes_ -= buffer_size_;
  buffer_ = nullptr;
  buffer_size_ = 0;
  total_bytes_ += size;
  return destination;
}

void CodedOutputStream::WriteLittleEndian32(uint32 value) {
  if (buffer_size_ >= static_cast<int>(sizeof(value))) {
    WriteLittleEndian32ToArray(value, buffer_);
    Advance(sizeof(value));
  } else {
    uint8 bytes[sizeof(value)];
    WriteLittleEndian32ToArray(value, bytes);
    WriteRaw(bytes, sizeof(bytes));
  }
}

void CodedOutputStream::WriteLittleEndian64(uint64 value) {
  if (buffer_size_ >= static_cast<int>(sizeof(value))) {
    WriteLittleEndian64ToArray(value, buffer_);
    Advance(sizeof(value));
  } else {
    uint8 bytes[sizeof(value)];
    WriteLittleEndian64ToArray(value, bytes);
    WriteRaw(bytes, sizeof(bytes));
  }
}

void CodedOutputStream::WriteVarint32SlowPath(uint32 value) {
  uint8 bytes[kMaxVarint32Bytes];
  const uint8* end = WriteVarint32ToArray(value, bytes);
  WriteRaw(bytes, static_cast<int>(end - bytes));
}

void CodedOutputStream::WriteVarint64(uint64 value) {
  if (buffer_size_ >= kMaxVarintBytes) {
    uint8* end = WriteVarint64ToArray(value, buffer_);
    Advance(static_cast<int>(end - buffer_));
  } else {
    uint8 bytes[kMaxVarintBytes];
    const uint8* end = WriteVarint64ToArray(value, bytes);
    WriteRaw(bytes, static_cast<int>(end - bytes));
  }
}

uint8* CodedOutputStream::WriteLittleEndian32ToArray(uint32 value, uint8* target) {
  LittleEndian::Store32(target, value);
  return target + sizeof(value);
}

uint8* CodedOutputStream::WriteLittleEndian64ToArray(uint64 value, uint8* target) {
  LittleEndian::Store64(target, value);
  return target + sizeof(value);
}

uint8* CodedOutputStream::WriteStringWithSizeToArray(const std::string& str, uint8* target) {
  CHECK_LE(str.size(), kuint32max);
  target = WriteVarint32ToArray(static_cast<uint32>(str.size()), target);
  return WriteStringToArray(str, target);
}

uint8* CodedOutputStream::WriteCordToArray(const Cord& cord, uint8* target) {
  cord.CopyToArray(reinterpret_cast<char*>(target));
  return target + cord.size();
}

int CodedOutputStream::VarintSize32Fallback(uint32 value) { return VarintSize64(value); }

}  // namespace io
}  // namespace proto2
