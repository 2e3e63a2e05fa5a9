// UnicodeText: a string of Unicode characters held as UTF-8 bytes and
// iterated by code point. The bytes live in one buffer that the object
// owns (a copy, or a buffer the caller hands over) or merely points to (an
// alias of memory the caller keeps alive).
//
//   UnicodeText t;
//   t.CopyUTF8(bytes, len);              // made interchange-valid
//   for (char32 c : t) ...                // code points
//   t.push_back(0x20AC);
//
// Operations that set the contents from bytes repair them into
// interchange-valid UTF-8 (util/utf8/internal/unilib.h): every invalid or
// non-interchange character, and every byte of malformed UTF-8, becomes a
// space, with a warning in the log. The Unsafe operations store the bytes
// as given; the caller promises they are valid UTF-8, since iterators read
// as many bytes as each lead byte announces. An alias is never written to:
// the first change makes an owned copy. A copy of a UnicodeText always owns
// its bytes.
//
// No locking: concurrent reading of one object is safe; writing needs the
// caller's exclusion.
#ifndef UTIL_UTF8_INTERNAL_UNICODETEXT_H_
#define UTIL_UTF8_INTERNAL_UNICODETEXT_H_

#include <stddef.h>

#include <iterator>
#include <string>

#include "base/integral_types.h"

class UnicodeText {
 public:
  // A position in the text: the first byte of a character, or the end.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char32;
    using difference_type = ptrdiff_t;
    using pointer = void;
    using reference = char32;

    const_iterator() : it_(nullptr) {}

    // The code point here, decoded without validation.
    char32 operator*() const;

    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    // Back to the previous character; not from begin().
    const_iterator& operator--();
    const_iterator operator--(int) {
      const_iterator old = *this;
      --*this;
      return old;
    }

    // The bytes of the character here: copied to buf (UTFmax bytes of
    // room), their number, as a string, and where they start.
    int get_utf8(char* buf) const;
    int utf8_length() const;
    std::string get_utf8_string() const;
    const char* utf8_data() const { return it_; }

    // "{iter %p}".
    std::string DebugString() const;

    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.it_ == b.it_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.it_ != b.it_;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b) {
      return a.it_ < b.it_;
    }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) {
      return a.it_ <= b.it_;
    }

   private:
    friend class UnicodeText;
    friend class UTF8StateTableProperty;  // builds the ends of table spans
    explicit const_iterator(const char* it) : it_(it) {}

    const char* it_;
  };

  UnicodeText() = default;
  UnicodeText(const UnicodeText& src);
  // A copy of the bytes in [first, last); first <= last.
  UnicodeText(const const_iterator& first, const const_iterator& last);
  UnicodeText& operator=(const UnicodeText& src);
  ~UnicodeText() = default;

  UnicodeText& Copy(const UnicodeText& src);

  // Setting the contents from UTF-8 bytes. A taken buffer must come from
  // new char[byte_capacity]; the object frees it with delete[]. A pointed-to
  // buffer must outlive the alias.
  UnicodeText& CopyUTF8(const char* buffer, int byte_length);
  UnicodeText& UnsafeCopyUTF8(const char* buffer, int byte_length);
  UnicodeText& TakeOwnershipOfUTF8(char* buffer, int byte_length, int byte_capacity);
  UnicodeText& UnsafeTakeOwnershipOfUTF8(char* buffer, int byte_length, int byte_capacity);
  // Valid bytes are aliased; invalid ones are copied and repaired.
  UnicodeText& PointToUTF8(const char* buffer, int byte_length);
  UnicodeText& UnsafePointToUTF8(const char* buffer, int byte_length);
  UnicodeText& PointTo(const UnicodeText& src);
  UnicodeText& PointTo(const const_iterator& first, const const_iterator& last);

  UnicodeText& append(const UnicodeText& u);
  UnicodeText& append(const const_iterator& first, const const_iterator& last);
  UnicodeText& UnsafeAppendUTF8(const char* utf8, int len);
  // Appends c, or a space (with a warning) for a value that is not a code
  // point or whose character is not interchange-valid.
  UnicodeText& push_back(char32 c);

  // The number of code points.
  int size() const;
  const char* utf8_data() const { return repr_.data_; }
  int utf8_length() const { return repr_.size_; }

  const_iterator begin() const { return const_iterator(repr_.data_); }
  const_iterator end() const { return const_iterator(repr_.data_ + repr_.size_); }

  // The first occurrence of look's bytes at or after start_pos, or end();
  // start_pos must lie within the text. UnsafeFind skips that check.
  const_iterator find(const UnicodeText& look, const_iterator start_pos) const;
  const_iterator find(const UnicodeText& look) const;
  const_iterator UnsafeFind(const UnicodeText& look, const_iterator start_pos) const;

  // True when the text holds U+FFFD.
  bool HasReplacementChar() const;

  // An iterator at p, which must lie within the text, not on a trail byte.
  const_iterator MakeIterator(const char* p) const;

  // The bytes in [first, last); first <= last.
  static std::string UTF8Substring(const const_iterator& first, const const_iterator& last);

  // Back to the empty state.
  void clear();

  // "{UnicodeText %p chars=%d repr={Repr %p data=%p size=%d capacity=%d
  // Owned|Alias}}".
  std::string DebugString() const;

 private:
  // The byte buffer: owned (allocated with new[] here and freed here) or an
  // alias (capacity equal to size, never written).
  class Repr {
   public:
    Repr() = default;
    ~Repr();
    Repr(const Repr&) = delete;
    Repr& operator=(const Repr&) = delete;

    void clear();
    // Makes room for n bytes in an owned buffer.
    void reserve(int n);
    // n bytes in an owned buffer, zero-filled beyond the old size.
    void resize(int n);
    void Copy(const char* data, int size);
    void append(const char* bytes, int n);
    void TakeOwnershipOf(char* data, int size, int capacity);
    void PointTo(const char* data, int size);
    std::string DebugString() const;

    char* data_ = nullptr;
    int size_ = 0;
    int capacity_ = 0;
    bool owned_ = true;

   private:
    // True when [p, p + n) lies inside the bytes in use of an owned buffer.
    bool InOwnBuffer(const char* p, int n) const;
  };

  // Repairs the bytes held into interchange-valid UTF-8, with a warning.
  void Repair();

  Repr repr_;
};

bool operator==(const UnicodeText& lhs, const UnicodeText& rhs);
inline bool operator!=(const UnicodeText& lhs, const UnicodeText& rhs) { return !(lhs == rhs); }

// The number of code points (bytes that are not trail bytes) in
// [start, end), in [first, last), and in utf8[0, len).
int CodepointDistance(const char* start, const char* end);
int distance(const UnicodeText::const_iterator& first, const UnicodeText::const_iterator& last);
int CodepointCount(const char* utf8, int len);

// Every code point as uppercase hexadecimal and a space: "41 E9 ".
std::string CodepointString(const UnicodeText& t);

// Repairs start[0, len) in place into interchange-valid UTF-8: each
// non-interchange character and each byte of malformed UTF-8 becomes one
// space. Returns the new length.
int ConvertToInterchangeValid(char* start, int len);

#endif  // UTIL_UTF8_INTERNAL_UNICODETEXT_H_
