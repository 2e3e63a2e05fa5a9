#include "net/proto2/public/unknown_field_set.h"

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "net/proto2/internal/field_skipper.h"
#include "net/proto2/internal/wire_format.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/repeated_field.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using internal::CodedOutputStreamFieldSkipper;
using internal::FieldSkipper;
using internal::UnknownFieldSetFieldSkipper;
using internal::WireFormat;
using io::CodedInputStream;
using io::CodedOutputStream;
using io::StringOutputStream;

std::string Serialized(const UnknownFieldSet& set) {
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream output(&stream);
    WireFormat::SerializeUnknownFields(set, &output);
  }
  std::string array(WireFormat::ComputeUnknownFieldsSize(set), '\0');
  uint8* start = reinterpret_cast<uint8*>(&array[0]);
  EXPECT_EQ(WireFormat::SerializeUnknownFieldsToArray(set, start) - start,
            static_cast<long>(array.size()));
  EXPECT_EQ(array, out);
  return out;
}

TEST_CASE("Unknown fields read from the wire are written back byte for byte") {
  const struct {
    std::string bytes;
    UnknownField::Type type;
  } kCases[] = {
      {"\x08\x96\x01", UnknownField::TYPE_VARINT},
      {std::string("\x15\x01\x02\x03\x04", 5), UnknownField::TYPE_FIXED32},
      {std::string("\x19\x01\x02\x03\x04\x05\x06\x07\x08", 9), UnknownField::TYPE_FIXED64},
      {"\x22\x02hi", UnknownField::TYPE_LENGTH_DELIMITED},
      {std::string("\x1b\x08\x01\x1c", 4), UnknownField::TYPE_GROUP},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.bytes);
    UnknownFieldSet set;
    REQUIRE(set.ParseFromString(c.bytes));
    REQUIRE(set.field_count() == 1);
    EXPECT_EQ(set.field(0).type(), c.type);
    EXPECT_EQ(Serialized(set), c.bytes);
    EXPECT_EQ(WireFormat::ComputeUnknownFieldsSize(set), static_cast<int>(c.bytes.size()));
  }
  UnknownFieldSet set;
  REQUIRE(set.ParseFromString("\x08\x96\x01"));
  EXPECT_EQ(set.field(0).number(), 1);
  EXPECT_EQ(set.field(0).varint(), 150u);
  UnknownFieldSet group;
  REQUIRE(group.ParseFromString(std::string("\x1b\x08\x01\x1c", 4)));
  EXPECT_EQ(group.field(0).group().field(0).varint(), 1u);
  EXPECT_DEATH(set.field(0).fixed32(), "type() == TYPE_FIXED32");
}

TEST_CASE("Malformed input fails and a merge leaves the set as it was") {
  const std::string kBad[] = {
      std::string("\x0c", 1),               // end-group at the top
      std::string("\x1b\x08\x01\x24", 4),   // group closed by another number
      "\x0e",                               // wire type 6
      "\x0f",                               // wire type 7
      "\x12\x05zz",                         // truncated string
  };
  for (const std::string& bytes : kBad) {
    CAPTURE(bytes);
    UnknownFieldSet set;
    set.AddVarint(9, 9);
    CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()),
                           static_cast<int>(bytes.size()));
    EXPECT_FALSE(set.MergeFromCodedStream(&input));
    EXPECT_EQ(set.field_count(), 1);
  }
  UnknownFieldSet empty;
  EXPECT(empty.ParseFromString(""));
  EXPECT(empty.empty());
  EXPECT_DEATH(empty.field(0), "Check failed: fields_ != __null ");
  EXPECT_EQ(empty.SpaceUsed(), static_cast<int>(sizeof(UnknownFieldSet)));
}

TEST_CASE("Deleting, merging and moving fields") {
  UnknownFieldSet set;
  for (int number : {1, 2, 1, 3}) set.AddVarint(number, number);
  set.DeleteByNumber(1);
  REQUIRE(set.field_count() == 2);
  EXPECT_EQ(set.field(0).number(), 2);
  EXPECT_EQ(set.field(1).number(), 3);
  set.AddLengthDelimited(4, "four");
  set.AddGroup(5)->AddFixed64(6, 7);
  set.MergeFrom(set);
  EXPECT_EQ(set.field_count(), 8);
  EXPECT_EQ(set.field(6).length_delimited(), "four");
  set.mutable_field(6)->mutable_length_delimited()->append("!");
  EXPECT_EQ(set.field(2).length_delimited(), "four");
  EXPECT_EQ(set.field(7).group().field(0).fixed64(), 7u);
  UnknownFieldSet target;
  target.AddVarint(1, 1);
  target.MergeFromAndDestroy(&set);
  EXPECT(set.empty());
  EXPECT_EQ(target.field_count(), 9);
  target.DeleteSubrange(0, 9);
  EXPECT(target.empty());
  EXPECT_EQ(target.field_count(), 0);
  UnknownFieldSet a, b;
  a.AddFixed32(2, 5);
  a.Swap(&b);
  EXPECT(a.empty());
  EXPECT_EQ(b.field(0).fixed32(), 5u);
}

bool ZeroOrOne(int v) { return v == 0 || v == 1; }

TEST_CASE("Packed enums keep valid values and add the others as unknown varints") {
  const std::string bytes("\x0d\x00\x05\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 14);
  CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()),
                         static_cast<int>(bytes.size()));
  UnknownFieldSet set;
  RepeatedField<int> values;
  EXPECT(WireFormat::ReadPackedEnumPreserveUnknowns(&input, 3, &ZeroOrOne, &set, &values));
  EXPECT_EQ(values.size(), 2);
  EXPECT_EQ(values.Get(0), 0);
  EXPECT_EQ(values.Get(1), 1);
  REQUIRE(set.field_count() == 2);
  EXPECT_EQ(set.field(0).varint(), 5u);
  EXPECT_EQ(set.field(1).varint(), ~uint64{0});
  EXPECT_EQ(Serialized(set).size(), 13u);  // the negative value takes ten bytes
}

TEST_CASE("Field skippers drop, keep or copy what they skip") {
  const std::string bytes = "\x08\x05\x12\x02hi";
  {
    CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()), 6);
    FieldSkipper skipper;
    EXPECT(skipper.SkipMessage(&input));
    skipper.SkipUnknownEnum(1, 2);
  }
  {
    CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()), 6);
    UnknownFieldSet set;
    UnknownFieldSetFieldSkipper skipper(&set);
    EXPECT(skipper.SkipField(&input, input.ReadTag()));
    EXPECT(skipper.SkipMessage(&input));
    skipper.SkipUnknownEnum(3, -1);
    EXPECT_EQ(set.field_count(), 3);
    EXPECT_EQ(set.field(2).varint(), ~uint64{0});
    UnknownFieldSetFieldSkipper without_set(nullptr);
    without_set.SkipUnknownEnum(3, 5);  // dropped
  }
  const struct {
    int value;
    std::string bytes;
  } kEnums[] = {{5, "\x18\x05"},
                {-1, std::string("\x18\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11)}};
  for (const auto& e : kEnums) {
    CAPTURE(e.value);
    std::string out;
    {
      StringOutputStream stream(&out);
      CodedOutputStream output(&stream);
      CodedOutputStreamFieldSkipper skipper(&output);
      skipper.SkipUnknownEnum(3, e.value);
    }
    EXPECT_EQ(out, e.bytes);
  }
  std::string copied;
  {
    StringOutputStream stream(&copied);
    CodedOutputStream output(&stream);
    CodedOutputStreamFieldSkipper skipper(&output);
    CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()), 6);
    EXPECT(skipper.SkipMessage(&input));
  }
  EXPECT_EQ(copied, bytes);
}

TEST_CASE("Message-set items are written for length-delimited fields only") {
  UnknownFieldSet set;
  set.AddVarint(1, 1);
  set.AddLengthDelimited(12345, "xyz");
  const std::string expected = std::string("\x0b\x10\xb9\x60\x1a\x03xyz\x0c", 10);
  std::string out;
  {
    StringOutputStream stream(&out);
    CodedOutputStream output(&stream);
    WireFormat::SerializeUnknownMessageSetItems(set, &output);
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(WireFormat::ComputeUnknownMessageSetItemsSize(set), 10);
  std::string array(10, '\0');
  uint8* start = reinterpret_cast<uint8*>(&array[0]);
  EXPECT_EQ(WireFormat::SerializeUnknownMessageSetItemsToArray(set, start), start + 10);
  EXPECT_EQ(array, expected);
}

TEST_CASE("A Cord-backed value is sized and written as a Cord and converted once") {
  UnknownFieldSet set;
  set.AddLengthDelimitedCord(2)->Append("cord bytes");
  const UnknownField& field = set.field(0);
  EXPECT_EQ(field.type(), UnknownField::TYPE_LENGTH_DELIMITED);
  EXPECT_EQ(field.GetLengthDelimitedSize(), 10);
  EXPECT_EQ(field.GetLengthDelimitedDataType(), UnknownField::DATATYPE_CORD);
  UnknownFieldSet copy;
  copy.MergeFrom(set);
  EXPECT_EQ(copy.field(0).GetLengthDelimitedDataType(), UnknownField::DATATYPE_CORD);
  EXPECT_EQ(WireFormat::ComputeUnknownMessageSetItemsSize(set), 4 + 1 + 1 + 10);
  EXPECT(set.SpaceUsedExcludingSelf() > 0);
  EXPECT_EQ(field.GetLengthDelimitedDataType(), UnknownField::DATATYPE_CORD);
  EXPECT_DEATH(field.GetLengthDelimitedCord(),
               "Check failed: state == DATATYPE_LOCKED || state == DATATYPE_WAITING ");
  EXPECT_DEATH(field.UnlockLengthDelimitedAsCord(),
               "Check failed: old_state == DATATYPE_LOCKED || old_state == DATATYPE_WAITING ");

  // Many threads converting at once all see the one string.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { seen[i] = &field.length_delimited(); });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(*seen[0], "cord bytes");
  EXPECT_EQ(field.GetLengthDelimitedDataType(), UnknownField::DATATYPE_STRING);
  EXPECT_EQ(Serialized(set), "\x12\x0a" "cord bytes");
}

TEST_CASE("Copying a field whose Cord another thread holds locked yields an unlocked copy") {
  UnknownFieldSet set;
  set.AddLengthDelimitedCord(7)->Append("v");
  const UnknownField& field = set.field(0);
  REQUIRE(field.LockLengthDelimitedAsCord());
  UnknownFieldSet copy;
  std::thread copier([&] { copy.AddField(field); });
  // The copier waits on the lock; release it as a Cord.
  while (field.GetLengthDelimitedDataType() != UnknownField::DATATYPE_WAITING) {
    std::this_thread::yield();
  }
  field.UnlockLengthDelimitedAsCord();
  copier.join();
  EXPECT_EQ(copy.field(0).GetLengthDelimitedDataType(), UnknownField::DATATYPE_CORD);
  EXPECT_EQ(copy.field(0).length_delimited(), "v");
}

TEST_CASE("The shared empty set is one object") {
  EXPECT_EQ(&UnknownFieldSet::default_instance(), &UnknownFieldSet::default_instance());
  EXPECT(UnknownFieldSet::default_instance().empty());
}

}  // namespace
}  // namespace proto2
