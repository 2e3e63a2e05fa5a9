// proto2::internal::InternalMetadataWithArena: the one word every
// generated message keeps for its arena and its unknown fields. Bit 0
// clear: the word is the message's arena (null on the heap) and there are
// no unknown fields. Bit 0 set: the rest points at a Container holding the
// UnknownFieldSet and the arena, made on the first unknown field (on the
// message's arena, or on the heap and freed by the word's destructor).
//
//   InternalMetadataWithArena metadata(arena);
//   metadata.mutable_unknown_fields()->AddVarint(5, 1);
//   Arena* a = metadata.arena();   // still arena
//
// Readers (arena, unknown_fields, raw_word) neither allocate nor write and
// may run on several threads at once; anything else needs the message to
// itself.
#ifndef NET_PROTO2_INTERNAL_METADATA_H_
#define NET_PROTO2_INTERNAL_METADATA_H_

#include <stdint.h>

#include "base/macros.h"
#include "net/proto2/public/unknown_field_set.h"

namespace proto2 {

class Arena;

namespace internal {

class InternalMetadataWithArena {
 public:
  InternalMetadataWithArena() : ptr_(nullptr) {}
  explicit InternalMetadataWithArena(Arena* arena) : ptr_(arena) {}
  ~InternalMetadataWithArena();
  InternalMetadataWithArena(const InternalMetadataWithArena&) = delete;
  InternalMetadataWithArena& operator=(const InternalMetadataWithArena&) = delete;

  // The set comes first, so the container's address is the set's.
  struct Container {
    UnknownFieldSet unknown_fields;
    Arena* arena;
  };

  Arena* arena() const {
    if (PREDICT_FALSE(have_unknown_fields())) return PtrValue<Container>()->arena;
    return PtrValue<Arena>();
  }
  // Whether a container exists (its set may be empty).
  bool have_unknown_fields() const { return (reinterpret_cast<uintptr_t>(ptr_) & kTagMask) != 0; }
  bool has_unknown_fields() const { return have_unknown_fields(); }
  const UnknownFieldSet& unknown_fields() const {
    if (PREDICT_FALSE(have_unknown_fields())) return PtrValue<Container>()->unknown_fields;
    return UnknownFieldSet::default_instance();
  }
  UnknownFieldSet* mutable_unknown_fields() {
    if (PREDICT_TRUE(have_unknown_fields())) return &PtrValue<Container>()->unknown_fields;
    return mutable_unknown_fields_slow();
  }
  // The word as stored: null proves the message is on no arena.
  void* raw_word() const { return ptr_; }

  // Exchanges unknown fields (making containers as needed); the arenas
  // stay.
  void Swap(InternalMetadataWithArena* other) {
    if (have_unknown_fields() || other->have_unknown_fields()) {
      mutable_unknown_fields()->Swap(other->mutable_unknown_fields());
    }
  }
  void MergeFrom(const InternalMetadataWithArena& other) {
    if (other.have_unknown_fields()) mutable_unknown_fields()->MergeFrom(other.unknown_fields());
  }
  // Empties the set; the container stays.
  void Clear() {
    if (have_unknown_fields()) mutable_unknown_fields()->Clear();
  }

  // The word less its tag; the caller has tested the tag.
  template <typename T>
  T* PtrValue() const {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(ptr_) & kPtrValueMask);
  }

 private:
  static const uintptr_t kTagMask = 1;
  static const uintptr_t kPtrValueMask = ~kTagMask;

  UnknownFieldSet* mutable_unknown_fields_slow();

  void* ptr_;
};

}  // namespace internal
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_METADATA_H_
