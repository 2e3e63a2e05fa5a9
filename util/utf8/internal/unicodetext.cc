#include "util/utf8/internal/unicodetext.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/utf/utf.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/runes/runestring.h"

namespace {

// The length of the character a lead byte starts.
inline int LengthFromLead(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

// --- Repr ------------------------------------------------------------------

UnicodeText::Repr::~Repr() {
  if (owned_) delete[] data_;
}

void UnicodeText::Repr::clear() {
  if (owned_) delete[] data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  owned_ = true;
}

bool UnicodeText::Repr::InOwnBuffer(const char* p, int n) const {
  if (!owned_ || data_ == nullptr || n <= 0) return false;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t lo = reinterpret_cast<uintptr_t>(data_);
  return a >= lo && a + static_cast<uintptr_t>(n) <= lo + static_cast<uintptr_t>(size_);
}

void UnicodeText::Repr::reserve(int n) {
  if (owned_ && capacity_ >= n) return;
  const int new_capacity = std::max(n, capacity_ * 3 / 2 + 20);
  char* fresh = new char[static_cast<size_t>(new_capacity)];
  if (size_ > 0) memcpy(fresh, data_, static_cast<size_t>(size_));
  if (owned_) delete[] data_;
  data_ = fresh;
  capacity_ = new_capacity;
  owned_ = true;
}

void UnicodeText::Repr::resize(int n) {
  CHECK_GE(n, 0);
  if (n == 0) {
    clear();
    return;
  }
  if (!owned_ || capacity_ < n) reserve(n);
  if (n > size_) memset(data_ + size_, 0, static_cast<size_t>(n - size_));
  size_ = n;
  owned_ = true;
}

void UnicodeText::Repr::Copy(const char* data, int size) {
  // Bytes from this object's own owned buffer fit without reallocating.
  const bool own = InOwnBuffer(data, size);
  resize(size);
  if (size > 0) {
    if (own) {
      memmove(data_, data, static_cast<size_t>(size));
    } else {
      memcpy(data_, data, static_cast<size_t>(size));
    }
  }
}

void UnicodeText::Repr::append(const char* bytes, int n) {
  CHECK_GE(n, 0);
  if (n == 0) return;
  // Appending part of this very buffer: find it again after reserving.
  const ptrdiff_t own_offset = InOwnBuffer(bytes, n) ? bytes - data_ : -1;
  reserve(size_ + n);
  if (own_offset >= 0) bytes = data_ + own_offset;
  memcpy(data_ + size_, bytes, static_cast<size_t>(n));
  size_ += n;
}

void UnicodeText::Repr::TakeOwnershipOf(char* data, int size, int capacity) {
  CHECK(size >= 0 && size <= capacity);
  if (data == data_) return;
  if (owned_) delete[] data_;
  data_ = data;
  size_ = size;
  capacity_ = capacity;
  owned_ = true;
}

void UnicodeText::Repr::PointTo(const char* data, int size) {
  CHECK_GE(size, 0);
  if (InOwnBuffer(data, size) || (owned_ && data != nullptr && data == data_ && size == 0)) {
    // Pointing into the buffer this object owns would free what it points
    // to: keep those bytes, owned, instead.
    if (data != data_) memmove(data_, data, static_cast<size_t>(size));
    size_ = size;
    return;
  }
  if (owned_) delete[] data_;
  data_ = const_cast<char*>(data);
  size_ = size;
  capacity_ = size;
  owned_ = false;
}

std::string UnicodeText::Repr::DebugString() const {
  return StringPrintf("{Repr %p data=%p size=%d capacity=%d %s}", static_cast<const void*>(this),
                      static_cast<const void*>(data_), size_, capacity_,
                      owned_ ? "Owned" : "Alias");
}

// --- UnicodeText -----------------------------------------------------------

UnicodeText::UnicodeText(const UnicodeText& src) { Copy(src); }

UnicodeText::UnicodeText(const const_iterator& first, const const_iterator& last) {
  CHECK(first <= last) << " Incompatible iterators";
  repr_.Copy(first.it_, static_cast<int>(last.it_ - first.it_));
}

UnicodeText& UnicodeText::operator=(const UnicodeText& src) {
  if (this != &src) Copy(src);
  return *this;
}

UnicodeText& UnicodeText::Copy(const UnicodeText& src) {
  if (this != &src) repr_.Copy(src.repr_.data_, src.repr_.size_);
  return *this;
}

void UnicodeText::Repair() {
  if (UniLib::IsInterchangeValid(repr_.data_, repr_.size_)) return;
  LOG(WARNING) << "UTF-8 buffer is not interchange-valid.";
  repr_.size_ = ConvertToInterchangeValid(repr_.data_, repr_.size_);
}

UnicodeText& UnicodeText::CopyUTF8(const char* buffer, int byte_length) {
  repr_.Copy(buffer, byte_length);
  Repair();
  return *this;
}

UnicodeText& UnicodeText::UnsafeCopyUTF8(const char* buffer, int byte_length) {
  repr_.Copy(buffer, byte_length);
  return *this;
}

UnicodeText& UnicodeText::TakeOwnershipOfUTF8(char* buffer, int byte_length,
                                              int byte_capacity) {
  repr_.TakeOwnershipOf(buffer, byte_length, byte_capacity);
  Repair();
  return *this;
}

UnicodeText& UnicodeText::UnsafeTakeOwnershipOfUTF8(char* buffer, int byte_length,
                                                    int byte_capacity) {
  repr_.TakeOwnershipOf(buffer, byte_length, byte_capacity);
  return *this;
}

UnicodeText& UnicodeText::PointToUTF8(const char* buffer, int byte_length) {
  if (UniLib::IsInterchangeValid(buffer, byte_length)) {
    repr_.PointTo(buffer, byte_length);
  } else {
    repr_.Copy(buffer, byte_length);
    Repair();
  }
  return *this;
}

UnicodeText& UnicodeText::UnsafePointToUTF8(const char* buffer, int byte_length) {
  repr_.PointTo(buffer, byte_length);
  return *this;
}

UnicodeText& UnicodeText::PointTo(const UnicodeText& src) {
  if (this != &src) repr_.PointTo(src.repr_.data_, src.repr_.size_);
  return *this;
}

UnicodeText& UnicodeText::PointTo(const const_iterator& first, const const_iterator& last) {
  CHECK(first <= last) << " Incompatible iterators";
  repr_.PointTo(first.it_, static_cast<int>(last.it_ - first.it_));
  return *this;
}

UnicodeText& UnicodeText::append(const UnicodeText& u) {
  repr_.append(u.repr_.data_, u.repr_.size_);
  return *this;
}

UnicodeText& UnicodeText::append(const const_iterator& first, const const_iterator& last) {
  CHECK(first <= last) << " Incompatible iterators";
  repr_.append(first.it_, static_cast<int>(last.it_ - first.it_));
  return *this;
}

UnicodeText& UnicodeText::UnsafeAppendUTF8(const char* utf8, int len) {
  repr_.append(utf8, len);
  return *this;
}

UnicodeText& UnicodeText::push_back(char32 c) {
  if (!UniLib::IsValidCodepoint(c)) {
    LOG(WARNING) << "Illegal Unicode value: 0x" << StringPrintf("%x", static_cast<uint32_t>(c));
    repr_.append(" ", 1);
    return *this;
  }
  char buf[UTFmax];
  const Rune r = c;
  const int n = runetochar(buf, &r);
  if (!UniLib::IsInterchangeValid(buf, n)) {
    LOG(WARNING) << "Unicode value 0x" << StringPrintf("%x", static_cast<uint32_t>(c))
                 << " is not valid for interchange";
    repr_.append(" ", 1);
    return *this;
  }
  repr_.append(buf, n);
  return *this;
}

int UnicodeText::size() const { return CodepointCount(repr_.data_, repr_.size_); }

UnicodeText::const_iterator UnicodeText::find(const UnicodeText& look,
                                              const_iterator start_pos) const {
  CHECK(start_pos.utf8_data() >= utf8_data());
  CHECK(start_pos.utf8_data() <= utf8_data() + utf8_length());
  return UnsafeFind(look, start_pos);
}

UnicodeText::const_iterator UnicodeText::find(const UnicodeText& look) const {
  return UnsafeFind(look, begin());
}

UnicodeText::const_iterator UnicodeText::UnsafeFind(const UnicodeText& look,
                                                    const_iterator start_pos) const {
  if (repr_.data_ == nullptr) return end();
  const std::string_view text(start_pos.it_,
                              static_cast<size_t>(repr_.data_ + repr_.size_ - start_pos.it_));
  const size_t at =
      text.find(std::string_view(look.repr_.data_, static_cast<size_t>(look.repr_.size_)));
  if (at == std::string_view::npos) return end();
  return const_iterator(start_pos.it_ + at);
}

bool UnicodeText::HasReplacementChar() const {
  if (repr_.data_ == nullptr) return false;
  return std::string_view(repr_.data_, static_cast<size_t>(repr_.size_)).find("\xEF\xBF\xBD") !=
         std::string_view::npos;
}

UnicodeText::const_iterator UnicodeText::MakeIterator(const char* p) const {
  CHECK(p != nullptr);
  const char* start = utf8_data();
  const char* end = start + utf8_length();
  CHECK(p >= start);
  CHECK(p <= end);
  CHECK(p == end || !UniLib::IsTrailByte(*p));
  return const_iterator(p);
}

std::string UnicodeText::UTF8Substring(const const_iterator& first,
                                       const const_iterator& last) {
  CHECK(first <= last) << " Incompatible iterators";
  if (first.it_ == last.it_) return std::string();
  return std::string(first.it_, static_cast<size_t>(last.it_ - first.it_));
}

void UnicodeText::clear() { repr_.clear(); }

std::string UnicodeText::DebugString() const {
  return StringPrintf("{UnicodeText %p chars=%d repr=%s}", static_cast<const void*>(this),
                      size(), repr_.DebugString().c_str());
}

bool operator==(const UnicodeText& lhs, const UnicodeText& rhs) {
  if (&lhs == &rhs) return true;
  if (lhs.utf8_length() != rhs.utf8_length()) return false;
  return lhs.utf8_length() == 0 ||
         memcmp(lhs.utf8_data(), rhs.utf8_data(), static_cast<size_t>(lhs.utf8_length())) == 0;
}

// --- const_iterator --------------------------------------------------------

char32 UnicodeText::const_iterator::operator*() const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(it_);
  const unsigned char c = p[0];
  switch (LengthFromLead(c)) {
    case 1:
      return c;
    case 2:
      return ((c & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
      return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
}

UnicodeText::const_iterator& UnicodeText::const_iterator::operator++() {
  it_ += UniLib::OneCharLen(it_);
  return *this;
}

UnicodeText::const_iterator& UnicodeText::const_iterator::operator--() {
  while (UniLib::IsTrailByte(*--it_)) {
  }
  return *this;
}

int UnicodeText::const_iterator::utf8_length() const {
  return LengthFromLead(static_cast<unsigned char>(*it_));
}

int UnicodeText::const_iterator::get_utf8(char* buf) const {
  const int n = utf8_length();
  memcpy(buf, it_, static_cast<size_t>(n));
  return n;
}

std::string UnicodeText::const_iterator::get_utf8_string() const {
  return std::string(it_, static_cast<size_t>(utf8_length()));
}

std::string UnicodeText::const_iterator::DebugString() const {
  return StringPrintf("{iter %p}", static_cast<const void*>(it_));
}

// --- Free functions --------------------------------------------------------

int CodepointDistance(const char* start, const char* end) {
  int n = 0;
  for (const char* p = start; p < end; ++p) n += !UniLib::IsTrailByte(*p);
  return n;
}

int distance(const UnicodeText::const_iterator& first, const UnicodeText::const_iterator& last) {
  return CodepointDistance(first.utf8_data(), last.utf8_data());
}

int CodepointCount(const char* utf8, int len) { return CodepointDistance(utf8, utf8 + len); }

std::string CodepointString(const UnicodeText& t) {
  std::string s;
  for (const char32 c : t) StringAppendF(&s, "%X ", static_cast<unsigned>(c));
  return s;
}

int ConvertToInterchangeValid(char* start, int len) {
  char* in = start;
  char* out = start;
  char* const end = start + len;
  while (in < end) {
    const int good = UniLib::SpanInterchangeValid(in, static_cast<int>(end - in));
    if (out != in) memmove(out, in, static_cast<size_t>(good));
    in += good;
    out += good;
    if (in == end) break;
    Rune r;
    int n;
    in += isvalidcharntorune(in, static_cast<int>(end - in), &r, &n) ? n : 1;
    *out++ = ' ';
  }
  return static_cast<int>(out - start);
}
