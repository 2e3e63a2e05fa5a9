// Cord: the system's rope, a byte string that is either held inside the
// 16-byte object (up to 15 bytes) or a tree of reference-counted nodes that
// several Cords share. Copying a Cord, appending a large Cord to another,
// taking a sub-range or adopting a caller's buffer costs a few node
// operations instead of a byte copy.
//
//   Cord body;
//   body.Append(header);                        // bytes are copied
//   body.Append(payload);                       // a large Cord is shared
//   body.AppendExternalMemory(buf, arg, Free);  // adopted, not copied
//   for (CordReader r(body); !r.done();) { ... r.ReadFragment(&piece) ... }
//
// Reading fragment by fragment and the byte source and sink adapters are in
// strings/cord_reader.h; free helpers (case, escaping, searching, resizing)
// in strings/cord_util.h.
//
// A Cord object is used by one thread at a time. Cords that share nodes may
// be used, copied and destroyed on different threads at once: reference
// counts are atomic and shared nodes are never written. An external
// releaser runs on the thread that drops the last reference to its node.
#ifndef STRINGS_CORD_H_
#define STRINGS_CORD_H_

#include <stddef.h>
#include <string.h>

#include <iosfwd>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/cord_rep.h"
#include "strings/stringpiece.h"

class CordReader;
class FlattenedCord;
class MemBlock;

class Cord {
 public:
  // The 16 bytes of a Cord: up to N bytes inline, their count in the last
  // byte (the tag), or, with tag N + 1, the root of a tree.
  class InlineRep {
   public:
    static constexpr size_t N = 15;

    InlineRep() { Zero(); }

    size_t tag() const { return static_cast<uint8>(data_[N]); }
    bool is_tree() const { return tag() > N; }
    CordRep* tree() const {
      if (!is_tree()) return nullptr;
      CordRep* root;
      memcpy(&root, data_, sizeof root);
      return root;
    }
    // The inline bytes, or null in tree form.
    const char* data() const { return is_tree() ? nullptr : data_; }
    size_t size() const { return is_tree() ? tree()->length : tag(); }

    // Null makes the value empty; anything else becomes the root.
    void set_tree(CordRep* root);
    // n <= N bytes inline.
    void set_data(const char* data, size_t n);
    // The root; inline bytes first move into a flat with room for extra
    // more bytes.
    CordRep* force_tree(size_t extra);
    // Empties the value and returns the old root (null when inline) for
    // the caller to drop.
    CordRep* clear() {
      CordRep* old = tree();
      Zero();
      return old;
    }

    // Appends node (one reference, may be null) to the tree, or prepends it.
    void AppendTree(CordRep* node);
    void PrependTree(CordRep* node);

    void AppendArray(const char* data, size_t n) {
      const size_t t = tag();
      if (t + n <= N) {  // inline and still fits
        if (n != 0) {
          memcpy(data_ + t, data, n);
          data_[N] = static_cast<char>(t + n);
        }
        return;
      }
      AppendArraySlow(data, n);
    }

    // A contiguous view of the first bytes, when one is at hand.
    bool FindFlatStartPiece(StringPiece* out) const;

    // Inline form only: drops the last n bytes, or the first n.
    void reduce_size(size_t n);
    void remove_prefix(size_t n);

    // The raw 16 bytes, for copies and swaps.
    void CopyBytesFrom(const InlineRep& src) { memcpy(data_, src.data_, sizeof data_); }
    void Swap(InlineRep* other) {
      char tmp[sizeof data_];
      memcpy(tmp, data_, sizeof tmp);
      memcpy(data_, other->data_, sizeof tmp);
      memcpy(other->data_, tmp, sizeof tmp);
    }

   private:
    void Zero() { memset(data_, 0, sizeof data_); }
    void AppendArraySlow(const char* data, size_t n);

    char data_[N + 1];
  };

  Cord() {}
  // Up to 15 bytes inline; longer ones in flats.
  explicit Cord(StringPiece src);
  Cord(const Cord& src) {
    contents_.CopyBytesFrom(src.contents_);
    cord_internal::Ref(contents_.tree());
  }
  Cord(Cord&& src) noexcept {
    contents_.CopyBytesFrom(src.contents_);
    src.contents_.clear();
  }
  // Takes ownership of block and adopts its bytes without copying.
  explicit Cord(MemBlock* block);
  ~Cord() { cord_internal::Unref(contents_.tree()); }

  Cord& operator=(const Cord& src) {
    InlinedCopyFrom(src);
    return *this;
  }
  // src receives the old value.
  Cord& operator=(Cord&& src) noexcept {
    Swap(&src);
    return *this;
  }
  void CopyFrom(const Cord& src) { InlinedCopyFrom(src); }
  // src may point into this Cord's own bytes.
  void CopyFrom(StringPiece src);
  void CopyFrom(const char* data, size_t n) { CopyFrom(StringPiece(data, n)); }
  // As CopyFrom, but reuses a sole-owned root flat that is large enough.
  void InitFrom(StringPiece src);

  void Swap(Cord* other) { contents_.Swap(&other->contents_); }

  void Clear() { cord_internal::Unref(contents_.clear()); }
  void clear() { Clear(); }

  size_t size() const { return contents_.size(); }
  bool empty() const { return size() == 0; }

  // Adding bytes.
  void Append(StringPiece src) { contents_.AppendArray(src.data(), src.size()); }
  // Shares src's tree when src holds 512 bytes or more; copies otherwise.
  void Append(const Cord& src);
  // Shares src's tree; short inline bytes become a tree too.
  void Prepend(const Cord& src);
  void Prepend(StringPiece src);
  // Appends data without copying; releaser(data, arg) runs once when the
  // bytes are no longer referenced, at once when data is empty.
  void AppendExternalMemory(StringPiece data, void* arg,
                            void (*releaser)(StringPiece, void*));
  // Takes ownership of block and appends its bytes without copying.
  void AppendMemBlock(MemBlock* block);
  void AppendVarint32(uint32 v);
  void AppendVarint64(uint64 v);
  // Makes the Cord longer by up to max_length bytes and returns them in
  // *region and *size. The Cord is longer already when this returns: the
  // caller must fill all *size bytes.
  void GetAppendRegion(char** region, size_t* size, size_t max_length);
  // Appends printf-style formatted text.
  void AppendF(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);

  // Removing bytes and sub-ranges; the surviving nodes are shared.
  // n must not exceed size().
  void RemovePrefix(size_t n);
  void RemoveSuffix(size_t n);
  // Bytes [pos, pos + new_size), both clamped to the Cord.
  Cord Subcord(size_t pos, size_t new_size) const;

  // Comparison: -1, 0 or +1 by unsigned bytes, a proper prefix first.
  // The first size_to_compare bytes of each side.
  int ComparePrefix(StringPiece rhs, size_t size_to_compare) const;
  int ComparePrefix(const Cord& rhs, size_t size_to_compare) const;
  int CompareTo(const Cord& rhs) const {
    return ComparePrefix(rhs, size() | rhs.size());
  }
  int CompareTo(StringPiece rhs) const {
    return ComparePrefix(rhs, size() | static_cast<size_t>(rhs.size()));
  }
  bool StartsWith(const Cord& x) const;
  bool StartsWith(StringPiece x) const;
  bool EndsWith(const Cord& x) const;
  bool EndsWith(StringPiece x) const;

  // Byte i; i must be below size().
  char Get(size_t i) const;
  // Sets *out to the bytes when they are contiguous in memory.
  bool GetFlat(StringPiece* out) const;
  static bool GetFlatAux(CordRep* root, StringPiece* out);

  void AppendTo(std::string* dst) const;
  void CopyTo(std::string* dst) const {
    dst->clear();
    AppendTo(dst);
  }
  std::string ToString() const {
    std::string s;
    AppendTo(&s);
    return s;
  }
  // dst must have room for size() bytes.
  void CopyToArray(char* dst) const;

  // Hashes equal to those of the same bytes held flat.
  uint64 Fingerprint() const;
  uint32 HashTo32() const;

  // Bytes held by the object and its tree; a node reached along two paths
  // counts twice.
  size_t MemoryUsage() const;
  // One line per node (or one for an inline value); with include_contents
  // also the bytes, escaped, and the node addresses.
  void DumpTreeStructure(bool include_contents, std::ostream* os) const;
  // The root's reference count, or 1 for an inline value.
  int Internal_GetReferenceCount() const;

 private:
  friend class CordReader;
  // Tests build trees of chosen shapes through this peer.
  friend class CordTestPeer;

  void InlinedCopyFrom(const Cord& src);

  InlineRep contents_;
};

static_assert(sizeof(Cord) == 16, "a Cord is 16 bytes");

inline void swap(Cord& a, Cord& b) { a.Swap(&b); }

bool operator==(const Cord& lhs, const Cord& rhs);
inline bool operator<(const Cord& lhs, const Cord& rhs) {
  return lhs.CompareTo(rhs) < 0;
}

// Writes every fragment with the stream's write().
std::ostream& operator<<(std::ostream& os, const Cord& cord);

#endif  // STRINGS_CORD_H_
