#include "iobuffer/iobuffer.h"

#include <assert.h>

IOBuffer::IOBuffer() : readpos_(0), last_read_(0) {}

void IOBuffer::SetLastRead(int64 n) {
  assert(n >= 0);
  data_.erase(0, readpos_);
  readpos_ = 0;
  last_read_ = n;
}

StringPiece IOBuffer::ReadAtMost(int64 max) {
  const int64 n = max < 0 || max > Length() ? Length() : max;
  SetLastRead(n);
  StringPiece piece(data_.data() + readpos_, n);
  readpos_ += static_cast<size_t>(n);
  return piece;
}

void IOBuffer::Unread() {
  readpos_ -= static_cast<size_t>(last_read_);
  last_read_ = 0;
}

void IOBuffer::WriteString(StringPiece s) {
  assert(s.size() >= 0);
  data_.append(s.data(), static_cast<size_t>(s.size()));
}
