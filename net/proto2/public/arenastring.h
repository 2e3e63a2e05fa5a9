// The holders of singular string fields.
//
// proto2::internal::ArenaString is a standard string object laid out in
// arena memory so that a whole string costs one allocation and no cleanup:
// a string of up to 15 characters keeps them in the object (LOCAL), a
// longer one right behind it in the same block (TRAILING). It is read, and
// on demand handed out, as an ordinary std::string; handing out a TRAILING
// string first rebuilds it as an ordinary string with a heap buffer
// (ALLOCATED) whose destructor the arena runs. This relies on the standard
// string's layout (data pointer, length, 16-byte inline area holding up to
// 15 characters or the capacity), pinned below.
//
// proto2::internal::ArenaStringPtr is the one-word field holder: the
// field's shared default (tag 0), an owned std::string (tag 0), or an
// ArenaString (bit 0 set). It stores neither the default nor the arena:
// every operation is given them. The NoArena forms serve messages that
// never live on an arena and read the word as a plain string pointer.
//
//   ArenaStringPtr name;
//   name.UnsafeSetDefault(&GetEmptyStringAlreadyInited());
//   name.Set(&GetEmptyStringAlreadyInited(), "value", arena);
//   std::string* s = name.Mutable(&GetEmptyStringAlreadyInited(), arena);
//
// Not thread-safe: writers need the message to themselves.
#ifndef NET_PROTO2_PUBLIC_ARENASTRING_H_
#define NET_PROTO2_PUBLIC_ARENASTRING_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/stringpiece.h"

namespace proto2 {

class Arena;

namespace io {
class CodedInputStream;
}  // namespace io

namespace internal {

class ArenaString {
 public:
  enum State { LOCAL, TRAILING, ALLOCATED };
  static constexpr size_t kVersaBufferLength = 15;

  // A LOCAL string of length (at most 15) characters.
  ArenaString(const char* data, size_t length);
  // A TRAILING string (more than 15 characters) in a block of
  // sizeof(ArenaString) + length + 1 bytes.
  explicit ArenaString(StringPiece value);
  // Destroys the heap buffer of an ALLOCATED string; arena cleanups call it.
  ~ArenaString();
  ArenaString(const ArenaString&) = delete;
  ArenaString& operator=(const ArenaString&) = delete;

  State state() const {
    if (data_ == local_) return LOCAL;
    if (data_ == reinterpret_cast<const char*>(this + 1)) return TRAILING;
    return ALLOCATED;
  }
  char* mutable_data() { return data_; }
  size_t size() const { return length_; }
  // The object viewed as the standard string it is laid out as.
  const std::string& str() const { return *reinterpret_cast<const std::string*>(this); }

  // A new string holding value, from arena (heap when null).
  static ArenaString* Create(Arena* arena, StringPiece value);
  // A string of size characters for the caller to fill; heap when arena is
  // null.
  static ArenaString* CreateUninitializedSize(Arena* arena, size_t size);
  static ArenaString* CreateUninitializedSizeInArena(Arena* arena, size_t size);
  // The string that now holds value: s itself while value fits its block,
  // else a new one (s's heap block being freed). s may be null.
  static ArenaString* Update(Arena* arena, ArenaString* s, StringPiece value);
  // Rebuilds this as an ordinary string that may be changed freely; on an
  // arena its destructor is registered (once: callers then hold it as a
  // plain string).
  std::string* MutableStringRefSlow(Arena* arena);
  // Reads length bytes from input into a new string stored in *s.
  static bool ReadFrom(io::CodedInputStream* input, int length, ArenaString** s, Arena* arena);

  // Frees a heap arena string (destroying it first when ALLOCATED).
  static void DeleteHeap(ArenaString* s);

 private:
  static ArenaString* CreateUninitializedSizeHelper(Arena* arena, size_t size,
                                                    bool heap_allowed);
  static void* AllocateBlock(Arena* arena, size_t bytes, bool heap_allowed);

  char* data_;
  size_t length_;
  union {
    char local_[kVersaBufferLength + 1];
    size_t capacity_;  // TRAILING: the length at creation
  };
};

// The layout ArenaString shares with std::string.
#if !_GLIBCXX_USE_CXX11_ABI
#error "ArenaString needs the standard string with its inline buffer"
#endif
static_assert(sizeof(ArenaString) == sizeof(std::string), "ArenaString is a std::string");
static_assert(alignof(ArenaString) == alignof(std::string), "ArenaString is a std::string");

// Reads a length-delimited value into a new arena string on arena; null
// when the input ends first.
ArenaString* ReadArenaString(io::CodedInputStream* input, Arena* arena);

class ArenaStringPtr {
 public:
  // Leaves the word unset: generated constructors call UnsafeSetDefault.
  ArenaStringPtr() {}

  void UnsafeSetDefault(const std::string* default_value) { SetString(default_value); }
  bool IsDefault(const std::string* default_value) const {
    return ptr_ == reinterpret_cast<uintptr_t>(default_value);
  }
  bool IsString() const { return (ptr_ & 1) == 0; }
  bool IsArenaString() const { return (ptr_ & 1) != 0; }
  void SetString(const std::string* s) { SetPtr(s, 0); }
  void SetArenaString(ArenaString* s) { SetPtr(s, 1); }
  void UnsafeSetArenaString(ArenaString* s) { SetPtr(s, 1); }
  void SetPtr(const void* p, uintptr_t tag) { ptr_ = reinterpret_cast<uintptr_t>(p) + tag; }

  std::string* AsString() const {
    CHECK(IsString());
    return reinterpret_cast<std::string*>(ptr_);
  }
  std::string* MutableString() {
    CHECK(IsString());
    return AsString();
  }
  ArenaString* AsArenaString() const {
    CHECK(IsArenaString());
    return reinterpret_cast<ArenaString*>(ptr_ & ~uintptr_t{1});
  }
  ArenaString* MutableArenaString() { return AsArenaString(); }
  std::string** UnsafeRawStringPointer() { return reinterpret_cast<std::string**>(&ptr_); }

  // The value, whichever form holds it.
  const std::string& Get() const {
    if (IsString()) return *reinterpret_cast<const std::string*>(ptr_);
    return AsArenaString()->str();
  }

  // ---- Arena forms: default is the field's default, arena the message's
  // (null for a heap message).

  void Set(const std::string* default_value, StringPiece value, Arena* arena);
  void Set(const std::string* default_value, const std::string& value, Arena* arena) {
    Set(default_value, StringPiece(value), arena);
  }
  std::string* Mutable(const std::string* default_value, Arena* arena) {
    if (IsString() && !IsDefault(default_value)) return reinterpret_cast<std::string*>(ptr_);
    return MutableSlow(default_value, arena);
  }
  // A heap string the caller owns, or null at the default.
  std::string* Release(const std::string* default_value, Arena* arena);
  std::string* UnsafeArenaRelease(const std::string* default_value, Arena* arena);
  // Takes value (heap, or null for the default).
  void SetAllocated(const std::string* default_value, std::string* value, Arena* arena);
  void UnsafeArenaSetAllocated(const std::string* default_value, std::string* value,
                               Arena* arena);
  // Frees what a heap message holds; ends at the default.
  void Destroy(const std::string* default_value, Arena* arena);
  void ClearToEmpty(const std::string* default_value, Arena* arena);
  void ClearToDefault(const std::string* default_value, Arena* arena);

  // ---- NoArena forms: the word is a plain string pointer.

  const std::string& GetNoArena(const std::string* /*default_value*/) const {
    return *reinterpret_cast<const std::string*>(ptr_);
  }
  const std::string& AsStringNoArena() const { return *reinterpret_cast<const std::string*>(ptr_); }
  std::string* MutableStringNoArena() { return reinterpret_cast<std::string*>(ptr_); }
  void SetNoArena(const std::string* default_value, StringPiece value);
  void SetNoArena(const std::string* default_value, const std::string& value) {
    SetNoArena(default_value, StringPiece(value));
  }
  std::string* MutableNoArena(const std::string* default_value);
  std::string* ReleaseNoArena(const std::string* default_value);
  void SetAllocatedNoArena(const std::string* default_value, std::string* value);
  void DestroyNoArena(const std::string* default_value);
  void ClearToEmptyNoArena(const std::string* default_value) {
    if (!IsDefault(default_value)) MutableStringNoArena()->clear();
  }
  void ClearToDefaultNoArena(const std::string* default_value) {
    if (!IsDefault(default_value)) MutableStringNoArena()->assign(*default_value);
  }
  void AssignWithDefault(const std::string* default_value, ArenaStringPtr value) {
    if (ptr_ == value.ptr_) return;
    SetNoArena(default_value, StringPiece(value.GetNoArena(default_value)));
  }

 private:
  std::string* MutableSlow(const std::string* default_value, Arena* arena);

  uintptr_t ptr_;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_ARENASTRING_H_
