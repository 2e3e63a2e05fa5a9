#include "net/proto2/public/repeated_field.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "net/proto2/public/message_lite.h"

namespace proto2 {
namespace internal {

void LogIndexOutOfBounds(int index, int size) {
  LOG(FATAL) << "Index " << index << " out of bounds " << size;
  __builtin_unreachable();
}

void** RepeatedPtrFieldBase::InternalExtend(int extend_amount) {
  const int new_size =
      static_cast<int>(static_cast<unsigned>(current_size_) + static_cast<unsigned>(extend_amount));
  if (total_size_ >= new_size) return &rep_->elements[current_size_];
  Rep* old_rep = rep_;
  Arena* arena = GetArenaNoVirtual();
  // A doubling that overflows is negative and loses to the request.
  const int capacity = std::max(kMinRepeatedFieldAllocationSize,
                                std::max(static_cast<int>(static_cast<unsigned>(total_size_) * 2u),
                                         new_size));
  CHECK_LE(static_cast<size_t>(capacity),
           (std::numeric_limits<size_t>::max() - kRepHeaderSize) / sizeof(old_rep->elements[0]))
      << "Requested size is too large to fit into size_t.";
  const size_t bytes = kRepHeaderSize + sizeof(old_rep->elements[0]) * static_cast<size_t>(capacity);
  if (arena == nullptr) {
    rep_ = static_cast<Rep*>(::operator new[](bytes));
  } else {
    rep_ = reinterpret_cast<Rep*>(Arena::CreateArenaArray<char>(arena, bytes));
  }
  total_size_ = capacity;
  if (old_rep != nullptr && old_rep->allocated_size > 0) {
    memcpy(rep_->elements, old_rep->elements,
           static_cast<size_t>(old_rep->allocated_size) * sizeof(rep_->elements[0]));
    rep_->allocated_size = old_rep->allocated_size;
  } else {
    rep_->allocated_size = 0;
  }
  if (arena == nullptr) ::operator delete[](static_cast<void*>(old_rep));
  return &rep_->elements[current_size_];
}

void RepeatedPtrFieldBase::MergeFromInternal(const RepeatedPtrFieldBase& other,
                                             InnerLoop inner_loop) {
  const int other_size = other.current_size_;
  void** const source = other.rep_->elements;
  void** const destination = InternalExtend(other_size);
  const int reusable = rep_->allocated_size - current_size_;
  (this->*inner_loop)(destination, source, other_size, reusable);
  current_size_ += other_size;
  if (rep_->allocated_size < current_size_) rep_->allocated_size = current_size_;
}

void RepeatedPtrFieldBase::CloseGap(int start, int num) {
  if (rep_ == nullptr) return;
  for (int i = start + num; i < rep_->allocated_size; ++i) {
    rep_->elements[i - num] = rep_->elements[i];
  }
  current_size_ -= num;
  rep_->allocated_size -= num;
}

template <>
MessageLite* GenericTypeHandler<MessageLite>::NewFromPrototype(const MessageLite* prototype,
                                                               Arena* arena) {
  return prototype->New(arena);
}

template <>
void GenericTypeHandler<MessageLite>::Merge(const MessageLite& from, MessageLite* to) {
  to->CheckTypeAndMergeFrom(from);
}

template <>
Arena* GenericTypeHandler<MessageLite>::GetArena(MessageLite* value) {
  return value->GetArena();
}

template <>
void* GenericTypeHandler<MessageLite>::GetMaybeArenaPointer(MessageLite* value) {
  return value->GetMaybeArenaPointer();
}

}  // namespace internal
}  // namespace proto2
