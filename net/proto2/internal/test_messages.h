// Hand-written message classes for the tests, benchmarks and fuzz targets
// of the message runtime, laid out as generated classes are: has-bits, a
// cached size, a metadata word with the unknown fields, arena strings, a
// required field, a nested message, a group and every scalar kind.
//
//   message Nested { required int32 id = 1; optional string name = 2; }
//   message TestAll {
//     optional int32 i32 = 1;   optional int64 i64 = 2;   optional uint32 u32 = 3;
//     optional uint64 u64 = 4;  optional sint32 s32 = 5;  optional sint64 s64 = 6;
//     optional fixed32 f32 = 7; optional fixed64 f64 = 8; optional sfixed32 sf32 = 9;
//     optional sfixed64 sf64 = 10; optional float fl = 11; optional double db = 12;
//     optional bool b = 13;
//     optional string str1 = 14; optional string str2 = 15; optional bytes str3 = 16;
//     optional Nested nested = 17;
//     repeated int32 packed_i32 = 18 [packed = true];
//     repeated fixed64 packed_f64 = 19 [packed = true];
//     optional group Grp = 20 { optional int32 x = 21; }
//     repeated double rep_db = 22;
//     enum Color { RED = 0; GREEN = 1; }  repeated Color colors = 23 [packed = true];
//   }
#ifndef NET_PROTO2_INTERNAL_TEST_MESSAGES_H_
#define NET_PROTO2_INTERNAL_TEST_MESSAGES_H_

#include <string>

#include "base/integral_types.h"
#include "base/logging.h"
#include "net/proto2/internal/metadata.h"
#include "net/proto2/internal/wire_format.h"
#include "net/proto2/internal/wire_format_lite.h"
#include "net/proto2/internal/wire_format_lite_inl.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/arenastring.h"
#include "net/proto2/public/generated_message_util.h"
#include "net/proto2/public/message_lite.h"
#include "net/proto2/public/repeated_field.h"

namespace proto2 {
namespace test {

using internal::WireFormat;
using internal::WireFormatLite;
typedef io::CodedOutputStream Out;

class Nested : public MessageLite {
 public:
  Nested() : Nested(nullptr) {}
  explicit Nested(Arena* arena) : metadata_(arena) {
    name_.UnsafeSetDefault(&internal::GetEmptyString());
  }
  ~Nested() override {
    if (metadata_.arena() == nullptr) name_.Destroy(&internal::GetEmptyStringAlreadyInited(), nullptr);
  }

  using MessageLite::New;
  std::string GetTypeName() const override { return "proto2.test.Nested"; }
  Nested* New() const override { return new Nested; }
  Arena* GetArena() const override { return metadata_.arena(); }
  void* GetMaybeArenaPointer() const override { return metadata_.raw_word(); }
  void Clear() override {
    if (has_bits_ & 2) name_.ClearToEmpty(&internal::GetEmptyStringAlreadyInited(), GetArena());
    id_ = 0;
    has_bits_ = 0;
    metadata_.Clear();
  }
  bool IsInitialized() const override { return (has_bits_ & 1) != 0; }
  void CheckTypeAndMergeFrom(const MessageLite& from) override {
    MergeFrom(*static_cast<const Nested*>(&from));
  }
  void MergeFrom(const Nested& from) {
    CHECK(&from != this);
    if (from.has_bits_ & 1) set_id(from.id_);
    if (from.has_bits_ & 2) set_name(from.name());
    metadata_.MergeFrom(from.metadata_);
  }
  bool MergePartialFromCodedStream(io::CodedInputStream* input) override {
    while (true) {
      const uint32 tag = input->ReadTag();
      if (tag == 8) {
        if (!WireFormatLite::ReadPrimitive<int32, WireFormatLite::TYPE_INT32>(input, &id_)) {
          return false;
        }
        has_bits_ |= 1;
      } else if (tag == 18) {
        has_bits_ |= 2;
        if (!WireFormatLite::ReadBytes(input, mutable_name())) return false;
      } else {
        if (tag == 0 || WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_GROUP_END) {
          return true;
        }
        if (!WireFormat::SkipField(input, tag, metadata_.mutable_unknown_fields())) return false;
      }
    }
  }
  int ByteSize() const override {
    int size = 0;
    if (has_bits_ & 1) size += 1 + WireFormatLite::Int32Size(id_);
    if (has_bits_ & 2) size += 1 + WireFormatLite::StringSize(name());
    if (metadata_.have_unknown_fields()) {
      size += WireFormat::ComputeUnknownFieldsSize(metadata_.unknown_fields());
    }
    cached_size_ = size;
    return size;
  }
  void SerializeWithCachedSizes(io::CodedOutputStream* output) const override {
    if (has_bits_ & 1) WireFormatLite::WriteInt32(1, id_, output);
    if (has_bits_ & 2) WireFormatLite::WriteString(2, name(), output);
    if (metadata_.have_unknown_fields()) {
      WireFormat::SerializeUnknownFields(metadata_.unknown_fields(), output);
    }
  }
  uint8* SerializeWithCachedSizesToArray(uint8* target) const override {
    if (has_bits_ & 1) {
      *target++ = 8;
      target = Out::WriteVarint32SignExtendedToArray(id_, target);
    }
    if (has_bits_ & 2) {
      *target++ = 18;
      target = Out::WriteStringWithSizeToArray(name(), target);
    }
    if (metadata_.have_unknown_fields()) {
      target = WireFormat::SerializeUnknownFieldsToArray(metadata_.unknown_fields(), target);
    }
    return target;
  }
  int GetCachedSize() const override { return cached_size_; }

  int32 id() const { return id_; }
  void set_id(int32 v) {
    id_ = v;
    has_bits_ |= 1;
  }
  bool has_id() const { return (has_bits_ & 1) != 0; }
  const std::string& name() const { return name_.Get(); }
  void set_name(const std::string& v) {
    has_bits_ |= 2;
    name_.Set(&internal::GetEmptyStringAlreadyInited(), v, GetArena());
  }
  std::string* mutable_name() {
    has_bits_ |= 2;
    return name_.Mutable(&internal::GetEmptyStringAlreadyInited(), GetArena());
  }
  const UnknownFieldSet& unknown_fields() const { return metadata_.unknown_fields(); }

 private:
  internal::InternalMetadataWithArena metadata_;
  uint32 has_bits_ = 0;
  mutable int cached_size_ = 0;
  int32 id_ = 0;
  internal::ArenaStringPtr name_;
};

inline bool ColorIsValid(int value) { return value == 0 || value == 1; }

class TestAll : public MessageLite {
 public:
  // The group Grp.
  class Grp : public MessageLite {
   public:
    std::string GetTypeName() const override { return "proto2.test.TestAll.Grp"; }
    Grp* New() const override { return new Grp; }
    void Clear() override {
      x_ = 0;
      has_x_ = false;
    }
    bool IsInitialized() const override { return true; }
    void CheckTypeAndMergeFrom(const MessageLite& from) override {
      const Grp& g = *static_cast<const Grp*>(&from);
      if (g.has_x_) set_x(g.x_);
    }
    bool MergePartialFromCodedStream(io::CodedInputStream* input) override {
      while (true) {
        const uint32 tag = input->ReadTag();
        if (tag == 168) {  // field 21, varint: two bytes
          if (!WireFormatLite::ReadPrimitive<int32, WireFormatLite::TYPE_INT32>(input, &x_)) {
            return false;
          }
          has_x_ = true;
        } else {
          if (tag == 0 ||
              WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_GROUP_END) {
            return true;
          }
          if (!WireFormatLite::SkipField(input, tag)) return false;
        }
      }
    }
    int ByteSize() const override {
      cached_size_ = has_x_ ? 2 + WireFormatLite::Int32Size(x_) : 0;
      return cached_size_;
    }
    void SerializeWithCachedSizes(io::CodedOutputStream* output) const override {
      if (has_x_) WireFormatLite::WriteInt32(21, x_, output);
    }
    int GetCachedSize() const override { return cached_size_; }
    int32 x() const { return x_; }
    void set_x(int32 v) {
      x_ = v;
      has_x_ = true;
    }

   private:
    bool has_x_ = false;
    int32 x_ = 0;
    mutable int cached_size_ = 0;
  };

  TestAll() : TestAll(nullptr) {}
  explicit TestAll(Arena* arena) : metadata_(arena), packed_i32_(arena), packed_f64_(arena),
                                   rep_db_(arena), colors_(arena) {
    for (internal::ArenaStringPtr* s : {&str1_, &str2_, &str3_}) {
      s->UnsafeSetDefault(&internal::GetEmptyString());
    }
  }
  ~TestAll() override {
    if (GetArena() == nullptr) {
      for (internal::ArenaStringPtr* s : {&str1_, &str2_, &str3_}) {
        s->Destroy(&internal::GetEmptyStringAlreadyInited(), nullptr);
      }
      delete nested_;
      delete grp_;
    }
  }

  using MessageLite::New;
  std::string GetTypeName() const override { return "proto2.test.TestAll"; }
  TestAll* New() const override { return new TestAll; }
  Arena* GetArena() const override { return metadata_.arena(); }
  void* GetMaybeArenaPointer() const override { return metadata_.raw_word(); }
  void Clear() override {
    i32_ = 0, i64_ = 0, u32_ = 0, u64_ = 0, s32_ = 0, s64_ = 0, f32_ = 0, f64_ = 0;
    sf32_ = 0, sf64_ = 0, fl_ = 0, db_ = 0, b_ = false;
    const std::string* empty = &internal::GetEmptyStringAlreadyInited();
    if (has(14)) str1_.ClearToEmpty(empty, GetArena());
    if (has(15)) str2_.ClearToEmpty(empty, GetArena());
    if (has(16)) str3_.ClearToEmpty(empty, GetArena());
    if (has(17)) nested_->Clear();
    if (has(20)) grp_->Clear();
    has_bits_ = 0;
    packed_i32_.Clear();
    packed_f64_.Clear();
    rep_db_.Clear();
    colors_.Clear();
    metadata_.Clear();
  }
  bool IsInitialized() const override { return !has(17) || nested_->IsInitialized(); }
  void CheckTypeAndMergeFrom(const MessageLite& from) override {
    MergeFrom(*static_cast<const TestAll*>(&from));
  }
  void MergeFrom(const TestAll& from);
  bool MergePartialFromCodedStream(io::CodedInputStream* input) override;
  int ByteSize() const override;
  void SerializeWithCachedSizes(io::CodedOutputStream* output) const override;
  uint8* SerializeWithCachedSizesToArray(uint8* target) const override;
  int GetCachedSize() const override { return cached_size_; }

  bool has(int number) const { return (has_bits_ >> number) & 1; }
  int32 i32() const { return i32_; }
  void set_i32(int32 v) { i32_ = v, set_has(1); }
  void set_i64(int64 v) { i64_ = v, set_has(2); }
  void set_u32(uint32 v) { u32_ = v, set_has(3); }
  void set_u64(uint64 v) { u64_ = v, set_has(4); }
  void set_s32(int32 v) { s32_ = v, set_has(5); }
  void set_s64(int64 v) { s64_ = v, set_has(6); }
  void set_f32(uint32 v) { f32_ = v, set_has(7); }
  void set_f64(uint64 v) { f64_ = v, set_has(8); }
  void set_sf32(int32 v) { sf32_ = v, set_has(9); }
  void set_sf64(int64 v) { sf64_ = v, set_has(10); }
  void set_fl(float v) { fl_ = v, set_has(11); }
  void set_db(double v) { db_ = v, set_has(12); }
  void set_b(bool v) { b_ = v, set_has(13); }
  int64 i64() const { return i64_; }
  int32 s32() const { return s32_; }
  int64 s64() const { return s64_; }
  double db() const { return db_; }
  bool b() const { return b_; }
  const std::string& str1() const { return str1_.Get(); }
  const std::string& str3() const { return str3_.Get(); }
  void set_str1(const std::string& v) { set_string(14, &str1_, v); }
  void set_str2(const std::string& v) { set_string(15, &str2_, v); }
  void set_str3(const std::string& v) { set_string(16, &str3_, v); }
  Nested* mutable_nested() {
    set_has(17);
    if (nested_ == nullptr) nested_ = Arena::CreateMaybeMessage<Nested>(GetArena(), nullptr);
    return nested_;
  }
  const Nested& nested() const { return *nested_; }
  Grp* mutable_grp() {
    set_has(20);
    if (grp_ == nullptr) grp_ = Arena::CreateMaybeMessage<Grp>(GetArena(), nullptr);
    return grp_;
  }
  const Grp& grp() const { return *grp_; }
  RepeatedField<int32>* mutable_packed_i32() { return &packed_i32_; }
  const RepeatedField<int32>& packed_i32() const { return packed_i32_; }
  RepeatedField<uint64>* mutable_packed_f64() { return &packed_f64_; }
  const RepeatedField<uint64>& packed_f64() const { return packed_f64_; }
  RepeatedField<double>* mutable_rep_db() { return &rep_db_; }
  const RepeatedField<double>& rep_db() const { return rep_db_; }
  RepeatedField<int>* mutable_colors() { return &colors_; }
  const RepeatedField<int>& colors() const { return colors_; }
  const UnknownFieldSet& unknown_fields() const { return metadata_.unknown_fields(); }

 private:
  void set_has(int number) { has_bits_ |= uint32{1} << number; }
  void set_string(int number, internal::ArenaStringPtr* s, const std::string& v) {
    set_has(number);
    s->Set(&internal::GetEmptyStringAlreadyInited(), v, GetArena());
  }
  // Sizes of the packed payloads, cached by ByteSize.
  static int PackedVarintSize(const RepeatedField<int32>& values) {
    int size = 0;
    for (int32 v : values) size += WireFormatLite::Int32Size(v);
    return size;
  }

  internal::InternalMetadataWithArena metadata_;
  uint32 has_bits_ = 0;
  mutable int cached_size_ = 0;
  mutable int packed_i32_size_ = 0;
  mutable int colors_size_ = 0;
  int32 i32_ = 0;
  int64 i64_ = 0;
  uint32 u32_ = 0;
  uint64 u64_ = 0;
  int32 s32_ = 0;
  int64 s64_ = 0;
  uint32 f32_ = 0;
  uint64 f64_ = 0;
  int32 sf32_ = 0;
  int64 sf64_ = 0;
  float fl_ = 0;
  double db_ = 0;
  bool b_ = false;
  internal::ArenaStringPtr str1_, str2_, str3_;
  Nested* nested_ = nullptr;
  Grp* grp_ = nullptr;
  RepeatedField<int32> packed_i32_;
  RepeatedField<uint64> packed_f64_;
  RepeatedField<double> rep_db_;
  RepeatedField<int> colors_;
};

inline void TestAll::MergeFrom(const TestAll& from) {
  CHECK(&from != this);
  if (from.has(1)) set_i32(from.i32_);
  if (from.has(2)) set_i64(from.i64_);
  if (from.has(3)) set_u32(from.u32_);
  if (from.has(4)) set_u64(from.u64_);
  if (from.has(5)) set_s32(from.s32_);
  if (from.has(6)) set_s64(from.s64_);
  if (from.has(7)) set_f32(from.f32_);
  if (from.has(8)) set_f64(from.f64_);
  if (from.has(9)) set_sf32(from.sf32_);
  if (from.has(10)) set_sf64(from.sf64_);
  if (from.has(11)) set_fl(from.fl_);
  if (from.has(12)) set_db(from.db_);
  if (from.has(13)) set_b(from.b_);
  if (from.has(14)) set_str1(from.str1_.Get());
  if (from.has(15)) set_str2(from.str2_.Get());
  if (from.has(16)) set_str3(from.str3_.Get());
  if (from.has(17)) mutable_nested()->MergeFrom(*from.nested_);
  if (from.has(20)) mutable_grp()->CheckTypeAndMergeFrom(*from.grp_);
  packed_i32_.MergeFrom(from.packed_i32_);
  packed_f64_.MergeFrom(from.packed_f64_);
  rep_db_.MergeFrom(from.rep_db_);
  colors_.MergeFrom(from.colors_);
  metadata_.MergeFrom(from.metadata_);
}

inline bool TestAll::MergePartialFromCodedStream(io::CodedInputStream* input) {
  typedef WireFormatLite W;
  Arena* arena = GetArena();
  while (true) {
    const std::pair<uint32, bool> p = input->ReadTagBelowCutoff(0x3FFF);
    const uint32 tag = p.first;
    if (!p.second) goto handle_unusual;
    switch (W::GetTagFieldNumber(tag)) {
#define PROTO2_TEST_SCALAR(number, wire, CType, Declared, member)                    \
  case number:                                                                       \
    if (tag != W::MakeTag(number, W::wire)) goto handle_unusual;                     \
    if (!W::ReadPrimitive<CType, W::Declared>(input, &member)) return false;         \
    set_has(number);                                                                 \
    break;
      PROTO2_TEST_SCALAR(1, WIRETYPE_VARINT, int32, TYPE_INT32, i32_)
      PROTO2_TEST_SCALAR(2, WIRETYPE_VARINT, int64, TYPE_INT64, i64_)
      PROTO2_TEST_SCALAR(3, WIRETYPE_VARINT, uint32, TYPE_UINT32, u32_)
      PROTO2_TEST_SCALAR(4, WIRETYPE_VARINT, uint64, TYPE_UINT64, u64_)
      PROTO2_TEST_SCALAR(5, WIRETYPE_VARINT, int32, TYPE_SINT32, s32_)
      PROTO2_TEST_SCALAR(6, WIRETYPE_VARINT, int64, TYPE_SINT64, s64_)
      PROTO2_TEST_SCALAR(7, WIRETYPE_FIXED32, uint32, TYPE_FIXED32, f32_)
      PROTO2_TEST_SCALAR(8, WIRETYPE_FIXED64, uint64, TYPE_FIXED64, f64_)
      PROTO2_TEST_SCALAR(9, WIRETYPE_FIXED32, int32, TYPE_SFIXED32, sf32_)
      PROTO2_TEST_SCALAR(10, WIRETYPE_FIXED64, int64, TYPE_SFIXED64, sf64_)
      PROTO2_TEST_SCALAR(11, WIRETYPE_FIXED32, float, TYPE_FLOAT, fl_)
      PROTO2_TEST_SCALAR(12, WIRETYPE_FIXED64, double, TYPE_DOUBLE, db_)
      PROTO2_TEST_SCALAR(13, WIRETYPE_VARINT, bool, TYPE_BOOL, b_)
#undef PROTO2_TEST_SCALAR
      case 14:
      case 15:
      case 16: {
        if (W::GetTagWireType(tag) != W::WIRETYPE_LENGTH_PREFIXED) goto handle_unusual;
        const int number = W::GetTagFieldNumber(tag);
        internal::ArenaStringPtr* s = number == 14 ? &str1_ : number == 15 ? &str2_ : &str3_;
        const std::string* empty = &internal::GetEmptyStringAlreadyInited();
        if (arena != nullptr) {
          s->Destroy(empty, arena);
          internal::ArenaString* value = internal::ReadArenaString(input, arena);
          if (value == nullptr) return false;
          s->UnsafeSetArenaString(value);
        } else {
          if (!W::ReadBytes(input, s->UnsafeRawStringPointer())) return false;
        }
        set_has(number);
        break;
      }
      case 17:
        if (tag != 138) goto handle_unusual;
        if (!W::ReadMessageNoVirtual(input, mutable_nested())) return false;
        break;
      case 18:
        if (tag == 146) {
          if (!W::ReadPackedPrimitiveNoInline<int32, W::TYPE_INT32>(input, &packed_i32_)) {
            return false;
          }
        } else if (tag == 144) {
          if (!W::ReadRepeatedPrimitiveNoInline<int32, W::TYPE_INT32>(2, tag, input,
                                                                      &packed_i32_)) {
            return false;
          }
        } else {
          goto handle_unusual;
        }
        break;
      case 19:
        if (tag != 154) goto handle_unusual;
        if (!W::ReadPackedPrimitiveNoInline<uint64, W::TYPE_FIXED64>(input, &packed_f64_)) {
          return false;
        }
        break;
      case 20:
        if (tag != 163) goto handle_unusual;
        if (!W::ReadGroupNoVirtual(20, input, mutable_grp())) return false;
        break;
      case 22:
        if (tag != 177) goto handle_unusual;
        if (!W::ReadRepeatedPrimitiveNoInline<double, W::TYPE_DOUBLE>(2, tag, input, &rep_db_)) {
          return false;
        }
        break;
      case 23:
        if (tag != 186) goto handle_unusual;
        if (!WireFormat::ReadPackedEnumPreserveUnknowns(input, 23, &ColorIsValid,
                                                        metadata_.mutable_unknown_fields(),
                                                        &colors_)) {
          return false;
        }
        break;
      default:
      handle_unusual:
        if (tag == 0 || W::GetTagWireType(tag) == W::WIRETYPE_GROUP_END) return true;
        if (!WireFormat::SkipField(input, tag, metadata_.mutable_unknown_fields())) return false;
        break;
    }
  }
}

inline int TestAll::ByteSize() const {
  typedef WireFormatLite W;
  int size = 0;
  if (has(1)) size += 1 + W::Int32Size(i32_);
  if (has(2)) size += 1 + W::Int64Size(i64_);
  if (has(3)) size += 1 + W::UInt32Size(u32_);
  if (has(4)) size += 1 + W::UInt64Size(u64_);
  if (has(5)) size += 1 + W::SInt32Size(s32_);
  if (has(6)) size += 1 + W::SInt64Size(s64_);
  if (has(7)) size += 1 + W::kFixed32Size;
  if (has(8)) size += 1 + W::kFixed64Size;
  if (has(9)) size += 1 + W::kSFixed32Size;
  if (has(10)) size += 1 + W::kSFixed64Size;
  if (has(11)) size += 1 + W::kFloatSize;
  if (has(12)) size += 1 + W::kDoubleSize;
  if (has(13)) size += 1 + W::kBoolSize;
  if (has(14)) size += 1 + W::StringSize(str1_.Get());
  if (has(15)) size += 1 + W::StringSize(str2_.Get());
  if (has(16)) size += 2 + W::BytesSize(str3_.Get());
  if (has(17)) size += 2 + W::MessageSizeNoVirtual(*nested_);
  if (has(20)) size += W::TagSize(20, W::TYPE_GROUP) + W::GroupSizeNoVirtual(*grp_);
  packed_i32_size_ = PackedVarintSize(packed_i32_);
  if (packed_i32_size_ > 0) size += 2 + W::LengthDelimitedSize(packed_i32_size_);
  if (packed_f64_.size() > 0) {
    size += 2 + W::LengthDelimitedSize(packed_f64_.size() * W::kFixed64Size);
  }
  size += rep_db_.size() * (2 + W::kDoubleSize);
  colors_size_ = 0;
  for (int c : colors_) colors_size_ += W::EnumSize(c);
  if (colors_size_ > 0) size += 2 + W::LengthDelimitedSize(colors_size_);
  if (metadata_.have_unknown_fields()) {
    size += WireFormat::ComputeUnknownFieldsSize(metadata_.unknown_fields());
  }
  cached_size_ = size;
  return size;
}

inline void TestAll::SerializeWithCachedSizes(io::CodedOutputStream* output) const {
  typedef WireFormatLite W;
  if (has(1)) W::WriteInt32(1, i32_, output);
  if (has(2)) W::WriteInt64(2, i64_, output);
  if (has(3)) W::WriteUInt32(3, u32_, output);
  if (has(4)) W::WriteUInt64(4, u64_, output);
  if (has(5)) W::WriteSInt32(5, s32_, output);
  if (has(6)) W::WriteSInt64(6, s64_, output);
  if (has(7)) W::WriteFixed32(7, f32_, output);
  if (has(8)) W::WriteFixed64(8, f64_, output);
  if (has(9)) W::WriteSFixed32(9, sf32_, output);
  if (has(10)) W::WriteSFixed64(10, sf64_, output);
  if (has(11)) W::WriteFloat(11, fl_, output);
  if (has(12)) W::WriteDouble(12, db_, output);
  if (has(13)) W::WriteBool(13, b_, output);
  if (has(14)) W::WriteStringMaybeAliased(14, str1_.Get(), output);
  if (has(15)) W::WriteStringMaybeAliased(15, str2_.Get(), output);
  if (has(16)) W::WriteBytesMaybeAliased(16, str3_.Get(), output);
  if (has(17)) W::WriteMessageMaybeToArray(17, *nested_, output);
  if (packed_i32_size_ > 0) {
    W::WriteTag(18, W::WIRETYPE_LENGTH_PREFIXED, output);
    output->WriteVarint32(static_cast<uint32>(packed_i32_size_));
    for (int32 v : packed_i32_) output->WriteVarint32SignExtended(v);
  }
  if (packed_f64_.size() > 0) {
    W::WriteTag(19, W::WIRETYPE_LENGTH_PREFIXED, output);
    output->WriteVarint32(static_cast<uint32>(packed_f64_.size() * W::kFixed64Size));
    output->WriteRaw(packed_f64_.data(), packed_f64_.size() * W::kFixed64Size);
  }
  if (has(20)) W::WriteGroupNoVirtual(20, *grp_, output);
  for (double d : rep_db_) W::WriteDouble(22, d, output);
  if (colors_size_ > 0) {
    W::WriteTag(23, W::WIRETYPE_LENGTH_PREFIXED, output);
    output->WriteVarint32(static_cast<uint32>(colors_size_));
    for (int c : colors_) output->WriteVarint32SignExtended(c);
  }
  if (metadata_.have_unknown_fields()) {
    WireFormat::SerializeUnknownFields(metadata_.unknown_fields(), output);
  }
}

inline uint8* TestAll::SerializeWithCachedSizesToArray(uint8* target) const {
  typedef WireFormatLite W;
  if (has(1)) {
    *target++ = 8;
    target = Out::WriteVarint32SignExtendedToArray(i32_, target);
  }
  if (has(2)) {
    *target++ = 16;
    target = Out::WriteVarint64ToArray(static_cast<uint64>(i64_), target);
  }
  if (has(3)) {
    *target++ = 24;
    target = Out::WriteVarint32ToArray(u32_, target);
  }
  if (has(4)) {
    *target++ = 32;
    target = Out::WriteVarint64ToArray(u64_, target);
  }
  if (has(5)) {
    *target++ = 40;
    target = Out::WriteVarint32ToArray(W::ZigZagEncode32(s32_), target);
  }
  if (has(6)) {
    *target++ = 48;
    target = Out::WriteVarint64ToArray(W::ZigZagEncode64(s64_), target);
  }
  if (has(7)) {
    *target++ = 61;
    target = Out::WriteLittleEndian32ToArray(f32_, target);
  }
  if (has(8)) {
    *target++ = 65;
    target = Out::WriteLittleEndian64ToArray(f64_, target);
  }
  if (has(9)) {
    *target++ = 77;
    target = Out::WriteLittleEndian32ToArray(static_cast<uint32>(sf32_), target);
  }
  if (has(10)) {
    *target++ = 81;
    target = Out::WriteLittleEndian64ToArray(static_cast<uint64>(sf64_), target);
  }
  if (has(11)) {
    *target++ = 93;
    target = Out::WriteLittleEndian32ToArray(W::EncodeFloat(fl_), target);
  }
  if (has(12)) {
    *target++ = 97;
    target = Out::WriteLittleEndian64ToArray(W::EncodeDouble(db_), target);
  }
  if (has(13)) {
    *target++ = 104;
    *target++ = b_ ? 1 : 0;
  }
  if (has(14)) {
    *target++ = 114;
    target = Out::WriteStringWithSizeToArray(str1_.Get(), target);
  }
  if (has(15)) {
    *target++ = 122;
    target = Out::WriteStringWithSizeToArray(str2_.Get(), target);
  }
  if (has(16)) {
    *target++ = 130;
    *target++ = 1;
    target = Out::WriteStringWithSizeToArray(str3_.Get(), target);
  }
  if (has(17)) {
    *target++ = 138;
    *target++ = 1;
    target = Out::WriteVarint32ToArray(static_cast<uint32>(nested_->GetCachedSize()), target);
    target = nested_->Nested::SerializeWithCachedSizesToArray(target);
  }
  if (packed_i32_size_ > 0) {
    *target++ = 146;
    *target++ = 1;
    target = Out::WriteVarint32ToArray(static_cast<uint32>(packed_i32_size_), target);
    for (int32 v : packed_i32_) target = Out::WriteVarint32SignExtendedToArray(v, target);
  }
  if (packed_f64_.size() > 0) {
    *target++ = 154;
    *target++ = 1;
    const int bytes = packed_f64_.size() * W::kFixed64Size;
    target = Out::WriteVarint32ToArray(static_cast<uint32>(bytes), target);
    target = Out::WriteRawToArray(packed_f64_.data(), bytes, target);
  }
  if (has(20)) {
    *target++ = 163;
    *target++ = 1;
    if (grp_->GetCachedSize() > 0) {
      *target++ = 168;
      *target++ = 1;
      target = Out::WriteVarint32SignExtendedToArray(grp_->x(), target);
    }
    *target++ = 164;
    *target++ = 1;
  }
  for (double d : rep_db_) {
    *target++ = 177;
    *target++ = 1;
    target = Out::WriteLittleEndian64ToArray(W::EncodeDouble(d), target);
  }
  if (colors_size_ > 0) {
    *target++ = 186;
    *target++ = 1;
    target = Out::WriteVarint32ToArray(static_cast<uint32>(colors_size_), target);
    for (int c : colors_) target = Out::WriteVarint32SignExtendedToArray(c, target);
  }
  if (metadata_.have_unknown_fields()) {
    target = WireFormat::SerializeUnknownFieldsToArray(metadata_.unknown_fields(), target);
  }
  return target;
}

}  // namespace test
}  // namespace proto2

#endif  // NET_PROTO2_INTERNAL_TEST_MESSAGES_H_
