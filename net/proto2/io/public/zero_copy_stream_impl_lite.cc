#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"

#include <string.h>

#include <algorithm>

#include "base/callback.h"
#include "base/logging.h"
#include "util/vorl/stl_util.h"

namespace proto2 {
namespace io {

namespace {

// The block size of the copying adaptors when the caller gives none.
constexpr int kDefaultBlockSize = 8192;

}  // namespace

// ---- The array streams

ArrayBlocks::ArrayBlocks(int size, int block_size)
    : size_(size),
      block_size_(block_size > 0 ? block_size : size),
      position_(0),
      last_returned_size_(0) {}

bool ArrayBlocks::NextBlock(int* offset, int* size) {
  if (position_ < size_) {
    last_returned_size_ = std::min(block_size_, size_ - position_);
    *offset = position_;
    *size = last_returned_size_;
    position_ += last_returned_size_;
    return true;
  }
  last_returned_size_ = 0;
  return false;
}

void ArrayBlocks::BackUpBlock(int count) {
  CHECK_GT(last_returned_size_, 0)
      << "BackUp() can only be called after a successful Next().";
  CHECK_LE(count, last_returned_size_);
  CHECK_GE(count, 0);
  position_ -= count;
  last_returned_size_ = 0;
}

ArrayInputStream::ArrayInputStream(const void* data, int size, int block_size)
    : ArrayBlocks(size, block_size), data_(static_cast<const uint8*>(data)) {}

bool ArrayInputStream::Next(const void** data, int* size) {
  int offset;
  if (!NextBlock(&offset, size)) return false;
  *data = data_ + offset;
  return true;
}

void ArrayInputStream::BackUp(int count) { BackUpBlock(count); }

bool ArrayInputStream::Skip(int count) {
  CHECK_GE(count, 0);
  last_returned_size_ = 0;
  if (count > size_ - position_) {
    position_ = size_;
    return false;
  }
  position_ += count;
  return true;
}

int64 ArrayInputStream::ByteCount() const { return position_; }

ArrayOutputStream::ArrayOutputStream(void* data, int size, int block_size)
    : ArrayBlocks(size, block_size), data_(static_cast<uint8*>(data)) {}

bool ArrayOutputStream::Next(void** data, int* size) {
  int offset;
  if (!NextBlock(&offset, size)) return false;
  *data = data_ + offset;
  return true;
}

void ArrayOutputStream::BackUp(int count) { BackUpBlock(count); }

int64 ArrayOutputStream::ByteCount() const { return position_; }

// ---- StringOutputStream

StringOutputStream::StringOutputStream(std::string* target) : target_(target) {}

bool StringOutputStream::Next(void** data, int* size) {
  CHECK(target_ != NULL);
  const size_t old_size = target_->size();
  if (old_size < target_->capacity()) {
    // Lend the room the string already has before growing it.
    STLStringResizeUninitialized(target_, target_->capacity());
  } else {
    if (old_size > static_cast<size_t>(kint32max / 2)) {
      LOG(ERROR) << "Cannot allocate buffer larger than kint32max for "
                 << "StringOutputStream.";
      return false;
    }
    constexpr size_t kMinimumSize = 16;
    STLStringResizeUninitialized(target_, std::max(old_size * 2, kMinimumSize));
  }
  *data = mutable_string_data(target_) + old_size;
  *size = static_cast<int>(target_->size() - old_size);
  return true;
}

void StringOutputStream::BackUp(int count) {
  CHECK_GE(count, 0);
  CHECK(target_ != NULL);
  CHECK_LE(count, target_->size());
  target_->resize(target_->size() - count);
}

int64 StringOutputStream::ByteCount() const {
  CHECK(target_ != NULL);
  return static_cast<int64>(target_->size());
}

// ---- LazyStringOutputStream

LazyStringOutputStream::LazyStringOutputStream(ResultCallback<std::string*>* callback)
    : StringOutputStream(nullptr),
      callback_(CHECK_NOTNULL(callback)),
      target_is_set_(false) {
  // The stream deletes the callback itself: one that deletes itself when
  // run would be freed twice.
  callback_->CheckIsRepeatable();
}

LazyStringOutputStream::~LazyStringOutputStream() {}

bool LazyStringOutputStream::Next(void** data, int* size) {
  if (!target_is_set_) {
    SetString(callback_->Run());
    target_is_set_ = true;
  }
  return StringOutputStream::Next(data, size);
}

int64 LazyStringOutputStream::ByteCount() const {
  return target_is_set_ ? StringOutputStream::ByteCount() : 0;
}

// ---- CopyingInputStream, CopyingOutputStream

CopyingInputStream::~CopyingInputStream() {}

int CopyingInputStream::Skip(int count) {
  char junk[4096];
  int skipped = 0;
  while (skipped < count) {
    const int bytes = Read(junk, std::min(count - skipped, static_cast<int>(sizeof junk)));
    if (bytes <= 0) break;
    skipped += bytes;
  }
  return skipped;
}

CopyingOutputStream::~CopyingOutputStream() {}

// ---- CopyingInputStreamAdaptor

CopyingInputStreamAdaptor::CopyingInputStreamAdaptor(CopyingInputStream* copying_stream,
                                                     int block_size)
    : copying_stream_(copying_stream),
      failed_(false),
      position_(0),
      buffer_size_(block_size > 0 ? block_size : kDefaultBlockSize),
      buffer_used_(0),
      backup_bytes_(0) {}

CopyingInputStreamAdaptor::~CopyingInputStreamAdaptor() {}

bool CopyingInputStreamAdaptor::Next(const void** data, int* size) {
  if (failed_) return false;
  AllocateBufferIfNeeded();
  if (backup_bytes_ > 0) {
    *data = buffer_.get() + buffer_used_ - backup_bytes_;
    *size = backup_bytes_;
    backup_bytes_ = 0;
    return true;
  }
  buffer_used_ = copying_stream_->Read(buffer_.get(), buffer_size_);
  if (buffer_used_ <= 0) {
    if (buffer_used_ < 0) failed_ = true;
    FreeBuffer();
    return false;
  }
  position_ += buffer_used_;
  *data = buffer_.get();
  *size = buffer_used_;
  return true;
}

void CopyingInputStreamAdaptor::BackUp(int count) {
  CHECK(backup_bytes_ == 0 && buffer_.get() != NULL)
      << " BackUp() can only be called after Next().";
  CHECK_LE(count, buffer_used_)
      << " Can't back up over more bytes than were returned by the last call to Next().";
  CHECK_GE(count, 0) << " Parameter to BackUp() can't be negative.";
  backup_bytes_ = count;
}

bool CopyingInputStreamAdaptor::Skip(int count) {
  CHECK_GE(count, 0);
  if (failed_) return false;
  if (backup_bytes_ >= count) {
    backup_bytes_ -= count;
    return true;
  }
  count -= backup_bytes_;
  backup_bytes_ = 0;
  const int skipped = copying_stream_->Skip(count);
  position_ += skipped;
  return skipped == count;
}

int64 CopyingInputStreamAdaptor::ByteCount() const { return position_ - backup_bytes_; }

void CopyingInputStreamAdaptor::AllocateBufferIfNeeded() {
  if (buffer_ == nullptr) buffer_.reset(new uint8[buffer_size_]);
}

void CopyingInputStreamAdaptor::FreeBuffer() {
  CHECK_EQ(backup_bytes_, 0);
  buffer_used_ = 0;
  buffer_.reset();
}

// ---- CopyingOutputStreamAdaptor

CopyingOutputStreamAdaptor::CopyingOutputStreamAdaptor(CopyingOutputStream* copying_stream,
                                                       int block_size)
    : copying_stream_(copying_stream),
      failed_(false),
      position_(0),
      buffer_size_(block_size > 0 ? block_size : kDefaultBlockSize),
      buffer_used_(0) {}

CopyingOutputStreamAdaptor::~CopyingOutputStreamAdaptor() { WriteBuffer(); }

bool CopyingOutputStreamAdaptor::Flush() { return WriteBuffer(); }

bool CopyingOutputStreamAdaptor::Next(void** data, int* size) {
  if (buffer_used_ == buffer_size_) {
    if (!WriteBuffer()) return false;
  }
  AllocateBufferIfNeeded();
  *data = buffer_.get() + buffer_used_;
  *size = buffer_size_ - buffer_used_;
  buffer_used_ = buffer_size_;
  return true;
}

void CopyingOutputStreamAdaptor::BackUp(int count) {
  CHECK_GE(count, 0);
  CHECK_EQ(buffer_used_, buffer_size_) << " BackUp() can only be called after Next().";
  CHECK_LE(count, buffer_used_)
      << " Can't back up over more bytes than were returned by the last call to Next().";
  buffer_used_ -= count;
}

int64 CopyingOutputStreamAdaptor::ByteCount() const { return position_ + buffer_used_; }

bool CopyingOutputStreamAdaptor::WriteBuffer() {
  if (failed_) return false;
  if (buffer_used_ == 0) return true;
  if (copying_stream_->Write(buffer_.get(), buffer_used_)) {
    position_ += buffer_used_;
    buffer_used_ = 0;
    return true;
  }
  failed_ = true;
  FreeBuffer();
  return false;
}

void CopyingOutputStreamAdaptor::AllocateBufferIfNeeded() {
  if (buffer_ == nullptr) buffer_.reset(new uint8[buffer_size_]);
}

void CopyingOutputStreamAdaptor::FreeBuffer() {
  buffer_used_ = 0;
  buffer_.reset();
}

}  // namespace io
}  // namespace proto2
