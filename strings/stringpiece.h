// StringPiece: the non-owning, read-only view of a run of bytes that nearly
// every interface of the system takes as its text parameter. A view is a
// pointer and a signed 64-bit length, is passed by value, never allocates
// and never frees; it stays valid only as long as the bytes it points at.
//
//   void Handle(StringPiece path);
//   Handle("/etc/hosts");            // from a C string
//   Handle(some_string);             // from a standard string
//   StringPiece rest(line, 4);       // sub-view from position 4
//
// The view is byte-oriented and knows nothing of encodings; bytes compare
// as unsigned values. Broken preconditions end the process (assertions for
// the inline members, CHECKs for the sub-view constructors and copy).
//
// A plain value: any number of threads may read one view; one that a thread
// changes must not be read by another at the same time.
#ifndef STRINGS_STRINGPIECE_H_
#define STRINGS_STRINGPIECE_H_

#include <assert.h>
#include <stddef.h>
#include <string.h>

#include <iosfwd>
#include <iterator>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/fastmem.h"

class StringPiece {
 public:
  // Lengths, indices, prefix/suffix counts and search results.
  typedef int64 stringpiece_ssize_type;
  // Search start positions and the arguments of copy and substr.
  typedef uint64 size_type;
  typedef char value_type;
  typedef const char* pointer;
  typedef const char& reference;
  typedef const char& const_reference;
  typedef const char* const_iterator;
  typedef const char* iterator;
  typedef std::reverse_iterator<const char*> const_reverse_iterator;
  typedef std::reverse_iterator<const char*> reverse_iterator;

  // Returned by every search that finds nothing (-1 as the signed type).
  static constexpr size_type npos = ~size_type{0};

  StringPiece() : ptr_(nullptr), length_(0) {}

  // A null str gives the empty view.
  StringPiece(const char* str)  // NOLINT: implicit by design
      : ptr_(str),
        length_(str == nullptr ? 0 : CheckedSsizeTFromSizeT(strlen(str))) {}

  // Any standard string, including one whose storage comes from an arena
  // allocator. The view follows the string's buffer until it changes.
  template <typename Allocator>
  StringPiece(  // NOLINT: implicit by design
      const std::basic_string<char, std::char_traits<char>, Allocator>& str)
      : ptr_(str.data()), length_(CheckedSsizeTFromSizeT(str.size())) {}

  StringPiece(const char* data, stringpiece_ssize_type len)
      : ptr_(data), length_(len) {
    assert(len >= 0);
  }

  // The view of x from pos to its end; 0 <= pos <= x.size() is CHECKed.
  StringPiece(StringPiece x, stringpiece_ssize_type pos);
  // The view of at most len bytes of x from pos; 0 <= pos <= x.size() and
  // len >= 0 are CHECKed.
  StringPiece(StringPiece x, stringpiece_ssize_type pos,
              stringpiece_ssize_type len);

  // size as the signed length type; a size above the largest signed 64-bit
  // value ends the process through LogFatalSizeTooBig.
  static stringpiece_ssize_type CheckedSsizeTFromSizeT(size_t size) {
    if (PREDICT_FALSE(size > static_cast<size_t>(kint64max))) {
      LogFatalSizeTooBig(size, "size_t to int conversion");
    }
    return static_cast<stringpiece_ssize_type>(size);
  }
  // Logs "size too big: <size> details: <details>" at FATAL severity.
  [[noreturn]] static void LogFatalSizeTooBig(size_t size,
                                              const char* details);

  const char* data() const { return ptr_; }
  stringpiece_ssize_type size() const { return length_; }
  stringpiece_ssize_type length() const { return length_; }
  bool empty() const { return length_ == 0; }

  void clear() {
    ptr_ = nullptr;
    length_ = 0;
  }
  void set(const char* data, stringpiece_ssize_type len) {
    assert(len >= 0);
    ptr_ = data;
    length_ = len;
  }

  char operator[](stringpiece_ssize_type i) const {
    assert(0 <= i);
    assert(i < length_);
    return ptr_[i];
  }

  // n must lie between 0 and size(); more than size() fails an assertion.
  void remove_prefix(stringpiece_ssize_type n) {
    assert(length_ >= n);
    ptr_ += n;
    length_ -= n;
  }
  void remove_suffix(stringpiece_ssize_type n) {
    assert(length_ >= n);
    length_ -= n;
  }

  // Drops x from the front (back) and returns true when the view starts
  // (ends) with it; otherwise returns false and changes nothing.
  bool Consume(StringPiece x) {
    if (!starts_with(x)) return false;
    ptr_ += x.length_;
    length_ -= x.length_;
    return true;
  }
  bool ConsumeFromEnd(StringPiece x) {
    if (!ends_with(x)) return false;
    length_ -= x.length_;
    return true;
  }

  // -1, 0 or 1: the unsigned bytes of the common prefix decide, then the
  // shorter view is the smaller.
  int compare(StringPiece x) const {
    const stringpiece_ssize_type min_size =
        length_ < x.length_ ? length_ : x.length_;
    if (min_size > 0) {
      const int r = memcmp(ptr_, x.ptr_, static_cast<size_t>(min_size));
      if (r < 0) return -1;
      if (r > 0) return 1;
    }
    if (length_ < x.length_) return -1;
    if (length_ > x.length_) return 1;
    return 0;
  }

  std::string as_string() const { return ToString(); }
  std::string ToString() const {
    if (ptr_ == nullptr) return std::string();
    return std::string(ptr_, static_cast<size_t>(length_));
  }
  // Replaces (appends to) the contents of target with the viewed bytes.
  void CopyToString(std::string* target) const;
  void AppendToString(std::string* target) const;

  // Copies min(size() - pos, n) bytes from pos into buf (no NUL added) and
  // returns the count; pos <= size() is CHECKed.
  size_type copy(char* buf, size_type n, size_type pos = 0) const;

  bool starts_with(StringPiece x) const {
    return length_ >= x.length_ &&
           (x.length_ == 0 ||
            memcmp(ptr_, x.ptr_, static_cast<size_t>(x.length_)) == 0);
  }
  bool ends_with(StringPiece x) const {
    return length_ >= x.length_ &&
           (x.length_ == 0 ||
            memcmp(ptr_ + (length_ - x.length_), x.ptr_,
                   static_cast<size_t>(x.length_)) == 0);
  }
  bool contains(StringPiece s) const { return find(s, 0) != npos; }

  iterator begin() const { return ptr_; }
  iterator end() const { return ptr_ + length_; }
  const_reverse_iterator rbegin() const {
    return const_reverse_iterator(ptr_ + length_);
  }
  const_reverse_iterator rend() const { return const_reverse_iterator(ptr_); }

  // Searches. Forward searches start at pos (0 when the caller has none),
  // backward ones at pos (npos when the caller has none); each returns an
  // index into the view or npos.
  size_type find(StringPiece s, size_type pos = 0) const;
  size_type find(char c, size_type pos = 0) const;
  size_type rfind(StringPiece s, size_type pos = npos) const;
  size_type rfind(char c, size_type pos = npos) const;
  size_type find_first_of(StringPiece s, size_type pos = 0) const;
  size_type find_first_of(char c, size_type pos = 0) const {
    return find(c, pos);
  }
  size_type find_first_not_of(StringPiece s, size_type pos = 0) const;
  size_type find_first_not_of(char c, size_type pos = 0) const;
  size_type find_last_of(StringPiece s, size_type pos = npos) const;
  size_type find_last_of(char c, size_type pos = npos) const {
    return rfind(c, pos);
  }
  size_type find_last_not_of(StringPiece s, size_type pos = npos) const;
  size_type find_last_not_of(char c, size_type pos = npos) const;

  // pos is clipped to size(), then n to the bytes that remain.
  StringPiece substr(size_type pos, size_type n = npos) const {
    const size_type ulen = static_cast<size_type>(length_);
    if (pos > ulen) pos = ulen;
    if (n > ulen - pos) n = ulen - pos;
    return StringPiece(ptr_ + pos, static_cast<stringpiece_ssize_type>(n));
  }

 private:
  const char* ptr_;
  stringpiece_ssize_type length_;
};

typedef StringPiece::stringpiece_ssize_type stringpiece_ssize_type;

inline bool operator==(StringPiece x, StringPiece y) {
  const stringpiece_ssize_type len = x.size();
  if (len != y.size()) return false;
  return x.data() == y.data() || len == 0 ||
         strings::memeq(x.data(), y.data(), static_cast<size_t>(len));
}
inline bool operator!=(StringPiece x, StringPiece y) { return !(x == y); }

inline bool operator<(StringPiece x, StringPiece y) {
  const stringpiece_ssize_type min_size =
      x.size() < y.size() ? x.size() : y.size();
  if (min_size > 0) {
    const int r = memcmp(x.data(), y.data(), static_cast<size_t>(min_size));
    if (r != 0) return r < 0;
  }
  return x.size() < y.size();
}
inline bool operator>(StringPiece x, StringPiece y) { return y < x; }
inline bool operator<=(StringPiece x, StringPiece y) { return !(y < x); }
inline bool operator>=(StringPiece x, StringPiece y) { return !(x < y); }

// Writes the bytes, padded to the stream's field width with its fill
// character (after the bytes when the stream is left-adjusted, else
// before), and resets the width to 0.
std::ostream& operator<<(std::ostream& o, StringPiece piece);

#endif  // STRINGS_STRINGPIECE_H_
