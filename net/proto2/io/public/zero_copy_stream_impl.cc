#include "net/proto2/io/public/zero_copy_stream_impl.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include "base/logging.h"
#include "strings/cord.h"
#include "strings/stringpiece.h"

namespace proto2 {
namespace io {

namespace {

// close(), repeated while a signal interrupts it.
int close_no_eintr(int fd) {
  int result;
  do {
    result = close(fd);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Closes fd; on failure keeps errno in *error.
bool CloseFile(int fd, int* error) {
  if (close_no_eintr(fd) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

void LogCloseFailure(int error) { LOG(ERROR) << "close() failed: " << strerror(error); }

}  // namespace

// ---- CordInputStream

CordInputStream::CordInputStream(const Cord& cord) : reader_(cord), pending_skip_(0) {}

bool CordInputStream::Next(const void** data, int* size) {
  if (pending_skip_ > 0) reader_.Skip(pending_skip_);
  StringPiece fragment;
  if (reader_.PeekFragment(&fragment)) {
    // The reader moves on only at the next call, so the fragment stays
    // valid until then.
    *data = fragment.data();
    *size = static_cast<int>(fragment.size());
    pending_skip_ = *size;
    return true;
  }
  pending_skip_ = 0;
  return false;
}

void CordInputStream::BackUp(int count) {
  CHECK_LE(count, pending_skip_);
  pending_skip_ -= count;
}

bool CordInputStream::Skip(int count) {
  if (count < 0) return false;
  const size_t total = static_cast<size_t>(count) + pending_skip_;
  pending_skip_ = 0;
  const size_t available = reader_.Available();
  if (available < total) {
    reader_.Skip(available);
    return false;
  }
  reader_.Skip(total);
  return true;
}

int64 CordInputStream::ByteCount() const {
  return static_cast<int64>(reader_.Position()) + pending_skip_;
}

bool CordInputStream::CopyToByteSink(strings::ByteSink* sink, int count) {
  if (pending_skip_ > 0) reader_.Skip(pending_skip_);
  pending_skip_ = 0;
  const int64 available = static_cast<int64>(reader_.Available());
  if (count > 0) reader_.CopyTo(sink, static_cast<size_t>(std::min<int64>(available, count)));
  return available >= count;
}

// ---- CordOutputStream

CordOutputStream::CordOutputStream(Cord* cord, int size_hint)
    : cord_(cord), size_hint_(size_hint) {}

bool CordOutputStream::Next(void** data, int* size) {
  const size_t current = cord_->size();
  size_t want;
  if (size_hint_ > 0 && static_cast<size_t>(size_hint_) > current) {
    want = size_hint_ - current;
  } else {
    // Past the hint, each region is at least as large as the Cord already
    // is, so that the Cord grows geometrically.
    want = std::max(current, static_cast<size_t>(kMinBlockSize));
  }
  want = std::min(want, static_cast<size_t>(kint32max));
  char* region;
  size_t region_size;
  cord_->GetAppendRegion(&region, &region_size, want);
  *data = region;
  *size = static_cast<int>(region_size);
  return true;
}

void CordOutputStream::BackUp(int count) { cord_->RemoveSuffix(count); }

int64 CordOutputStream::ByteCount() const { return static_cast<int64>(cord_->size()); }

bool CordOutputStream::WriteCord(const Cord& cord) {
  cord_->Append(cord);
  return true;
}

// ---- FileInputStream

FileInputStream::FileInputStream(int file_descriptor, int block_size)
    : copying_input_(file_descriptor), impl_(&copying_input_, block_size) {}

bool FileInputStream::Close() { return copying_input_.Close(); }

bool FileInputStream::Next(const void** data, int* size) { return impl_.Next(data, size); }

void FileInputStream::BackUp(int count) { impl_.BackUp(count); }

bool FileInputStream::Skip(int count) { return impl_.Skip(count); }

int64 FileInputStream::ByteCount() const { return impl_.ByteCount(); }

FileInputStream::CopyingFileInputStream::CopyingFileInputStream(int file_descriptor)
    : file_(file_descriptor),
      close_on_delete_(false),
      is_closed_(false),
      errno_(0),
      previous_seek_failed_(false) {}

FileInputStream::CopyingFileInputStream::~CopyingFileInputStream() {
  if (close_on_delete_ && !Close()) LogCloseFailure(errno_);
}

bool FileInputStream::CopyingFileInputStream::Close() {
  CHECK(!is_closed_);
  is_closed_ = true;
  return CloseFile(file_, &errno_);
}

int FileInputStream::CopyingFileInputStream::Read(void* buffer, int size) {
  CHECK(!is_closed_);
  ssize_t result;
  do {
    result = read(file_, buffer, size);
  } while (result < 0 && errno == EINTR);
  if (result < 0) errno_ = errno;
  return static_cast<int>(result);
}

int FileInputStream::CopyingFileInputStream::Skip(int count) {
  CHECK(!is_closed_);
  if (!previous_seek_failed_ && lseek(file_, count, SEEK_CUR) != static_cast<off_t>(-1)) {
    return count;
  }
  // Pipes and sockets cannot seek: one failed lseek, then reads.
  previous_seek_failed_ = true;
  return CopyingInputStream::Skip(count);
}

// ---- FileOutputStream

FileOutputStream::FileOutputStream(int file_descriptor, int block_size)
    : copying_output_(file_descriptor), impl_(&copying_output_, block_size) {}

FileOutputStream::~FileOutputStream() { impl_.Flush(); }

bool FileOutputStream::Close() {
  const bool flushed = impl_.Flush();
  return copying_output_.Close() && flushed;
}

bool FileOutputStream::Flush() { return impl_.Flush(); }

bool FileOutputStream::Next(void** data, int* size) { return impl_.Next(data, size); }

void FileOutputStream::BackUp(int count) { impl_.BackUp(count); }

int64 FileOutputStream::ByteCount() const { return impl_.ByteCount(); }

FileOutputStream::CopyingFileOutputStream::CopyingFileOutputStream(int file_descriptor)
    : file_(file_descriptor), close_on_delete_(false), is_closed_(false), errno_(0) {}

FileOutputStream::CopyingFileOutputStream::~CopyingFileOutputStream() {
  if (close_on_delete_ && !Close()) LogCloseFailure(errno_);
}

bool FileOutputStream::CopyingFileOutputStream::Close() {
  CHECK(!is_closed_);
  is_closed_ = true;
  return CloseFile(file_, &errno_);
}

bool FileOutputStream::CopyingFileOutputStream::Write(const void* buffer, int size) {
  CHECK(!is_closed_);
  const char* bytes = static_cast<const char*>(buffer);
  int written = 0;
  while (written < size) {
    ssize_t result;
    do {
      result = write(file_, bytes + written, size - written);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) {
      // A write of 0 bytes leaves errno as it was.
      if (result < 0) errno_ = errno;
      return false;
    }
    written += static_cast<int>(result);
  }
  return true;
}

// ---- IstreamInputStream, OstreamOutputStream

IstreamInputStream::IstreamInputStream(std::istream* stream, int block_size)
    : copying_input_(stream), impl_(&copying_input_, block_size) {}

bool IstreamInputStream::Next(const void** data, int* size) { return impl_.Next(data, size); }

void IstreamInputStream::BackUp(int count) { impl_.BackUp(count); }

bool IstreamInputStream::Skip(int count) { return impl_.Skip(count); }

int64 IstreamInputStream::ByteCount() const { return impl_.ByteCount(); }

int IstreamInputStream::CopyingIstreamInputStream::Read(void* buffer, int size) {
  input_->read(static_cast<char*>(buffer), size);
  const int result = static_cast<int>(input_->gcount());
  if (result == 0 && input_->fail() && !input_->eof()) return -1;
  return result;
}

OstreamOutputStream::OstreamOutputStream(std::ostream* stream, int block_size)
    : copying_output_(stream), impl_(&copying_output_, block_size) {}

OstreamOutputStream::~OstreamOutputStream() { impl_.Flush(); }

bool OstreamOutputStream::Next(void** data, int* size) { return impl_.Next(data, size); }

void OstreamOutputStream::BackUp(int count) { impl_.BackUp(count); }

int64 OstreamOutputStream::ByteCount() const { return impl_.ByteCount(); }

bool OstreamOutputStream::CopyingOstreamOutputStream::Write(const void* buffer, int size) {
  output_->write(static_cast<const char*>(buffer), size);
  return output_->good();
}

// ---- ConcatenatingInputStream

ConcatenatingInputStream::ConcatenatingInputStream(ZeroCopyInputStream* const streams[],
                                                   int count)
    : streams_(streams), stream_count_(count), bytes_retired_(0), allows_aliasing_(true) {
  for (int i = 0; i < count; ++i) {
    if (!streams[i]->AllowsAliasing()) {
      allows_aliasing_ = false;
      break;
    }
  }
}

bool ConcatenatingInputStream::Next(const void** data, int* size) {
  while (stream_count_ > 0) {
    if (streams_[0]->Next(data, size)) return true;
    // This stream is used up.
    bytes_retired_ += streams_[0]->ByteCount();
    ++streams_;
    --stream_count_;
  }
  return false;
}

void ConcatenatingInputStream::BackUp(int count) {
  if (stream_count_ > 0) {
    streams_[0]->BackUp(count);
  } else {
    LOG(FATAL) << "Can't BackUp() after failed Next().";
  }
}

bool ConcatenatingInputStream::Skip(int count) {
  while (stream_count_ > 0) {
    const int64 target_byte_count = streams_[0]->ByteCount() + count;
    if (streams_[0]->Skip(count)) return true;
    // Skip to the end of this stream and go on with the next.
    const int64 final_byte_count = streams_[0]->ByteCount();
    CHECK_LT(final_byte_count, target_byte_count);
    count = static_cast<int>(target_byte_count - final_byte_count);
    bytes_retired_ += final_byte_count;
    ++streams_;
    --stream_count_;
  }
  return false;
}

int64 ConcatenatingInputStream::ByteCount() const {
  if (stream_count_ == 0) return bytes_retired_;
  return bytes_retired_ + streams_[0]->ByteCount();
}

bool ConcatenatingInputStream::CopyToByteSink(strings::ByteSink* sink, int size) {
  while (stream_count_ > 0) {
    const int64 start_byte_count = streams_[0]->ByteCount();
    if (streams_[0]->CopyToByteSink(sink, size)) return true;
    const int64 final_byte_count = streams_[0]->ByteCount();
    const int64 amount_copied = final_byte_count - start_byte_count;
    CHECK_GT(size, amount_copied);
    size -= static_cast<int>(amount_copied);
    bytes_retired_ += final_byte_count;
    ++streams_;
    --stream_count_;
  }
  return false;
}

// ---- LimitingInputStream

LimitingInputStream::LimitingInputStream(ZeroCopyInputStream* input, int64 limit)
    : input_(input), limit_(limit), prior_bytes_read_(input->ByteCount()) {}

LimitingInputStream::~LimitingInputStream() {
  // Leave the bytes beyond the limit to the input's next reader.
  if (limit_ < 0) input_->BackUp(static_cast<int>(-limit_));
}

bool LimitingInputStream::Next(const void** data, int* size) {
  if (limit_ <= 0) return false;
  if (!input_->Next(data, size)) return false;
  limit_ -= *size;
  if (limit_ < 0) {
    // Hand out only the bytes within the limit.
    *size += static_cast<int>(limit_);
  }
  return true;
}

void LimitingInputStream::BackUp(int count) {
  if (limit_ < 0) {
    input_->BackUp(static_cast<int>(count - limit_));
    limit_ = count;
  } else {
    input_->BackUp(count);
    limit_ += count;
  }
}

bool LimitingInputStream::Skip(int count) {
  if (count > limit_) {
    if (limit_ < 0) return false;
    input_->Skip(static_cast<int>(limit_));
    limit_ = 0;
    return false;
  }
  if (!input_->Skip(count)) return false;
  limit_ -= count;
  return true;
}

int64 LimitingInputStream::ByteCount() const {
  if (limit_ < 0) return input_->ByteCount() + limit_ - prior_bytes_read_;
  return input_->ByteCount() - prior_bytes_read_;
}

bool LimitingInputStream::CopyToByteSink(strings::ByteSink* sink, int count) {
  if (count > limit_) {
    if (limit_ > 0) {
      input_->CopyToByteSink(sink, static_cast<int>(limit_));
      limit_ = 0;
    }
    return false;
  }
  if (!input_->CopyToByteSink(sink, count)) return false;
  limit_ -= count;
  return true;
}

}  // namespace io
}  // namespace proto2
