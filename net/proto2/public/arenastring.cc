#include "net/proto2/public/arenastring.h"

#include <string.h>

#include <new>
#include <string>
#include <utility>

#include "base/logging.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arena.h"

namespace proto2 {
namespace internal {

// ---- ArenaString

ArenaString::ArenaString(const char* data, size_t length) {
  CHECK(length <= kVersaBufferLength);
  data_ = local_;
  length_ = length;
  if (length > 0) memcpy(local_, data, length);
  local_[length] = '\0';
}

ArenaString::ArenaString(StringPiece value) {
  CHECK(value.length() > static_cast<StringPiece::stringpiece_ssize_type>(kVersaBufferLength));
  data_ = reinterpret_cast<char*>(this + 1);
  length_ = value.size();
  capacity_ = value.size();
  memcpy(data_, value.data(), value.size());
  data_[value.size()] = '\0';
}

ArenaString::~ArenaString() {
  if (state() != ALLOCATED) return;
  CHECK_EQ(state(), ALLOCATED);
  reinterpret_cast<std::string*>(this)->~basic_string();
}

void* ArenaString::AllocateBlock(Arena* arena, size_t bytes, bool heap_allowed) {
  if (heap_allowed && arena == nullptr) return ::operator new(bytes);
  return arena->AllocateAligned(nullptr, bytes);
}

ArenaString* ArenaString::Create(Arena* arena, StringPiece value) {
  if (value.size() <= static_cast<StringPiece::stringpiece_ssize_type>(kVersaBufferLength)) {
    return new (AllocateBlock(arena, sizeof(ArenaString), true))
        ArenaString(value.data(), value.size());
  }
  return new (AllocateBlock(arena, sizeof(ArenaString) + value.size() + 1, true))
      ArenaString(value);
}

ArenaString* ArenaString::CreateUninitializedSize(Arena* arena, size_t size) {
  return CreateUninitializedSizeHelper(arena, size, true);
}

ArenaString* ArenaString::CreateUninitializedSizeInArena(Arena* arena, size_t size) {
  CHECK(arena != __null);
  return CreateUninitializedSizeHelper(arena, size, false);
}

ArenaString* ArenaString::CreateUninitializedSizeHelper(Arena* arena, size_t size,
                                                        bool heap_allowed) {
  ArenaString* s;
  if (size <= kVersaBufferLength) {
    s = static_cast<ArenaString*>(AllocateBlock(arena, sizeof(ArenaString), heap_allowed));
    s->data_ = s->local_;
  } else {
    s = static_cast<ArenaString*>(
        AllocateBlock(arena, sizeof(ArenaString) + size + 1, heap_allowed));
    s->data_ = reinterpret_cast<char*>(s + 1);
    s->capacity_ = size;
  }
  s->length_ = size;
  s->data_[size] = '\0';
  return s;
}

void ArenaString::DeleteHeap(ArenaString* s) {
  if (s->state() == ALLOCATED) s->~ArenaString();
  ::operator delete(static_cast<void*>(s));
}

ArenaString* ArenaString::Update(Arena* arena, ArenaString* s, StringPiece value) {
  if (s == nullptr) return Create(arena, value);
  const State state = s->state();
  if (state == ALLOCATED) {
    CHECK_EQ(s->state(), ALLOCATED);
    reinterpret_cast<std::string*>(s)->assign(value.data(), value.size());
    return s;
  }
  const size_t capacity = state == LOCAL ? kVersaBufferLength : s->capacity_;
  if (static_cast<size_t>(value.size()) <= capacity) {
    // value may lie inside s.
    if (!value.empty()) memmove(s->data_, value.data(), value.size());
    s->data_[value.size()] = '\0';
    s->length_ = value.size();
    return s;
  }
  // Made before s's block goes, as value may lie inside it. On an arena
  // the old block is left to the arena.
  ArenaString* result = Create(arena, value);
  if (arena == nullptr) ::operator delete(static_cast<void*>(s));
  return result;
}

std::string* ArenaString::MutableStringRefSlow(Arena* arena) {
  if (state() != ALLOCATED) {
    // LOCAL characters sit where the new string's own fields go; TRAILING
    // ones stay behind in the block and are copied from there.
    char local[kVersaBufferLength + 1];
    const char* source = data_;
    const size_t length = length_;
    if (state() == LOCAL) {
      memcpy(local, data_, length);
      source = local;
    }
    new (this) std::string(source, length);
    if (arena != nullptr) arena->OwnDestructor(this);
  }
  return reinterpret_cast<std::string*>(this);
}

bool ArenaString::ReadFrom(io::CodedInputStream* input, int length, ArenaString** out,
                           Arena* arena) {
  if (length < 0) return false;
  ArenaString* s = CreateUninitializedSize(arena, static_cast<size_t>(length));
  *out = s;
  char* buffer = s->mutable_data();
  int buffer_size = length;
  const std::pair<const char*, bool> p =
      input->ReadAliasedArray(length, &buffer, &buffer_size, arena);
  if (length == 0) return true;
  if (p.second && p.first == s->mutable_data()) return true;
  if (p.first == nullptr) {
    if (arena == nullptr) DeleteHeap(s);
    return false;
  }
  CHECK_NE(p.first, s->mutable_data());
  *out = Update(arena, s, StringPiece(p.first, length));
  // A scratch array the stream made for this read.
  if (arena == nullptr && !p.second && buffer != s->mutable_data()) delete[] buffer;
  return true;
}

ArenaString* ReadArenaString(io::CodedInputStream* input, Arena* arena) {
  CHECK(arena != __null);
  uint32 length;
  if (!input->ReadVarint32(&length)) return nullptr;
  if (length > static_cast<uint32>(kint32max)) return nullptr;
  // A length the current limit cannot hold fails below anyway; refusing it
  // here keeps hostile input from reserving arena memory it cannot fill.
  const int until_limit = input->BytesUntilLimit();
  if (until_limit >= 0 && static_cast<int>(length) > until_limit) return nullptr;
  ArenaString* s = ArenaString::CreateUninitializedSizeInArena(arena, length);
  if (!input->ReadRaw(s->mutable_data(), static_cast<int>(length))) return nullptr;
  return s;
}

// ---- ArenaStringPtr

namespace {

// A heap arena string's value as an ordinary heap string, which callers
// delete as a std::string: rebuilding the arena string in place would
// have them free its longer block with the size of a string object.
std::string* HeapCopyAndFree(ArenaString* s) {
  std::string* result = new std::string(s->str());
  ArenaString::DeleteHeap(s);
  return result;
}

}  // namespace

void ArenaStringPtr::Set(const std::string* default_value, StringPiece value, Arena* arena) {
  if (IsDefault(default_value)) {
    if (arena != nullptr) {
      SetArenaString(ArenaString::Create(arena, value));
    } else {
      SetString(new std::string(value.data(), value.size()));
    }
  } else if (IsString()) {
    AsString()->assign(value.data(), value.size());
  } else {
    SetArenaString(ArenaString::Update(arena, AsArenaString(), value));
  }
}

std::string* ArenaStringPtr::MutableSlow(const std::string* default_value, Arena* arena) {
  std::string* result;
  if (IsDefault(default_value)) {
    result = new std::string(*default_value);
    if (arena != nullptr) arena->Own(result);
  } else if (arena != nullptr) {
    result = AsArenaString()->MutableStringRefSlow(arena);
  } else {
    result = HeapCopyAndFree(AsArenaString());
  }
  SetString(result);
  return result;
}

std::string* ArenaStringPtr::Release(const std::string* default_value, Arena* arena) {
  if (IsDefault(default_value)) return nullptr;
  std::string* result;
  if (arena != nullptr) {
    result = new std::string(Get());
  } else if (IsString()) {
    result = AsString();
  } else {
    result = HeapCopyAndFree(AsArenaString());
  }
  SetString(default_value);
  return result;
}

std::string* ArenaStringPtr::UnsafeArenaRelease(const std::string* default_value,
                                                Arena* arena) {
  if (IsDefault(default_value)) return nullptr;
  std::string* result = Mutable(default_value, arena);
  SetString(default_value);
  return result;
}

void ArenaStringPtr::SetAllocated(const std::string* default_value, std::string* value,
                                  Arena* arena) {
  if (arena == nullptr && !IsDefault(default_value)) Destroy(default_value, nullptr);
  if (value == nullptr) {
    SetString(default_value);
    return;
  }
  SetString(value);
  if (arena != nullptr) arena->Own(value);
}

void ArenaStringPtr::UnsafeArenaSetAllocated(const std::string* default_value,
                                             std::string* value, Arena* /*arena*/) {
  SetString(value != nullptr ? value : default_value);
}

void ArenaStringPtr::Destroy(const std::string* default_value, Arena* arena) {
  if (arena == nullptr && !IsDefault(default_value)) {
    if (IsString()) {
      delete AsString();
    } else {
      ArenaString::DeleteHeap(AsArenaString());
    }
  }
  SetString(default_value);
}

void ArenaStringPtr::ClearToEmpty(const std::string* default_value, Arena* arena) {
  if (IsDefault(default_value)) return;
  if (IsString()) {
    AsString()->clear();
  } else {
    SetArenaString(ArenaString::Update(arena, AsArenaString(), StringPiece()));
  }
}

void ArenaStringPtr::ClearToDefault(const std::string* default_value, Arena* arena) {
  if (IsDefault(default_value)) return;
  if (IsString()) {
    AsString()->assign(*default_value);
  } else {
    SetArenaString(ArenaString::Update(arena, AsArenaString(), StringPiece(*default_value)));
  }
}

void ArenaStringPtr::SetNoArena(const std::string* default_value, StringPiece value) {
  if (IsDefault(default_value)) {
    SetString(new std::string(value.data(), value.size()));
  } else {
    MutableStringNoArena()->assign(value.data(), value.size());
  }
}

std::string* ArenaStringPtr::MutableNoArena(const std::string* default_value) {
  if (IsDefault(default_value)) SetString(new std::string(*default_value));
  return MutableStringNoArena();
}

std::string* ArenaStringPtr::ReleaseNoArena(const std::string* default_value) {
  if (IsDefault(default_value)) return nullptr;
  std::string* result = MutableStringNoArena();
  SetString(default_value);
  return result;
}

void ArenaStringPtr::SetAllocatedNoArena(const std::string* default_value,
                                         std::string* value) {
  DestroyNoArena(default_value);
  SetString(value != nullptr ? value : default_value);
}

void ArenaStringPtr::DestroyNoArena(const std::string* default_value) {
  if (!IsDefault(default_value)) delete MutableStringNoArena();
  SetString(default_value);
}

}  // namespace internal
}  // namespace proto2
