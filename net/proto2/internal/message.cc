#include "net/proto2/public/message.h"

#include "base/casts.h"
#include "net/proto2/public/repeated_field.h"

namespace proto2 {

void Message::CheckTypeAndMergeFrom(const MessageLite& other) {
  MergeFrom(*down_cast<const Message*>(&other));
}

namespace internal {

template <>
Message* GenericTypeHandler<Message>::NewFromPrototype(const Message* prototype, Arena* arena) {
  return static_cast<Message*>(prototype->New(arena));
}

template <>
Arena* GenericTypeHandler<Message>::GetArena(Message* value) {
  return value->GetArena();
}

template <>
void* GenericTypeHandler<Message>::GetMaybeArenaPointer(Message* value) {
  return value->GetMaybeArenaPointer();
}

}  // namespace internal
}  // namespace proto2
