#include "util/compression/flate/internal/inflate_bit_reader.h"

#include <algorithm>

#include "base/logging.h"

namespace util {
namespace compression {
namespace inflate {

void BitReader::Reset(FlateIn* in) {
  in_ = in;
  bits_ = 0;
  num_bits_ = 0;
  next_ = end_ = nullptr;
  finished_ = false;
  NextChunk();
}

bool BitReader::NextChunk() {
  size_t length = 0;
  const char* chunk = in_->Read(kChunkSize, &length);
  if (chunk == nullptr || length == 0) {
    finished_ = true;
    next_ = end_ = nullptr;
    return false;
  }
  next_ = chunk;
  end_ = chunk + length;
  return true;
}

void BitReader::Finished() {
  if (in_ == nullptr) return;
  size_t unused = 0;
  if (num_bits_ >= 0) unused = (end_ - next_) + num_bits_ / 8;
  in_->Finished(unused);
  in_ = nullptr;
  next_ = end_ = nullptr;
}

void BitReader::SlowFill() {
  while (num_bits_ >= 0 && num_bits_ < 56) {
    if (next_ == end_ && (finished_ || !NextChunk())) return;
    bits_ |= static_cast<uint64_t>(static_cast<unsigned char>(*next_++)) << num_bits_;
    num_bits_ += 8;
  }
}

void BitReader::AlignToNextByte() {
  if (num_bits_ < 0) return;
  Consume(num_bits_ & 7);
}

size_t BitReader::ReadBytes(char* out, size_t n) {
  CHECK((num_bits_ & 7) == 0);
  size_t got = 0;
  while (got < n && num_bits_ >= 8) {
    out[got++] = static_cast<char>(bits_);
    Consume(8);
  }
  // Bits above num_bits_ repeat the byte at next_; that byte is now read
  // directly, so an empty buffer must start over from zero.
  if (num_bits_ == 0) bits_ = 0;
  while (got < n) {
    if (next_ == end_ && (finished_ || !NextChunk())) break;
    const size_t k = std::min<size_t>(n - got, end_ - next_);
    memcpy(out + got, next_, k);
    next_ += k;
    got += k;
  }
  return got;
}

}  // namespace inflate
}  // namespace compression
}  // namespace util
