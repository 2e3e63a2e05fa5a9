#include "util/compression/flate_io.h"

#include <assert.h>
#include <string.h>

#include <algorithm>

#include "base/logging.h"
#include "iobuffer/databuffer.h"
#include "strings/bytestream.h"
#include "util/hash/adler32.h"

namespace util {
namespace compression {

const char* FlateErr(int code) {
  switch (code) {
    case kFlateSyncMarker:
      return "reached sync marker";
    case kFlateOk:
      return "no error";
    case kFlateOutOfMemory:
      return "out of memory";
    case kFlateInputError:
      return "input error";
    case kFlateOutputError:
      return "output error";
    case kFlateCorruptedData:
      return "corrupted data";
    case kFlateInternalError:
      return "internal error";
    case kFlateBadParameter:
      return "bad paramter";
    case kFlateWindowTooSmall:
      return "decompression window too small";
    default:
      return "unknown error";
  }
}

FlateIn::~FlateIn() {}
FlateOut::~FlateOut() {}

FlateMemIn::~FlateMemIn() {}

const char* FlateMemIn::Read(size_t n, size_t* got) {
  if (pos_ >= size_) return nullptr;
  const char* piece = data_ + pos_;
  *got = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos_));
  pos_ += *got;
  return piece;
}

void FlateMemIn::Finished(size_t n) {
  assert(pos_ >= n);
  pos_ -= n;
}

bool FlateMemIn::HasLinearMemory(size_t* size, const void** data) {
  *size = static_cast<size_t>(size_);
  *data = data_;
  return true;
}

FlateDataPositionIn::~FlateDataPositionIn() {}

const char* FlateDataPositionIn::Read(size_t n, size_t* got) {
  const StringPiece piece = position_->PeekFast();
  if (piece.empty()) return nullptr;
  *got = std::min(n, static_cast<size_t>(piece.size()));
  position_->Advance(static_cast<int64>(*got));
  return piece.data();
}

void FlateDataPositionIn::Finished(size_t n) { position_->Retract(static_cast<int64>(n)); }

bool FlateDataPositionIn::HasLinearMemory(size_t*, const void**) { return false; }

FlateMemOut::~FlateMemOut() {}

bool FlateMemOut::Write(const void* data, size_t n) {
  if (written_ + n > capacity_) return false;
  if (n > 0) memcpy(buffer_ + written_, data, n);
  written_ += n;
  return true;
}

bool FlateStringOut::Write(const void* data, size_t n) {
  if (out_->size() + n > max_size_) return false;
  out_->append(static_cast<const char*>(data), n);
  return true;
}

FlateByteSourceIn::~FlateByteSourceIn() {}

const char* FlateByteSourceIn::Read(size_t n, size_t* got) {
  source_->Skip(static_cast<size_t>(last_chunk_));
  last_chunk_ = 0;
  const StringPiece piece = source_->Peek();
  if (piece.empty()) return nullptr;
  last_chunk_ = std::min<uint64_t>(n, static_cast<uint64_t>(piece.size()));
  *got = static_cast<size_t>(last_chunk_);
  return piece.data();
}

void FlateByteSourceIn::Finished(size_t n) {
  CHECK(n <= last_chunk_);
  source_->Skip(static_cast<size_t>(last_chunk_ - n));
  last_chunk_ = 0;
}

FlateByteSinkOut::~FlateByteSinkOut() {}

bool FlateByteSinkOut::Write(const void* data, size_t n) {
  sink_->Append(static_cast<const char*>(data), n);
  bytes_written_ += n;
  return true;
}

FlateAdlerIn::~FlateAdlerIn() {}

const char* FlateAdlerIn::Read(size_t n, size_t* got) {
  const char* data = in_->Read(n, got);
  if (data != nullptr) {
    adler_ = FastAdler32(adler_, reinterpret_cast<const uint8*>(data), *got);
  }
  return data;
}

void FlateAdlerIn::Finished(size_t n) {
  CHECK(n == 0);
  in_->Finished(n);
}

FlateAdlerOut::~FlateAdlerOut() {}

bool FlateAdlerOut::Write(const void* data, size_t n) {
  adler_ = FastAdler32(adler_, static_cast<const uint8*>(data), n);
  return out_->Write(data, n);
}

}  // namespace compression
}  // namespace util
