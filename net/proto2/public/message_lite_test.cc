#include "net/proto2/public/message_lite.h"

#include <string>

#include "base/logging.h"
#include "net/proto2/internal/test_messages.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using io::ArrayInputStream;
using io::ArrayOutputStream;
using io::CodedInputStream;
using io::CodedOutputStream;
using test::Nested;
using test::TestAll;

const char kMissingText[] =
    "Can't parse message of type \"proto2.test.Nested\" because it is missing required "
    "fields: (cannot determine missing fields for lite message)";

// A message whose size and written bytes a test chooses: the sizes it
// reports in turn, and the bytes its writer emits.
class Scripted : public MessageLite {
 public:
  std::string GetTypeName() const override { return "a.B"; }
  using MessageLite::New;
  MessageLite* New() const override { return new Scripted; }
  void Clear() override {}
  bool IsInitialized() const override { return initialized; }
  void CheckTypeAndMergeFrom(const MessageLite&) override {}
  bool MergePartialFromCodedStream(CodedInputStream*) override { return true; }
  int ByteSize() const override {
    cached = sizes[calls < 1 ? calls : 1];
    ++calls;
    return cached;
  }
  void SerializeWithCachedSizes(CodedOutputStream* output) const override {
    output->WriteRaw(std::string(written, 'x').data(), written);
  }
  uint8* SerializeWithCachedSizesToArray(uint8* target) const override {
    for (int i = 0; i < written; ++i) *target++ = 'x';
    return target;
  }
  int GetCachedSize() const override { return cached; }

  bool initialized = true;
  int sizes[2] = {3, 3};
  int written = 3;
  mutable int calls = 0;
  mutable int cached = 0;
};

std::string FullMessageBytes() {
  TestAll m;
  m.set_i32(-5);
  m.set_s64(-7);
  m.set_db(2.5);
  m.set_str1("hello");
  m.mutable_nested()->set_id(3);
  m.mutable_packed_i32()->Add(1);
  m.mutable_packed_i32()->Add(300);
  m.mutable_grp()->set_x(9);
  return m.SerializeAsString();
}

TEST_CASE("Parsing logs the missing-fields text only when the bytes parsed") {
  Nested n;
  {
    testing::LogLines log;
    EXPECT_FALSE(n.ParseFromString(""));
    EXPECT_EQ(log.Count(kMissingText), 1);
  }
  {
    testing::LogLines log;
    EXPECT_FALSE(n.ParseFromString(std::string("\x08", 1)));  // truncated varint
    EXPECT_FALSE(n.ParseFromString(std::string("\x08\x01\x0c", 3)));  // ends at end-group
    EXPECT_EQ(log.lines().size(), 0u);
  }
  {
    testing::LogLines log;
    EXPECT(n.ParsePartialFromString(std::string("\x12\x01z", 3)));
    EXPECT_EQ(n.name(), "z");
    EXPECT_EQ(log.lines().size(), 0u);
  }
  TestAll empty;
  EXPECT(empty.ParseFromString(""));
}

TEST_CASE("An end-group tag fails the clean-end entry points but not the coded-stream ones") {
  const std::string bytes("\x08\x01\x0c", 3);
  Nested n;
  EXPECT_FALSE(n.ParseFromString(bytes));
  EXPECT_FALSE(n.ParseFromArray(bytes.data(), 3));
  CodedInputStream input(reinterpret_cast<const uint8*>(bytes.data()), 3);
  EXPECT(n.ParseFromCodedStream(&input));
  EXPECT_FALSE(input.ConsumedEntireMessage());
  EXPECT_EQ(n.id(), 1);
}

TEST_CASE("Merge forms keep what is there; parse forms replace it") {
  const std::string bytes = FullMessageBytes();
  TestAll m;
  EXPECT(m.ParseFromStringPiece(bytes));
  EXPECT(m.MergeFromStringPiece(bytes));
  EXPECT_EQ(m.packed_i32().size(), 4);
  EXPECT(m.ParseFromStringPiece(bytes));
  EXPECT_EQ(m.packed_i32().size(), 2);
  EXPECT_EQ(m.str1(), "hello");
  EXPECT_EQ(m.s64(), -7);
  EXPECT_EQ(m.grp().x(), 9);
  EXPECT_EQ(m.SerializeAsString(), bytes);
  TestAll aliased;
  EXPECT(aliased.ParseFromStringWithAliasing(bytes));
  EXPECT_EQ(aliased.SerializeAsString(), bytes);
}

TEST_CASE("Bounded stream parses need the exact size, and leave the stream after it") {
  Nested n;
  n.set_id(1);
  n.set_name("ab");
  const std::string one = n.SerializeAsString();  // 08 01 12 02 61 62
  const std::string bytes = one + "tail";
  const struct {
    int size;
    bool ok;
  } kCases[] = {{6, true}, {2, true}, {3, false}, {5, false}, {11, false}, {-1, false}};
  for (const auto& c : kCases) {
    CAPTURE(c.size);
    ArrayInputStream input(bytes.data(), static_cast<int>(bytes.size()));
    Nested parsed;
    EXPECT_EQ(parsed.ParseFromBoundedZeroCopyStream(&input, c.size), c.ok);
    if (c.ok) EXPECT_EQ(input.ByteCount(), c.size);
  }
  ArrayInputStream input(bytes.data(), static_cast<int>(bytes.size()));
  Nested parsed;
  EXPECT(parsed.ParseFromBoundedZeroCopyStreamWithAliasing(&input, 6));
  EXPECT_EQ(parsed.name(), "ab");
}

TEST_CASE("Serialising to arrays, strings and streams") {
  const std::string bytes = FullMessageBytes();
  TestAll m;
  REQUIRE(m.ParseFromString(bytes));
  const int size = m.ByteSize();
  std::string array(size + 4, '-');
  EXPECT_FALSE(m.SerializeToArray(&array[0], size - 1));
  EXPECT_EQ(array, std::string(size + 4, '-'));
  EXPECT(m.SerializeToArray(&array[0], size + 4));
  EXPECT_EQ(array, bytes + "----");

  std::string s = "old";
  EXPECT(m.AppendToString(&s));
  EXPECT_EQ(s, "old" + bytes);
  EXPECT(m.SerializeToString(&s));
  EXPECT_EQ(s, bytes);

  // A stream with blocks too small for the whole message takes the
  // stream writer.
  std::string out(bytes.size(), '\0');
  {
    ArrayOutputStream stream(&out[0], static_cast<int>(out.size()), 7);
    EXPECT(m.SerializeToZeroCopyStream(&stream));
  }
  EXPECT_EQ(out, bytes);
  std::string too_small(3, '\0');
  ArrayOutputStream tiny(&too_small[0], 3);
  EXPECT_FALSE(m.SerializePartialToZeroCopyStream(&tiny));
}

TEST_CASE("Serialising a message with missing required fields") {
  Nested n;
  EXPECT_EQ(n.SerializePartialAsString(), "");
  std::string s;
  EXPECT(n.SerializePartialToString(&s));
  EXPECT_DEATH(n.SerializeToString(&s),
               "Check failed: IsInitialized() Can't serialize message of type "
               "\"proto2.test.Nested\" because it is missing required fields: (cannot "
               "determine missing fields for lite message)");
}

TEST_CASE("A negative byte size fails with the overflow text and writes nothing") {
  Scripted m;
  m.sizes[0] = m.sizes[1] = -5;
  testing::LogLines log;
  EXPECT_EQ(m.SerializeAsString(), "");
  std::string s = "kept";
  EXPECT_FALSE(m.AppendPartialToString(&s));
  EXPECT_EQ(s, "kept");
  char array[8];
  EXPECT_FALSE(m.SerializePartialToArray(array, 8));
  std::string out(8, '\0');
  ArrayOutputStream stream(&out[0], 8);
  CodedOutputStream coded(&stream);
  EXPECT_FALSE(m.SerializePartialToCodedStream(&coded));
  EXPECT_EQ(log.Count("Error computing ByteSize (possible overflow?)."), 3);
}

TEST_CASE("Sizes that change or disagree with the bytes written stop the process") {
  Scripted changed;
  changed.sizes[1] = 4;
  changed.written = 5;
  EXPECT_DEATH(changed.SerializeAsString(),
               "Check failed: byte_size_before_serialization == byte_size_after_serialization "
               "(3 vs. 4) a.B was modified concurrently during serialization.");
  Scripted wrong;
  wrong.written = 2;
  EXPECT_DEATH(wrong.SerializeAsString(),
               "Check failed: bytes_produced_by_serialization == byte_size_before_serialization "
               "(2 vs. 3) Byte size calculation and serialization were inconsistent.  This may "
               "indicate a bug in protocol messages or it may be caused by concurrent "
               "modification of a.B.");
  Scripted overrun;
  overrun.written = 4;
  uint8 target[8];
  overrun.ByteSize();
  EXPECT_DEATH(overrun.MessageLite::SerializeWithCachedSizesToArray(target),
               "Check failed: !coded_out.HadError() ");
}

TEST_CASE("New with an arena hands a heap object to the arena") {
  Arena arena;
  Scripted prototype;
  MessageLite* m = prototype.New(&arena);
  EXPECT_EQ(m->GetArena(), nullptr);
  EXPECT_EQ(m->GetMaybeArenaPointer(), nullptr);
  delete prototype.New(nullptr);
}

}  // namespace
}  // namespace proto2
