#include "net/proto2/internal/wire_format_lite.h"

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "net/proto2/internal/test_messages.h"
#include "net/proto2/internal/wire_format_lite_inl.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/test_streams.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/generated_message_util.h"
#include "net/proto2/public/repeated_field.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace proto2 {
namespace internal {
namespace {

using io::ArrayInputStream;
using io::CodedInputStream;
using io::CodedOutputStream;
using io::StringOutputStream;
typedef WireFormatLite W;

// The bytes a writer puts out.
template <typename Write>
std::string Written(Write write) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream output(&stream);
    write(&output);
  }
  return out;
}

// A stream over a copy of bytes that lives as long as the test binary, so
// that tests can pass temporaries.
CodedInputStream Over(const std::string& bytes) {
  static std::deque<std::string> kept;
  kept.push_back(bytes);
  return CodedInputStream(reinterpret_cast<const uint8*>(kept.back().data()),
                          static_cast<int>(kept.back().size()));
}

TEST_CASE("Tags, tag sizes and the type tables") {
  EXPECT_EQ(W::MakeTag(1, W::WIRETYPE_VARINT), 8u);
  EXPECT_EQ(W::MakeTag(2, W::WIRETYPE_LENGTH_PREFIXED), 18u);
  EXPECT_EQ(W::MakeTag(16, W::WIRETYPE_VARINT), 128u);
  EXPECT_EQ(Written([](CodedOutputStream* o) { o->WriteTag(W::MakeTag(16, W::WIRETYPE_VARINT)); }),
            "\x80\x01");
  EXPECT_EQ(W::GetTagFieldNumber(W::MakeTag(536870911, W::WIRETYPE_FIXED32)), 536870911);
  EXPECT_EQ(W::GetTagWireType(W::MakeTag(536870911, W::WIRETYPE_FIXED32)), W::WIRETYPE_FIXED32);
  EXPECT_EQ(W::TagSize(15, W::TYPE_INT32), 1);
  EXPECT_EQ(W::TagSize(16, W::TYPE_INT32), 2);
  EXPECT_EQ(W::TagSize(1, W::TYPE_GROUP), 2);
  EXPECT_EQ(W::kWireTypeForFieldType[0], 0xFFFFFFFFu);
  EXPECT_EQ(W::kFieldTypeToCppTypeMap[0], 0u);
  const struct {
    W::FieldType type;
    W::WireType wire;
    W::CppType cpp;
  } kTypes[] = {
      {W::TYPE_DOUBLE, W::WIRETYPE_FIXED64, W::CPPTYPE_DOUBLE},
      {W::TYPE_FLOAT, W::WIRETYPE_FIXED32, W::CPPTYPE_FLOAT},
      {W::TYPE_INT64, W::WIRETYPE_VARINT, W::CPPTYPE_INT64},
      {W::TYPE_UINT64, W::WIRETYPE_VARINT, W::CPPTYPE_UINT64},
      {W::TYPE_INT32, W::WIRETYPE_VARINT, W::CPPTYPE_INT32},
      {W::TYPE_FIXED64, W::WIRETYPE_FIXED64, W::CPPTYPE_UINT64},
      {W::TYPE_FIXED32, W::WIRETYPE_FIXED32, W::CPPTYPE_UINT32},
      {W::TYPE_BOOL, W::WIRETYPE_VARINT, W::CPPTYPE_BOOL},
      {W::TYPE_STRING, W::WIRETYPE_LENGTH_PREFIXED, W::CPPTYPE_STRING},
      {W::TYPE_GROUP, W::WIRETYPE_GROUP_START, W::CPPTYPE_MESSAGE},
      {W::TYPE_MESSAGE, W::WIRETYPE_LENGTH_PREFIXED, W::CPPTYPE_MESSAGE},
      {W::TYPE_BYTES, W::WIRETYPE_LENGTH_PREFIXED, W::CPPTYPE_STRING},
      {W::TYPE_UINT32, W::WIRETYPE_VARINT, W::CPPTYPE_UINT32},
      {W::TYPE_ENUM, W::WIRETYPE_VARINT, W::CPPTYPE_ENUM},
      {W::TYPE_SFIXED32, W::WIRETYPE_FIXED32, W::CPPTYPE_INT32},
      {W::TYPE_SFIXED64, W::WIRETYPE_FIXED64, W::CPPTYPE_INT64},
      {W::TYPE_SINT32, W::WIRETYPE_VARINT, W::CPPTYPE_INT32},
      {W::TYPE_SINT64, W::WIRETYPE_VARINT, W::CPPTYPE_INT64},
  };
  for (const auto& t : kTypes) {
    CAPTURE(t.type);
    EXPECT_EQ(W::WireTypeForFieldType(t.type), t.wire);
    EXPECT_EQ(W::FieldTypeToCppType(t.type), t.cpp);
  }
}

TEST_CASE("ZigZag encoding, float bits and value sizes") {
  const struct {
    int32 value;
    uint32 encoded;
  } kZigZag[] = {{0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2147483647, 4294967294u},
                 {-2147483647 - 1, 4294967295u}};
  for (const auto& z : kZigZag) {
    CAPTURE(z.value);
    EXPECT_EQ(W::ZigZagEncode32(z.value), z.encoded);
    EXPECT_EQ(W::ZigZagDecode32(z.encoded), z.value);
    EXPECT_EQ(W::ZigZagDecode64(W::ZigZagEncode64(z.value)), z.value);
  }
  EXPECT_EQ(W::ZigZagEncode64(std::numeric_limits<int64>::min()), ~uint64{0});
  EXPECT_EQ(W::EncodeFloat(-0.0f), 0x80000000u);
  EXPECT_EQ(W::EncodeDouble(W::DecodeDouble(0x7FF8000000000123ull)), 0x7FF8000000000123ull);
  EXPECT_EQ(W::Int32Size(-1), 10);
  EXPECT_EQ(W::EnumSize(-1), 10);
  EXPECT_EQ(W::UInt32Size(4294967295u), 5);
  EXPECT_EQ(W::SInt32Size(-1), 1);
  EXPECT_EQ(W::Int64Size(-1), 10);
  EXPECT_EQ(W::LengthDelimitedSize(200), 202);
  EXPECT_EQ(W::StringSize(std::string(3, 'a')), 4);
}

TEST_CASE("Scalar and string writers put out the documented bytes") {
  const struct {
    std::string bytes;
    void (*write)(CodedOutputStream*);
  } kWrites[] = {
      {std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11),
       [](CodedOutputStream* o) { W::WriteInt32(1, -1, o); }},
      {"\x08\x01", [](CodedOutputStream* o) { W::WriteBool(1, true, o); }},
      {std::string("\x0d\x01\x00\x00\x00", 5), [](CodedOutputStream* o) { W::WriteFixed32(1, 1, o); }},
      {"\x12\x03" "abc", [](CodedOutputStream* o) { W::WriteString(2, std::string("abc"), o); }},
      {"\x12\x03" "abc", [](CodedOutputStream* o) { W::WriteBytes(2, StringPiece("abc"), o); }},
      {"\x12\x03" "abc", [](CodedOutputStream* o) { W::WriteString(2, Cord("abc"), o); }},
      {"\x12\x03" "abc",
       [](CodedOutputStream* o) { W::WriteStringMaybeAliased(2, std::string("abc"), o); }},
      {"\x08\x01", [](CodedOutputStream* o) { W::WriteSInt32(1, -1, o); }},
      {"\x08\x03", [](CodedOutputStream* o) { W::WriteSInt64(1, -2, o); }},
      {std::string("\x11\x00\x00\x00\x00\x00\x00\xf0\x3f", 9),
       [](CodedOutputStream* o) { W::WriteDouble(2, 1.0, o); }},
      {"\x08\x96\x01", [](CodedOutputStream* o) { W::WriteEnum(1, 150, o); }},
  };
  for (const auto& w : kWrites) {
    CAPTURE(w.bytes);
    EXPECT_EQ(Written(w.write), w.bytes);
  }
}

TEST_CASE("Messages and groups are framed from their cached sizes") {
  test::Nested n;
  n.set_id(1);
  n.ByteSize();
  EXPECT_EQ(Written([&](CodedOutputStream* o) { W::WriteMessage(3, n, o); }), "\x1a\x02\x08\x01");
  EXPECT_EQ(Written([&](CodedOutputStream* o) { W::WriteMessageMaybeToArray(3, n, o); }),
            "\x1a\x02\x08\x01");
  EXPECT_EQ(Written([&](CodedOutputStream* o) { W::WriteGroup(3, n, o); }), "\x1b\x08\x01\x1c");
  EXPECT_EQ(Written([&](CodedOutputStream* o) { W::WriteGroupMaybeToArray(3, n, o); }),
            "\x1b\x08\x01\x1c");
  EXPECT_EQ(W::MessageSize(n), 3);
  EXPECT_EQ(W::GroupSize(n), 2);

  test::Nested parsed;
  CodedInputStream input = Over(std::string("\x02\x08\x07", 3));
  EXPECT(W::ReadMessage(&input, &parsed));
  EXPECT_EQ(parsed.id(), 7);
  CodedInputStream group = Over(std::string("\x08\x05\x1c", 3));
  EXPECT(W::ReadGroup(3, &group, &parsed));
  EXPECT_EQ(parsed.id(), 5);
  CodedInputStream wrong_end = Over(std::string("\x08\x05\x24", 3));
  EXPECT_FALSE(W::ReadGroup(3, &wrong_end, &parsed));
  CodedInputStream no_end = Over(std::string("\x08\x05", 2));
  EXPECT_FALSE(W::ReadGroup(3, &no_end, &parsed));
}

TEST_CASE("Skipping by wire type, with group ends and nesting limits") {
  const struct {
    std::string bytes;  // tag first
    bool ok;
  } kCases[] = {
      {"\x08\x96\x01", true},
      {std::string("\x09\x01\x02\x03\x04\x05\x06\x07\x08", 9), true},
      {"\x12\x02zz", true},
      {"\x12\x05zz", false},
      {std::string("\x1b\x08\x01\x1c", 4), true},
      {std::string("\x1b\x08\x01\x24", 4), false},
      {"\x0c", false},
      {std::string("\x0d\x01\x00\x00\x00", 5), true},
      {"\x0e", false},
      {"\x0f", false},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.bytes);
    CodedInputStream input = Over(c.bytes);
    const uint32 tag = input.ReadTag();
    EXPECT_EQ(W::SkipField(&input, tag), c.ok);
    CodedInputStream copy_input = Over(c.bytes);
    const uint32 copy_tag = copy_input.ReadTag();
    std::string copied;
    bool copy_ok = false;
    copied = Written([&](CodedOutputStream* o) { copy_ok = W::SkipField(&copy_input, copy_tag, o); });
    EXPECT_EQ(copy_ok, c.ok);
    if (c.ok) EXPECT_EQ(copied, c.bytes);
  }
  // Groups nested one deeper than the budget.
  std::string deep;
  for (int i = 0; i < 3; ++i) deep += "\x0b";
  for (int i = 0; i < 3; ++i) deep += "\x0c";
  CodedInputStream limited = Over(deep);
  limited.SetRecursionLimit(2);
  EXPECT_FALSE(W::SkipField(&limited, limited.ReadTag()));
  CodedInputStream ends = Over("\x08\x01");
  EXPECT(W::SkipMessage(&ends));
}

TEST_CASE("The copying skip re-encodes varints shortest and writes the end tag") {
  // Tag 08 spelled with a redundant byte, a padded varint, then an end tag.
  const std::string bytes("\x88\x00\x96\x81\x80\x00\x0c", 7);
  CodedInputStream input = Over(bytes);
  std::string out = Written([&](CodedOutputStream* o) { EXPECT(W::SkipMessage(&input, o)); });
  EXPECT_EQ(out, std::string("\x08\x96\x01\x0c", 4));
  CodedInputStream plain = Over(bytes);
  EXPECT(W::SkipMessage(&plain));
}

TEST_CASE("String readers replace contents and allocate over the shared default") {
  std::string value = "old";
  CodedInputStream input = Over("\x03" "abc");
  EXPECT(W::ReadBytes(&input, &value));
  EXPECT_EQ(value, "abc");
  CodedInputStream empty = Over(std::string("\x00", 1));
  EXPECT(W::ReadString(&empty, &value));
  EXPECT_EQ(value, "");
  const std::string* def = &GetEmptyString();
  std::string* field = const_cast<std::string*>(def);
  CodedInputStream bad = Over("");
  EXPECT_FALSE(W::ReadBytes(&bad, &field));
  EXPECT_NE(field, def);
  delete field;
  CodedInputStream huge = Over("\x80\x80\x80\x80\x08");
  EXPECT_FALSE(W::ReadBytes(&huge, &value));
  Cord cord;
  CodedInputStream cord_input = Over("\x02hi");
  EXPECT(W::ReadBytes(&cord_input, &cord));
  EXPECT_EQ(cord, Cord("hi"));
}

bool ZeroOrOne(int v) { return v == 0 || v == 1; }

TEST_CASE("Packed enums drop or keep rejected values as unpacked fields") {
  const std::string packed("\x03\x00\x05\x01", 4);
  RepeatedField<int> values;
  CodedInputStream dropping = Over(packed);
  EXPECT(W::ReadPackedEnumNoInline(&dropping, &ZeroOrOne, &values));
  EXPECT_EQ(values.size(), 2);
  values.Clear();
  CodedInputStream keeping = Over(std::string("\x0a\x00\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11));
  std::string unknown = Written([&](CodedOutputStream* o) {
    EXPECT(W::ReadPackedEnumPreserveUnknowns(&keeping, 1, &ZeroOrOne, o, &values));
  });
  EXPECT_EQ(values.size(), 1);
  EXPECT_EQ(unknown, std::string("\x08\xff\xff\xff\xff\x0f", 6));
}

TEST_CASE("The UTF-8 check logs one line that joins its pieces and ends with the stack trace") {
  EXPECT(W::VerifyUtf8String("ok", 2, W::OPERATION_PARSE, "name"));
  testing::LogLines log;
  EXPECT_FALSE(W::VerifyUtf8String("\xff", 1, W::OPERATION_PARSE, "name"));
  EXPECT_FALSE(W::VerifyUtf8Cord(Cord("\xc0"), W::OPERATION_SERIALIZE, nullptr));
  const std::vector<std::string> lines = log.lines();
  REQUIRE(lines.size() == 2u);
  EXPECT(lines[0].find("String field 'name' contains invalid UTF-8 data when parsing a protocol "
                       "message. Use the 'bytes' type if you intend to send raw bytes. ") == 0);
  EXPECT(lines[1].find("String field contains invalid UTF-8 data when serializing a protocol "
                       "message. Use the 'bytes' type if you intend to send raw bytes. ") == 0);
  EXPECT(lines[0].find("VerifyUtf8String") != std::string::npos);
}

// ---- Typed templates

TEST_CASE("Packed fixed-width reads refuse partial values and bulk-read only within proven limits") {
  RepeatedField<double> doubles;
  CodedInputStream twelve = Over(std::string("\x0c") + std::string(12, '\0'));
  EXPECT_FALSE((W::ReadPackedPrimitiveNoInline<double, W::TYPE_DOUBLE>(&twelve, &doubles)));
  CodedInputStream sixteen = Over(std::string("\x10") + std::string(16, '\0'));
  EXPECT((W::ReadPackedPrimitiveNoInline<double, W::TYPE_DOUBLE>(&sixteen, &doubles)));
  EXPECT_EQ(doubles.size(), 2);
  RepeatedField<double> never_grown;
  CodedInputStream nothing = Over(std::string("\x00", 1));
  EXPECT((W::ReadPackedPrimitiveNoInline<double, W::TYPE_DOUBLE>(&nothing, &never_grown)));
  EXPECT_EQ(never_grown.data(), nullptr);
  CodedInputStream none = Over(std::string("\x00", 1));
  EXPECT((W::ReadPackedPrimitiveNoInline<double, W::TYPE_DOUBLE>(&none, &doubles)));
  EXPECT_EQ(doubles.size(), 2);

  // A limit (the enclosing message's) that leaves room for the payload:
  // the bulk path, cut back when the input ends first.
  const std::string short_bytes = std::string("\x18") + std::string(16, '\x01');
  ArrayInputStream short_stream(short_bytes.data(), static_cast<int>(short_bytes.size()));
  CodedInputStream short_input(&short_stream);
  short_input.PushLimit(100);
  RepeatedField<uint64> values;
  values.Add(9);
  EXPECT_FALSE((W::ReadPackedPrimitiveNoInline<uint64, W::TYPE_FIXED64>(&short_input, &values)));
  EXPECT_EQ(values.size(), 1);
  EXPECT_EQ(values.Capacity(), 4);  // resized for three more, then cut back
  CodedInputStream bulk = Over(std::string("\x10") + std::string(16, '\x01'));
  bulk.PushLimit(17);
  EXPECT((W::ReadPackedPrimitiveNoInline<uint64, W::TYPE_FIXED64>(&bulk, &values)));
  EXPECT_EQ(values.Get(2), 0x0101010101010101ull);

  // A stream without a limit reads one value at a time and reserves nothing
  // for a count the input may not hold.
  const std::string huge = "\x80\x80\x80\x40" + std::string(16, '\x02');
  ArrayInputStream stream(huge.data(), static_cast<int>(huge.size()));
  CodedInputStream unlimited(&stream);
  RepeatedField<uint64> slow;
  EXPECT_FALSE((W::ReadPackedPrimitiveNoInline<uint64, W::TYPE_FIXED64>(&unlimited, &slow)));
  EXPECT_EQ(slow.size(), 2);
  EXPECT_EQ(slow.Capacity(), 4);
}

TEST_CASE("Repeated varint reads take further elements only up to the capacity") {
  // Field 1 varints 1, 2, 3, 4, 5, 6.
  const std::string bytes("\x01\x08\x02\x08\x03\x08\x04\x08\x05\x08\x06", 11);
  CodedInputStream input = Over(bytes);
  RepeatedField<int32> values;
  EXPECT((W::ReadRepeatedPrimitiveNoInline<int32, W::TYPE_INT32>(1, 8, &input, &values)));
  EXPECT_EQ(values.size(), 4);  // the first Add reserved 4
  EXPECT((W::ReadRepeatedPrimitiveNoInline<int32, W::TYPE_INT32>(1, 8, &input, &values)));
  EXPECT_EQ(values.size(), 5);  // full: one element per call
  // Two-byte tags match; tags from 16384 on never do.
  const uint32 big_tag = W::MakeTag(2048, W::WIRETYPE_VARINT);  // 16384
  std::string big = "\x01";
  big += Written([&](CodedOutputStream* o) {
    o->WriteTag(big_tag);
    o->WriteVarint32(2);
  });
  CodedInputStream big_input = Over(big);
  RepeatedField<int32> one;
  EXPECT((W::ReadRepeatedPrimitiveNoInline<int32, W::TYPE_INT32>(3, big_tag, &big_input, &one)));
  EXPECT_EQ(one.size(), 1);
}

TEST_CASE("Repeated fixed-width reads stop at the buffer's end and check the tag size") {
  // Field 22 doubles (tag 177, two bytes): 1.0, 2.0, 3.0 with the last one cut.
  std::string bytes(8, '\0');
  for (int i = 0; i < 2; ++i) {
    bytes += "\xb1\x01";
    bytes += std::string(8, static_cast<char>(i + 1));
  }
  bytes += "\xb1\x01\x05";
  const std::vector<int> blocks = {static_cast<int>(bytes.size())};
  ArrayInputStream stream(bytes.data(), static_cast<int>(bytes.size()));
  CodedInputStream input(&stream);
  RepeatedField<double> values;
  EXPECT((W::ReadRepeatedPrimitiveNoInline<double, W::TYPE_DOUBLE>(2, 177, &input, &values)));
  EXPECT_EQ(values.size(), 3);
  EXPECT_EQ(input.CurrentPosition(), static_cast<int>(bytes.size()) - 3);
  EXPECT_DEATH((W::ReadRepeatedPrimitiveNoInline<double, W::TYPE_DOUBLE>(2, 9, &input, &values)),
               "Check failed: UInt32Size(tag) == tag_size (1 vs. 2)");
}

TEST_CASE("Statically bound message and group readers keep the nesting budget") {
  test::TestAll m;
  m.mutable_nested()->set_id(4);
  m.mutable_grp()->set_x(2);
  EXPECT_EQ(W::MessageSizeNoVirtual(m.nested()), 3);
  EXPECT_EQ(W::GroupSizeNoVirtual(m.grp()), 3);
  EXPECT_EQ(Written([&](CodedOutputStream* o) { W::WriteGroupNoVirtual(20, m.grp(), o); }),
            "\xa3\x01\xa8\x01\x02\xa4\x01");

  test::Nested n;
  CodedInputStream input = Over(std::string("\x02\x08\x07", 3));
  input.SetRecursionLimit(0);
  EXPECT_FALSE(W::ReadMessageNoVirtual(&input, &n));
  CodedInputStream no_depth = Over(std::string("\x02\x08\x07", 3));
  no_depth.SetRecursionLimit(0);
  EXPECT(W::ReadMessageNoVirtualNoRecursionDepth(&no_depth, &n));
  EXPECT_EQ(n.id(), 7);
  CodedInputStream no_count = Over("");
  EXPECT(W::ReadMessageNoVirtualNoRecursionDepth(&no_count, &n));
  CodedInputStream group = Over(std::string("\x08\x01\x1c", 3));
  group.SetRecursionLimit(0);
  EXPECT_FALSE(W::ReadGroupNoVirtual(3, &group, &n));
  CodedInputStream group_no_depth = Over(std::string("\x08\x01\x1c", 3));
  EXPECT(W::ReadGroupNoVirtualNoRecursionDepth(3, &group_no_depth, &n));
  CodedInputStream group_end = Over(std::string("\x08\x01", 2));
  EXPECT_FALSE(W::ReadGroupNoVirtualNoRecursionDepth(3, &group_end, &n));
}

}  // namespace
}  // namespace internal
}  // namespace proto2
