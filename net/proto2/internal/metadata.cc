#include "net/proto2/internal/metadata.h"

#include <string.h>

#include <new>
#include <typeinfo>

#include "net/proto2/public/arena.h"

namespace proto2 {
namespace internal {

InternalMetadataWithArena::~InternalMetadataWithArena() {
  if (have_unknown_fields() && arena() == nullptr) delete PtrValue<Container>();
  ptr_ = nullptr;
}

UnknownFieldSet* InternalMetadataWithArena::mutable_unknown_fields_slow() {
  Arena* my_arena = arena();
  void* memory;
  if (my_arena == nullptr) {
    memory = ::operator new(sizeof(Container));
  } else {
    memory = my_arena->AllocateAligned(&typeid(Container), sizeof(Container));
  }
  memset(memory, 0, sizeof(Container));
  Container* container = new (memory) Container();
  if (my_arena != nullptr) {
    my_arena->AddListNode(container, &arena_destruct_object<Container>);
  }
  ptr_ = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(container) | kTagMask);
  container->arena = my_arena;
  return &container->unknown_fields;
}

}  // namespace internal
}  // namespace proto2
