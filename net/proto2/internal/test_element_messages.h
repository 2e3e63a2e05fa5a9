// Hand-written message classes of the three kinds a repeated pointer
// field tells apart, for tests of the field and its element handlers:
//
//   ArenaMessage       arena construction (the markers, the arena
//                      constructor, GetArenaNoVirtual()), its own MergeFrom
//   HeapMessage        no arena construction, its own MergeFrom
//   ReflectiveMessage  only the virtual MergeFrom(const Message&)
//
// Each holds one optional int32 field, value (number 1), counts the calls
// of its merges and appends its value to DestroyedValues() when it is
// destroyed. Not thread-safe: the counters are plain statics.
#ifndef NET_PROTO2_INTERNAL_TEST_ELEMENT_MESSAGES_H_
#define NET_PROTO2_INTERNAL_TEST_ELEMENT_MESSAGES_H_

#include <string>
#include <vector>

#include "base/casts.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/internal/wire_format_lite_inl.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/message.h"

namespace proto2 {
namespace test {

// The value of every element object destroyed, in order of destruction.
inline std::vector<int>& DestroyedValues() {
  static std::vector<int>* values = new std::vector<int>;
  return *values;
}

// The message interface over one optional int32 field, value (number 1),
// shared by the element classes below.
template <typename Derived>
class Element : public Message {
 public:
  ~Element() override { DestroyedValues().push_back(value_); }

  MessageLite* New() const override { return new Derived; }
  void Clear() override {
    value_ = 0;
    has_value_ = false;
  }
  bool IsInitialized() const override { return true; }
  bool MergePartialFromCodedStream(io::CodedInputStream* input) override {
    typedef internal::WireFormatLite WFL;
    while (true) {
      const uint32 tag = input->ReadTag();
      if (tag == 0 || WFL::GetTagWireType(tag) == WFL::WIRETYPE_GROUP_END) return true;
      if (tag == 8) {
        if (!WFL::ReadPrimitive<int32, WFL::TYPE_INT32>(input, &value_)) return false;
        has_value_ = true;
      } else if (!WFL::SkipField(input, tag)) {
        return false;
      }
    }
  }
  int ByteSize() const override {
    cached_size_ = has_value_ ? 1 + internal::WireFormatLite::Int32Size(value_) : 0;
    return cached_size_;
  }
  void SerializeWithCachedSizes(io::CodedOutputStream* output) const override {
    if (has_value_) internal::WireFormatLite::WriteInt32(1, value_, output);
  }
  int GetCachedSize() const override { return cached_size_; }
  int SpaceUsed() const override { return static_cast<int>(sizeof(Derived)); }

  int32 value() const { return value_; }
  bool has_value() const { return has_value_; }
  void set_value(int32 value) {
    value_ = value;
    has_value_ = true;
  }

 protected:
  void MergeValue(const Element& from) {
    CHECK(&from != this);
    if (from.has_value_) set_value(from.value_);
  }

 private:
  int32 value_ = 0;
  bool has_value_ = false;
  mutable int cached_size_ = 0;
};

// With arena construction: the markers, the arena constructor and
// GetArenaNoVirtual().
class ArenaMessage : public Element<ArenaMessage> {
 public:
  typedef void ArenaConstructible_;
  typedef void DestructorSkippable_;

  ArenaMessage() = default;
  explicit ArenaMessage(Arena* arena) : arena_(arena) {}

  std::string GetTypeName() const override { return "proto2.test.ArenaMessage"; }
  MessageLite* New(Arena* arena) const override {
    return Arena::CreateMaybeMessage<ArenaMessage>(arena, nullptr);
  }
  Arena* GetArena() const override { return arena_; }
  Arena* GetArenaNoVirtual() const { return arena_; }
  void MergeFrom(const ArenaMessage& from) {
    ++typed_merges;
    MergeValue(from);
  }
  void MergeFrom(const Message& from) override {
    ++virtual_merges;
    MergeFrom(*down_cast<const ArenaMessage*>(&from));
  }

  // Calls of each MergeFrom, for tests to reset and read.
  static inline int typed_merges = 0;
  static inline int virtual_merges = 0;

 private:
  Arena* const arena_ = nullptr;
};

// Without arena construction; its own MergeFrom beside the virtual one.
class HeapMessage : public Element<HeapMessage> {
 public:
  std::string GetTypeName() const override { return "proto2.test.HeapMessage"; }
  void MergeFrom(const HeapMessage& from) {
    ++typed_merges;
    MergeValue(from);
  }
  void MergeFrom(const Message& from) override {
    ++virtual_merges;
    MergeFrom(*down_cast<const HeapMessage*>(&from));
  }

  // Calls of each MergeFrom, for tests to reset and read.
  static inline int typed_merges = 0;
  static inline int virtual_merges = 0;
};

// In the reflection style: only the virtual MergeFrom(const Message&).
class ReflectiveMessage : public Element<ReflectiveMessage> {
 public:
  std::string GetTypeName() const override { return "proto2.test.ReflectiveMessage"; }
  void MergeFrom(const Message& from) override {
    ++virtual_merges;
    MergeValue(*down_cast<const ReflectiveMessage*>(&from));
  }

  static inline int virtual_merges = 0;
};

}  // namespace test
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_TEST_ELEMENT_MESSAGES_H_
