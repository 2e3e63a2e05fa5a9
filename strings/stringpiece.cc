#include "strings/stringpiece.h"

#include <string.h>

#include <algorithm>
#include <ostream>

#include "base/logging.h"
#include "strings/memutil.h"
#include "util/vorl/stl_util.h"

namespace {

typedef StringPiece::size_type size_type;

// The set forms of the first-of/last-of searches test each byte of the view
// with one lookup in this table, built on the stack once per call.
void BuildLookupTable(StringPiece characters_wanted, bool* table) {
  memset(table, 0, 256 * sizeof(bool));
  for (char c : characters_wanted) {
    table[static_cast<unsigned char>(c)] = true;
  }
}

// Writes pad copies of the stream's fill character, at most 32 at a time.
void WritePadding(std::ostream& o, size_t pad) {
  char fill_buf[32];
  memset(fill_buf, o.fill(), sizeof fill_buf);
  while (pad != 0) {
    const size_t n = std::min(pad, sizeof fill_buf);
    o.write(fill_buf, static_cast<std::streamsize>(n));
    pad -= n;
  }
}

}  // namespace

StringPiece::StringPiece(StringPiece x, stringpiece_ssize_type pos) {
  CHECK_LE(0, pos);
  CHECK_LE(pos, x.length_);
  ptr_ = x.ptr_ + pos;
  length_ = x.length_ - pos;
}

StringPiece::StringPiece(StringPiece x, stringpiece_ssize_type pos,
                         stringpiece_ssize_type len) {
  CHECK_LE(0, pos);
  CHECK_LE(pos, x.length_);
  CHECK_GE(len, 0);
  ptr_ = x.ptr_ + pos;
  length_ = std::min(len, x.length_ - pos);
}

void StringPiece::LogFatalSizeTooBig(size_t size, const char* details) {
  LOG(FATAL) << "size too big: " << size << " details: " << details;
}

void StringPiece::CopyToString(std::string* target) const {
  STLAssignToString(target, ptr_, static_cast<size_t>(length_));
}

void StringPiece::AppendToString(std::string* target) const {
  STLAppendToString(target, ptr_, static_cast<size_t>(length_));
}

size_type StringPiece::copy(char* buf, size_type n, size_type pos) const {
  const size_type ulen = static_cast<size_type>(length_);
  CHECK_LE(pos, ulen) << "requires 'pos' in [0,size).";
  const size_type ret = std::min(ulen - pos, n);
  if (ret != 0) memcpy(buf, ptr_ + pos, ret);
  return ret;
}

size_type StringPiece::find(StringPiece s, size_type pos) const {
  const size_type ulen = static_cast<size_type>(length_);
  if (length_ <= 0 || pos > ulen) {
    if (length_ == 0 && pos == 0 && s.length_ == 0) return 0;
    return npos;
  }
  const char* result = memmatch(ptr_ + pos, ulen - pos, s.ptr_,
                                static_cast<size_t>(s.length_));
  return result != nullptr ? static_cast<size_type>(result - ptr_) : npos;
}

size_type StringPiece::find(char c, size_type pos) const {
  const size_type ulen = static_cast<size_type>(length_);
  if (length_ <= 0 || pos >= ulen) return npos;
  const char* result =
      static_cast<const char*>(memchr(ptr_ + pos, c, ulen - pos));
  return result != nullptr ? static_cast<size_type>(result - ptr_) : npos;
}

size_type StringPiece::rfind(StringPiece s, size_type pos) const {
  if (length_ < s.length_) return npos;
  const size_type ulen = static_cast<size_type>(length_);
  if (s.length_ == 0) return std::min(ulen, pos);
  const size_type slen = static_cast<size_type>(s.length_);
  // The last start index whose match still fits before min(...) + slen.
  for (size_type i = std::min(ulen - slen, pos);; --i) {
    if (ptr_[i] == s.ptr_[0] && memcmp(ptr_ + i, s.ptr_, slen) == 0) return i;
    if (i == 0) return npos;
  }
}

size_type StringPiece::rfind(char c, size_type pos) const {
  if (length_ <= 0) return npos;
  const size_type ulen = static_cast<size_type>(length_);
  for (size_type i = std::min(pos, ulen - 1);; --i) {
    if (ptr_[i] == c) return i;
    if (i == 0) return npos;
  }
}

size_type StringPiece::find_first_of(StringPiece s, size_type pos) const {
  if (length_ <= 0 || s.length_ <= 0) return npos;
  if (s.length_ == 1) return find_first_of(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  const size_type ulen = static_cast<size_type>(length_);
  for (size_type i = pos; i < ulen; ++i) {
    if (lookup[static_cast<unsigned char>(ptr_[i])]) return i;
  }
  return npos;
}

size_type StringPiece::find_first_not_of(StringPiece s, size_type pos) const {
  if (length_ <= 0) return npos;
  if (s.length_ == 1) return find_first_not_of(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  const size_type ulen = static_cast<size_type>(length_);
  for (size_type i = pos; i < ulen; ++i) {
    if (!lookup[static_cast<unsigned char>(ptr_[i])]) return i;
  }
  return npos;
}

size_type StringPiece::find_first_not_of(char c, size_type pos) const {
  if (length_ <= 0) return npos;
  const size_type ulen = static_cast<size_type>(length_);
  for (; pos < ulen; ++pos) {
    if (ptr_[pos] != c) return pos;
  }
  return npos;
}

size_type StringPiece::find_last_of(StringPiece s, size_type pos) const {
  if (length_ <= 0 || s.length_ <= 0) return npos;
  if (s.length_ == 1) return find_last_of(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  const size_type ulen = static_cast<size_type>(length_);
  for (size_type i = std::min(pos, ulen - 1);; --i) {
    if (lookup[static_cast<unsigned char>(ptr_[i])]) return i;
    if (i == 0) return npos;
  }
}

size_type StringPiece::find_last_not_of(StringPiece s, size_type pos) const {
  if (length_ <= 0) return npos;
  const size_type ulen = static_cast<size_type>(length_);
  size_type i = std::min(pos, ulen - 1);
  if (s.length_ == 0) return i;
  if (s.length_ == 1) return find_last_not_of(s.ptr_[0], pos);
  bool lookup[256];
  BuildLookupTable(s, lookup);
  for (;; --i) {
    if (!lookup[static_cast<unsigned char>(ptr_[i])]) return i;
    if (i == 0) return npos;
  }
}

size_type StringPiece::find_last_not_of(char c, size_type pos) const {
  if (length_ <= 0) return npos;
  const size_type ulen = static_cast<size_type>(length_);
  for (size_type i = std::min(pos, ulen - 1);; --i) {
    if (ptr_[i] != c) return i;
    if (i == 0) return npos;
  }
}

std::ostream& operator<<(std::ostream& o, StringPiece piece) {
  std::ostream::sentry sentry(o);
  if (sentry) {
    const size_t size = static_cast<size_t>(piece.size());
    const std::streamsize width = o.width();
    size_t pad = 0;
    if (width > 0 && static_cast<size_t>(width) > size) {
      pad = static_cast<size_t>(width) - size;
    }
    const bool left_adjusted =
        (o.flags() & std::ios_base::adjustfield) == std::ios_base::left;
    if (!left_adjusted) WritePadding(o, pad);
    o.write(piece.data(), static_cast<std::streamsize>(size));
    if (left_adjusted) WritePadding(o, pad);
    o.width(0);
  }
  return o;
}
