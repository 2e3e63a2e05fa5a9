// proto2::internal::StringPieceField: the holder of a string field read as
// a view. It points either at bytes it borrows (the parse input, when the
// parse allows aliasing, or memory given to Set) or at a scratch buffer of
// its own, on its arena or on the heap. The buffer only grows: a shorter
// value reuses it.
//
//   StringPieceField f(arena);
//   f.CopyFrom("value");          // copied into the scratch buffer
//   StringPiece v = f.Get();
//
// Not thread-safe.
#ifndef NET_PROTO2_PUBLIC_STRING_PIECE_FIELD_SUPPORT_H_
#define NET_PROTO2_PUBLIC_STRING_PIECE_FIELD_SUPPORT_H_

#include <stddef.h>

#include "strings/stringpiece.h"

class Cord;

namespace proto2 {

class Arena;

namespace io {
class CodedInputStream;
}  // namespace io

namespace internal {

class StringPieceField {
 public:
  StringPieceField()
      : size_(0), scratch_size_(0), data_(nullptr), scratch_(nullptr), arena_(nullptr) {}
  explicit StringPieceField(Arena* arena)
      : size_(0), scratch_size_(0), data_(nullptr), scratch_(nullptr), arena_(arena) {}
  // Borrows value's bytes.
  explicit StringPieceField(const StringPiece& value)
      : size_(static_cast<int>(value.size())),
        scratch_size_(0),
        data_(value.data()),
        scratch_(nullptr),
        arena_(nullptr) {}
  ~StringPieceField();
  StringPieceField(const StringPieceField&) = delete;
  StringPieceField& operator=(const StringPieceField&) = delete;

  // Empties the value; the buffer stays for reuse.
  void Clear() { size_ = 0; }
  const char* data() const { return data_; }
  int size() const { return size_; }
  StringPiece Get() const { return StringPiece(data_, size_); }

  // Borrows value's bytes, which must outlive their use.
  void Set(const StringPiece& value) {
    data_ = value.data();
    size_ = static_cast<int>(value.size());
  }
  // Copies value into the scratch buffer; value may view this field.
  StringPieceField& CopyFrom(const StringPiece& value);
  StringPieceField& CopyFrom(const Cord& value);
  // Replaces the value with other's.
  void MergeFrom(const StringPieceField& other) { CopyFrom(other.Get()); }
  // Exchanges values and buffers; the arenas stay, so both fields must be
  // on the same arena or on none.
  void Swap(StringPieceField* other);

  // Reads size bytes from input: aliased when the input allows it, else
  // into the scratch buffer. On failure the value is kept (its buffer bytes
  // may be overwritten).
  bool ReadFrom(io::CodedInputStream* input, int size);

  int SpaceUsed() const { return static_cast<int>(sizeof(*this)) + scratch_size_; }
  int SpaceUsedExcludingSelf() const { return scratch_size_; }
  Arena* GetArenaNoVirtual() const { return arena_; }

  static const StringPieceField& default_instance();

 private:
  // A scratch buffer of at least n bytes; the old contents are lost.
  void GrowScratch(int n);

  int size_;
  int scratch_size_;
  const char* data_;
  char* scratch_;  // owned; from arena_ when it is set
  Arena* arena_;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_STRING_PIECE_FIELD_SUPPORT_H_
