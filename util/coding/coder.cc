#include "util/coding/coder.h"

#include <assert.h>

#include <algorithm>

unsigned char Encoder::kEmptyBuffer = 0;

void Encoder::reset(void* buffer, size_t size) {
  FreeOwnedBuffer();
  orig_ = buf_ = static_cast<unsigned char*>(buffer);
  limit_ = orig_ + size;
  underlying_buffer_ = nullptr;
}

void Encoder::RemoveLast(size_t N) {
  CHECK(length() >= N);
  buf_ -= N;
}

void Encoder::Resize(size_t N) {
  CHECK(length() >= N);
  buf_ = orig_ + N;
  assert(length() == N);
}

void Encoder::EnsureSlowPath(size_t N) {
  CHECK(ensure_allowed());
  assert(avail() < N);
  assert(length() == 0 || orig_ == underlying_buffer_);

  const size_t old_length = length();
  const size_t new_size = std::max(old_length + N, 2 * old_length);
  unsigned char* new_buffer = new unsigned char[new_size];
  if (old_length > 0) memcpy(new_buffer, underlying_buffer_, old_length);
  FreeOwnedBuffer();

  underlying_buffer_ = orig_ = new_buffer;
  buf_ = new_buffer + old_length;
  limit_ = new_buffer + new_size;
  CHECK(avail() >= N);
}

bool Decoder::GetVarint64Tail(uint64* v) {
  uint64 result = 0;
  for (int shift = 0; shift < 64 && buf_ < limit_; shift += 7) {
    const uint64 byte = *buf_++;
    // The 10th byte carries bit 63 alone: anything above 1 is malformed,
    // as it is for the parser used away from the end.
    if (shift == 63 && byte > 1) return false;
    result |= (byte & 0x7F) << shift;
    if (byte < 128) {
      *v = result;
      return true;
    }
  }
  return false;
}
