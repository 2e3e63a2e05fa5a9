// The memory of a URL's components. Each URL owns one webutil_url::Arena,
// created with its first block in the same heap allocation, and describes
// each component by a webutil_url::Buffer (pointer, text length, bytes
// reserved) into that arena. Components are rewritten in place when the new
// text fits and moved to fresh arena memory otherwise; nothing is freed one
// by one, so a parse normally costs one heap allocation:
//
//   webutil_url::Arena* arena = webutil_url::Arena::New(4 * len + 264);
//   webutil_url::Buffer path;
//   path.init();
//   arena->CopyString("/index.html", &path);
//   delete arena;                       // every component at once
//
// FastEncoder writes bytes into caller memory during assembly.
//
// The flag url_buffer_garbage makes every reallocation move and fills the
// old memory with asterisks, to expose callers that keep accessor pointers
// across changes. Arenas and buffers belong to one thread at a time.
#ifndef WEBUTIL_URL_BUFFER_H_
#define WEBUTIL_URL_BUFFER_H_

#include <stddef.h>

#include "base/arena.h"
#include "base/commandlineflags_declare.h"
#include "strings/stringpiece.h"
#include "util/coding/coder.h"

DECLARE_bool(url_buffer_garbage);

namespace webutil_url {

// A component's text inside the arena: NUL-terminated at len, with alloc
// bytes reserved (terminator included). A null ptr has len and alloc 0.
class Buffer {
 public:
  // Leaves the fields unset; call init() or set them before use.
  Buffer() {}
  // Wraps caller memory of capacity bytes, holding no text yet.
  Buffer(char* p, size_t capacity) : ptr_(p), len_(0), alloc_(capacity) {}

  void init() {
    ptr_ = nullptr;
    len_ = 0;
    alloc_ = 0;
  }

  char* ptr() const { return ptr_; }
  size_t len() const { return len_; }
  size_t alloc() const { return alloc_; }
  bool empty() const { return len_ == 0; }
  // The text; "" (never null) when nothing is reserved.
  const char* str() const { return ptr_ != nullptr ? ptr_ : ""; }
  // The text after its first byte, for components stored with their
  // delimiter; "" when empty.
  const char* str_old() const { return len_ != 0 ? ptr_ + 1 : ""; }
  operator StringPiece() const { return StringPiece(ptr_, len_); }
  char operator[](size_t i) const { return ptr_[i]; }

  // Positions within the text, -1 when absent.
  int find(char c, size_t pos = 0) const { return Index(StringPiece(*this).find(c, pos)); }
  int find(StringPiece s, size_t pos = 0) const {
    return Index(StringPiece(*this).find(s, pos));
  }
  int rfind(char c, size_t pos = StringPiece::npos) const {
    return Index(StringPiece(*this).rfind(c, pos));
  }

  // Ends the text at end, which lies within the reservation.
  void terminate(char* end) {
    *end = '\0';
    len_ = static_cast<size_t>(end - ptr_);
  }
  // Empties a buffer that has memory.
  void clear() {
    *ptr_ = '\0';
    len_ = 0;
  }
  void set_len(size_t len) { len_ = len; }
  void set_alloc(size_t alloc) { alloc_ = alloc; }
  void set_ptr_alloc(char* p, size_t alloc) {
    ptr_ = p;
    alloc_ = alloc;
  }

 private:
  static int Index(StringPiece::size_type i) {
    return i == StringPiece::npos ? -1 : static_cast<int>(i);
  }

  char* ptr_;
  size_t len_;
  size_t alloc_;
};

// The arena of one URL. Created only by New, which places the object and
// its first block in one heap allocation; delete frees every block and then
// that allocation.
class Arena : public UnsafeArena {
 public:
  // An arena whose first block holds n + 8 bytes; n must be above 0.
  static Arena* New(size_t n);
  ~Arena() override;

  using UnsafeArena::Alloc;

  // At least size bytes (size > 0) at buf's pointer, which is returned. The
  // old text is not carried over; when the memory moves, the old memory
  // stays readable until the arena goes (asterisks under
  // url_buffer_garbage).
  char* Alloc(size_t size, Buffer* buf);
  // Reduces buf's reservation to size (1 counts as 0, which releases the
  // memory); true on success. Only the arena's latest allocation shrinks.
  // Growing is a programming error and fatal.
  bool Shrink(size_t size, Buffer* buf);
  // Empties buf, releasing its memory when that is possible.
  void Clear(Buffer* buf);
  // Makes buf hold a NUL-terminated copy of s; returns buf's pointer. When
  // s starts at buf's own memory nothing changes.
  char* CopyString(StringPiece s, Buffer* buf);

  static void* operator new(size_t size, size_t extra);
  static void operator delete(void* p);

 private:
  explicit Arena(size_t first_block_size);
};

// Appends bytes to caller memory through an Encoder; the caller sizes the
// memory beforehand and terminates the text.
class FastEncoder {
 public:
  FastEncoder(char* p, size_t capacity) : encoder_(p, capacity) {}

  void putsp_without_null(StringPiece s) { Put(s.data(), s.size()); }
  void putbuf_without_null(const Buffer& b) { Put(b.ptr(), b.len()); }
  // Bytes written so far.
  size_t length() const { return encoder_.length(); }

 private:
  void Put(const char* p, size_t n) {
    if (n == 1) {
      encoder_.put8(static_cast<unsigned char>(*p));
    } else if (n > 0) {
      encoder_.putn(p, n);
    }
  }

  Encoder encoder_;
};

}  // namespace webutil_url

#endif  // WEBUTIL_URL_BUFFER_H_
