#include "strings/bytestream.h"

#include <string.h>

#include <string>
#include <vector>

#include "strings/bytestream_test_util.h"
#include "strings/memblock.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using strings::ArrayByteSource;
using strings::ByteSink;
using strings::ByteSource;
using strings::CheckedArrayByteSink;
using strings::FragmentedSource;
using strings::GrowingArrayByteSink;
using strings::LimitByteSource;
using strings::StringByteSink;
using strings::UncheckedArrayByteSink;

// The severity letter of the log line in text that contains message.
char SeverityOfLine(const std::string& text, const std::string& message) {
  size_t at = text.find(message);
  if (at == std::string::npos) return '?';
  size_t line_start = text.rfind('\n', at);
  return text[line_start == std::string::npos ? 0 : line_start + 1];
}

// A sink with neither memory of its own nor an override of the defaults.
class RecordingSink : public ByteSink {
 public:
  void Append(const char* bytes, size_t n) override { out.append(bytes, n); }
  std::string out;
};

TEST_CASE("the default CopyTo moves bytes across fragments") {
  FragmentedSource source("abcdefghij", 3);
  RecordingSink sink;
  source.CopyTo(&sink, 7);
  EXPECT_EQ(sink.out, "abcdefg");
  EXPECT_EQ(source.Available(), 3u);
  EXPECT_EQ(source.Peek(), "hij");
}

TEST_CASE("the default CopyTo dies when the source runs dry") {
  EXPECT_DEATH(
      {
        ArrayByteSource source("abc");
        RecordingSink sink;
        source.CopyTo(&sink, 4);
      },
      "ByteSource::CopyTo() overran input.");
  testing::ChildResult child = testing::RunInChild([] {
    ArrayByteSource source("abc");
    RecordingSink sink;
    source.CopyTo(&sink, 4);
  });
  EXPECT(child.died());
  EXPECT_EQ(SeverityOfLine(child.err, "ByteSource::CopyTo() overran input."), 'F');
}

TEST_CASE("ArrayByteSource consumes its view and refuses to skip past it") {
  ArrayByteSource source("hello world");
  EXPECT_EQ(source.Available(), 11u);
  source.Skip(6);
  EXPECT_EQ(source.Peek(), "world");
  EXPECT_DEATH(source.Skip(6), "Check failed: n <= input_.size() (6 vs. 5)");
  source.Skip(5);
  EXPECT(source.Peek().empty());
}

TEST_CASE("LimitByteSource caps another source") {
  ArrayByteSource inner("hello world");
  LimitByteSource source(&inner, 5);
  EXPECT_EQ(source.Peek(), "hello");
  EXPECT_EQ(source.Available(), 5u);
  EXPECT_DEATH(source.Skip(6), "Check failed: n <= limit_ (6 vs. 5)");
  source.Skip(2);
  EXPECT_EQ(source.Peek(), "llo");
  EXPECT_EQ(inner.Available(), 9u);

  ArrayByteSource short_inner("ab");
  LimitByteSource short_source(&short_inner, 5);
  EXPECT_EQ(short_source.Available(), 2u);
}

TEST_CASE("LimitByteSource copies through the underlying source's CopyTo") {
  FragmentedSource inner("abcdefghij", 4);
  LimitByteSource source(&inner, 6);
  RecordingSink sink;
  source.CopyTo(&sink, 6);
  EXPECT_EQ(sink.out, "abcdef");
  EXPECT_EQ(inner.copy_to_calls, 1);
  EXPECT_EQ(source.Available(), 0u);
  EXPECT_DEATH(source.CopyTo(&sink, 1), "Check failed: n <= limit_ (1 vs. 0)");
}

TEST_CASE("the default GetAppendBuffer lends the caller's scratch") {
  RecordingSink sink;
  char scratch[16];
  size_t capacity = 0;
  EXPECT_EQ(sink.GetAppendBuffer(4, 100, scratch, sizeof scratch, &capacity), scratch);
  EXPECT_EQ(capacity, 16u);
  EXPECT_DEATH(sink.GetAppendBuffer(0, 0, scratch, sizeof scratch, &capacity),
               "Check failed: min_capacity >= 1 (0 vs. 1)");
  EXPECT_DEATH(sink.GetAppendBuffer(17, 0, scratch, sizeof scratch, &capacity),
               "Check failed: scratch_capacity >= min_capacity (16 vs. 17)");
}

TEST_CASE("the default AppendMemBlock copies the block's bytes and destroys it") {
  RecordingSink sink;
  EXPECT_EQ(sink.MinAppendMemBlockLength(), 512u);
  EXPECT(sink.ToCordByteSink() == nullptr);
  MallocedMemBlock* block = new MallocedMemBlock(8);
  memcpy(block->data(), "abcdefgh", 8);
  block->DiscardPrefix(2);
  sink.AppendMemBlock(block);  // the leak checker sees whether it was freed
  EXPECT_EQ(sink.out, "cdefgh");
}

TEST_CASE("UncheckedArrayByteSink writes in place without a bound") {
  char buffer[32];
  UncheckedArrayByteSink sink(buffer);
  sink.Append("abc", 3);
  size_t capacity = 0;
  char scratch[4];
  char* area = sink.GetAppendBuffer(2, 10, scratch, sizeof scratch, &capacity);
  EXPECT_EQ(area, buffer + 3);
  EXPECT_EQ(capacity, 10u);
  memcpy(area, "de", 2);
  sink.Append(area, 2);
  sink.Append("f", 1);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_DEATH(sink.Append(buffer + 7, 4),
               "Check failed: !(dest_ <= data && data < (dest_ + n)) "
               "Append() data[] overlaps with dest_[]");
}

TEST_CASE("CheckedArrayByteSink truncates and records the overflow") {
  char buffer[4];
  CheckedArrayByteSink sink(buffer, sizeof buffer);
  sink.Append("abcdef", 6);
  EXPECT_EQ(sink.NumberOfBytesWritten(), 4u);
  EXPECT(sink.Overflowed());
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  sink.Append("x", 1);
  EXPECT_EQ(sink.NumberOfBytesWritten(), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_CASE("CheckedArrayByteSink lends its room, or the scratch when too little is left") {
  char buffer[10];
  CheckedArrayByteSink sink(buffer, sizeof buffer);
  sink.Append("1234567", 7);
  char scratch[8];
  size_t capacity = 0;
  EXPECT_EQ(sink.GetAppendBuffer(4, 4, scratch, sizeof scratch, &capacity), scratch);
  EXPECT_EQ(capacity, 8u);
  // What is appended from the scratch is cut to the room.
  memcpy(scratch, "abcd", 4);
  sink.Append(scratch, 4);
  EXPECT_EQ(std::string(buffer, 10), "1234567abc");
  EXPECT(sink.Overflowed());

  char other[10];
  CheckedArrayByteSink roomy(other, sizeof other);
  roomy.Append("12", 2);
  char* area = roomy.GetAppendBuffer(3, 1000, scratch, sizeof scratch, &capacity);
  EXPECT_EQ(area, other + 2);
  EXPECT_EQ(capacity, 8u);  // the hint is ignored
  memcpy(area, "xyz", 3);
  roomy.Append(area, 3);
  EXPECT_EQ(roomy.NumberOfBytesWritten(), 5u);
  EXPECT_FALSE(roomy.Overflowed());
  EXPECT_EQ(std::string(other, 5), "12xyz");
  EXPECT_DEATH(roomy.Append(other + 1, 1),
               "Check failed: !(outbuf_ <= bytes && bytes < (outbuf_ + capacity_)) "
               "Append() bytes[] overlaps with outbuf_[]");
}

// The room a growing sink has left, read through GetAppendBuffer without
// making it grow.
size_t Room(GrowingArrayByteSink* sink) {
  char scratch[1];
  size_t capacity = 0;
  sink->GetAppendBuffer(1, 1, scratch, 1, &capacity);
  return capacity;
}

TEST_CASE("GrowingArrayByteSink grows by half, or by what is needed when that is more") {
  GrowingArrayByteSink sink(10);
  sink.Append("0123456789a", 11);
  EXPECT_EQ(Room(&sink), 4u);  // capacity 15

  GrowingArrayByteSink big(10);
  big.Append(std::string(30, 'x').data(), 30);  // capacity 30, full
  char scratch[1];
  size_t capacity = 0;
  big.GetAppendBuffer(1, 1, scratch, 1, &capacity);
  EXPECT_EQ(capacity, 15u);  // 30 grew to 45

  size_t n = 0;
  char* bytes = sink.GetBuffer(&n);
  EXPECT_EQ(std::string(bytes, n), "0123456789a");
  delete[] bytes;
}

TEST_CASE("GrowingArrayByteSink takes bytes written into its own area without a copy") {
  GrowingArrayByteSink sink(4);
  char scratch[8];
  size_t capacity = 0;
  char* area = sink.GetAppendBuffer(8, 8, scratch, sizeof scratch, &capacity);
  EXPECT_EQ(capacity, 8u);  // grew from 4 to 8 to make room
  memcpy(area, "abcdefgh", 8);
  sink.Append(area, 8);
  size_t n = 0;
  char* bytes = sink.GetBuffer(&n);
  EXPECT_EQ(bytes, area);
  EXPECT_EQ(std::string(bytes, n), "abcdefgh");
  delete[] bytes;
  // The sink is empty afterwards and can start over.
  sink.Append("z", 1);
  bytes = sink.GetBuffer(&n);
  EXPECT_EQ(std::string(bytes, n), "z");
  delete[] bytes;
}

TEST_CASE("GrowingArrayByteSink refuses bytes from inside its array") {
  EXPECT_DEATH(
      {
        GrowingArrayByteSink sink(10);
        sink.Append("abc", 3);
        char scratch[1];
        size_t capacity;
        char* area = sink.GetAppendBuffer(1, 1, scratch, 1, &capacity);
        sink.Append(area - 3, 2);
      },
      "Check failed: !(buf_ <= bytes && bytes < (buf_ + capacity_)) "
      "Append() bytes[] overlaps with buf_[]");
}

TEST_CASE("GrowingArrayByteSink shrinks in GetBuffer only when large and under three quarters full") {
  struct Case {
    size_t capacity;
    size_t written;
    bool shrinks;
  };
  const Case cases[] = {
      {1000, 600, true},
      {1000, 749, true},
      {1000, 750, false},
      {256, 10, false},
      {257, 10, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.capacity);
    CAPTURE(c.written);
    GrowingArrayByteSink sink(c.capacity);
    std::string bytes(c.written, 'q');
    sink.Append(bytes.data(), bytes.size());
    char scratch[1];
    size_t capacity = 0;
    char* start = sink.GetAppendBuffer(1, 1, scratch, 1, &capacity) - c.written;
    size_t n = 0;
    char* buffer = sink.GetBuffer(&n);
    EXPECT_EQ(n, c.written);
    EXPECT_EQ(buffer != start, c.shrinks);
    EXPECT_EQ(std::string(buffer, n), bytes);
    delete[] buffer;
  }
}

TEST_CASE("StringByteSink adopts bytes written into the area it lent") {
  std::string s = "head";
  StringByteSink sink(&s);
  char scratch[1];
  size_t capacity = 0;
  char* area = sink.GetAppendBuffer(5, 5, scratch, 1, &capacity);
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(s.size(), 4u);  // not lengthened yet
  EXPECT_EQ(area, s.data() + 4);
  memcpy(area, "12345", 5);
  sink.Append(area, 5);
  EXPECT_EQ(s, "head12345");
  EXPECT_EQ(s.data() + 4, area);  // the same storage: no second copy
  sink.Append("!", 1);
  EXPECT_EQ(s, "head12345!");
}

TEST_CASE("StringByteSink grows the string's storage for a large area") {
  std::string s;
  StringByteSink sink(&s);
  char scratch[1];
  size_t capacity = 0;
  char* area = sink.GetAppendBuffer(1, 100000, scratch, 1, &capacity);
  EXPECT_EQ(capacity, 100000u);
  EXPECT_GE(s.capacity(), 100000u);
  memset(area, 'z', 70000);
  sink.Append(area, 70000);
  EXPECT_EQ(s, std::string(70000, 'z'));
}

}  // namespace
