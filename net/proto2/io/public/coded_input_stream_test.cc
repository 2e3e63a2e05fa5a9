#include <limits.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "base/integral_types.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/test_streams.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "net/proto2/public/arena.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/log_lines.h"
#include "testing/test.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::RecordingInputStream;

const uint8* Bytes(const std::string& s) { return reinterpret_cast<const uint8*>(s.data()); }

// The ways a test reads the same bytes: a flat array, or an input stream
// cutting them into blocks of a fixed size.
struct Source {
  std::string name;
  int block_size;  // 0: flat array
};
const Source kSources[] = {{"flat", 0}, {"blocks of 1", 1}, {"blocks of 3", 3},
                           {"blocks of 11", 11}, {"one block", 1 << 20}};

// A coded stream over a copy of bytes as the source says, with its input.
struct Reader {
  Reader(const std::string& bytes_to_read, const Source& source)
      : bytes(bytes_to_read),
        array(bytes.data(), static_cast<int>(bytes.size()), source.block_size) {
    if (source.block_size == 0) {
      coded.reset(new CodedInputStream(Bytes(bytes), static_cast<int>(bytes.size())));
    } else {
      coded.reset(new CodedInputStream(&array));
    }
  }
  const std::string bytes;
  ArrayInputStream array;
  std::unique_ptr<CodedInputStream> coded;
};

TEST_CASE("varint reads: values, 32-bit truncation and malformed input, from every source") {
  const std::string ff9 = std::string(9, '\xFF');
  struct Row {
    std::string bytes;
    bool ok64;
    uint64 value64;
    bool ok32;
    uint32 value32;
  } rows[] = {
      {std::string(1, '\0'), true, 0, true, 0},
      {"\x01", true, 1, true, 1},
      {"\x7F", true, 127, true, 127},
      {"\x80\x01", true, 128, true, 128},
      {"\xAC\x02", true, 300, true, 300},
      {"\xFF\xFF\xFF\xFF\x0F", true, 0xFFFFFFFFu, true, 0xFFFFFFFFu},
      {"\x80\x80\x80\x80\x10", true, 1ull << 32, true, 0},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\x7F", true, (1ull << 49) - 1, true, 0xFFFFFFFFu},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", true, (1ull << 56) - 1, true, 0xFFFFFFFFu},
      {std::string(8, '\xFF') + "\x7F", true, (1ull << 63) - 1, true, 0xFFFFFFFFu},
      // 2^64 - 1, also -1 sign-extended as negative int32 values are written.
      {ff9 + "\x01", true, ~0ull, true, 0xFFFFFFFFu},
      {"\x80\x80\x80\x80\x80\x01", true, 1ull << 35, true, 0},
      // Superfluous zero groups are accepted.
      {std::string("\x95\x80\x80\x80\x80\x80\x80\x80\x80\x00", 10), true, 0x15, true, 0x15},
      // Eleven bytes: too long for either read.
      {ff9 + "\xFF\x01", false, 0, false, 0xFFFFFFFFu},
      // Truncated.
      {"\x80", false, 0, false, 0xFFFFFFFFu},
      {"\xFF\xFF\xFF", false, 0, false, 0xFFFFFFFFu},
      {"", false, 0, false, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    for (const Source& source : kSources) {
      CAPTURE(source.name);
      CAPTURE(row.value64);
      CAPTURE(row.bytes.size());
      {
        Reader reader(row.bytes, source);
        uint64 value = 12345;
        EXPECT_EQ(reader.coded->ReadVarint64(&value), row.ok64);
        if (row.ok64) {
          EXPECT_EQ(value, row.value64);
          EXPECT_EQ(reader.coded->CurrentPosition(), static_cast<int>(row.bytes.size()));
        }
      }
      {
        Reader reader(row.bytes, source);
        uint32 value = 12345;
        EXPECT_EQ(reader.coded->ReadVarint32(&value), row.ok32);
        // A failed 32-bit read leaves all bits set.
        EXPECT_EQ(value, row.value32);
      }
    }
  }
}

TEST_CASE("a varint read stops at the end: AC 02 then nothing") {
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader("\xAC\x02", source);
    uint32 value;
    REQUIRE(reader.coded->ReadVarint32(&value));
    EXPECT_EQ(value, 300u);
    EXPECT_FALSE(reader.coded->ReadVarint32(&value));
  }
}

TEST_CASE("reads past the end consume only the bytes there are, from every source") {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  // Each read asks for more than is left after 10 bytes; the stream then
  // stands at the end, whether the input or the buffer ran out.
  struct Row {
    std::string name;
    bool (*read)(CodedInputStream* input);
  } rows[] = {
      {"Skip", [](CodedInputStream* input) { return input->Skip(2000); }},
      {"Skip within a block", [](CodedInputStream* input) { return input->Skip(991); }},
      {"ReadCord", [](CodedInputStream* input) {
         Cord cord("old");
         return input->ReadCord(&cord, 2000);
       }},
      {"CopyToByteSink, small", [](CodedInputStream* input) {
         std::string out;
         strings::StringByteSink sink(&out);
         return input->CopyToByteSink(&sink, 991);
       }},
      {"ReadString", [](CodedInputStream* input) {
         std::string out;
         return input->ReadString(&out, 2000);
       }},
  };
  for (const Row& row : rows) {
    for (const Source& source : kSources) {
      CAPTURE(row.name);
      CAPTURE(source.name);
      Reader reader(bytes, source);
      REQUIRE(reader.coded->Skip(10));
      EXPECT_FALSE(row.read(reader.coded.get()));
      EXPECT_EQ(reader.coded->CurrentPosition(), 1000);
      // Reading nothing at the end still succeeds.
      std::string empty = "x";
      EXPECT(reader.coded->ReadString(&empty, 0));
      EXPECT_EQ(empty, "");
    }
  }
}

TEST_CASE("values written by the output stream read back, across block boundaries") {
  std::vector<uint64> values;
  uint64 x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back(x >> (x % 64));
  }
  std::string bytes;
  {
    StringOutputStream string_output(&bytes);
    CodedOutputStream output(&string_output);
    for (uint64 v : values) {
      output.WriteVarint64(v);
      output.WriteVarint32(static_cast<uint32>(v));
      output.WriteLittleEndian32(static_cast<uint32>(v >> 3));
      output.WriteLittleEndian64(v * 7);
      output.WriteVarint32SignExtended(static_cast<int32>(v));
    }
  }
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    CodedInputStream& input = *reader.coded;
    for (uint64 v : values) {
      uint64 v64;
      uint32 v32;
      REQUIRE(input.ReadVarint64(&v64));
      EXPECT_EQ(v64, v);
      REQUIRE(input.ReadVarint32(&v32));
      EXPECT_EQ(v32, static_cast<uint32>(v));
      REQUIRE(input.ReadLittleEndian32(&v32));
      EXPECT_EQ(v32, static_cast<uint32>(v >> 3));
      REQUIRE(input.ReadLittleEndian64(&v64));
      EXPECT_EQ(v64, v * 7);
      REQUIRE(input.ReadVarint32(&v32));
      EXPECT_EQ(static_cast<int32>(v32), static_cast<int32>(v));
    }
    uint32 v32;
    EXPECT_FALSE(input.ReadLittleEndian32(&v32));
    EXPECT_EQ(input.CurrentPosition(), static_cast<int>(bytes.size()));
  }
}

TEST_CASE("tags: a zero byte ends the read without a clean end; a limit ends it cleanly") {
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    {
      Reader reader(std::string("\x00\x08", 2), source);
      EXPECT_EQ(reader.coded->ReadTag(), 0u);
      EXPECT_FALSE(reader.coded->ConsumedEntireMessage());
      EXPECT_EQ(reader.coded->ReadTag(), 8u);  // the zero was consumed
    }
    {
      Reader reader("\x08\x96\x01\x08\x01", source);
      CodedInputStream& input = *reader.coded;
      const CodedInputStream::Limit outer = input.PushLimit(3);
      EXPECT_EQ(input.ReadTag(), 8u);
      EXPECT(input.LastTagWas(8));
      uint32 value;
      REQUIRE(input.ReadVarint32(&value));
      EXPECT_EQ(value, 150u);
      EXPECT_EQ(input.ReadTag(), 0u);
      EXPECT(input.ConsumedEntireMessage());
      EXPECT(input.LastTagWas(0));
      input.PopLimit(outer);
      EXPECT_FALSE(input.ConsumedEntireMessage());
      EXPECT_EQ(input.ReadTag(), 8u);
      // The end of the input is a clean end too.
      REQUIRE(input.ReadVarint32(&value));
      EXPECT_EQ(input.ReadTag(), 0u);
      EXPECT(input.ConsumedEntireMessage());
    }
  }
}

TEST_CASE("ReadTagBelowCutoff reports whether the tag lies in 1..cutoff") {
  struct Row {
    std::string bytes;
    uint32 cutoff;
    uint32 tag;
    bool in_range;
  } rows[] = {
      {"\x08", 127, 8, true},          {"\x08", 7, 8, false},
      {"\x7F", 200, 127, true},        {"\x96\x01", 16383, 150, true},
      {"\x96\x01", 149, 150, false},   {"\x96\x01", 100, 150, false},
      {"\x80\x80\x01", 20000, 16384, true}, {"\x80\x80\x01", 16384, 16384, true},
      {"\x80\x80\x01", 16383, 16384, false}, {std::string(1, '\0'), 127, 0, false},
      {"", 127, 0, false},
  };
  for (const Row& row : rows) {
    for (const Source& source : kSources) {
      CAPTURE(source.name);
      CAPTURE(row.tag);
      CAPTURE(row.cutoff);
      Reader reader(row.bytes, source);
      const std::pair<uint32, bool> result = reader.coded->ReadTagBelowCutoff(row.cutoff);
      EXPECT_EQ(result.first, row.tag);
      EXPECT_EQ(result.second, row.in_range);
      EXPECT(reader.coded->LastTagWas(row.tag));
    }
  }
}

TEST_CASE("TryConsumeTag consumes exactly the expected one- or two-byte tag") {
  const std::string bytes = "\x08\x96\x01\x10";
  CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
  EXPECT_FALSE(input.TryConsumeTag(16));
  EXPECT(input.TryConsumeTag(8));
  EXPECT_FALSE(input.TryConsumeTag(151));
  EXPECT(input.TryConsumeTag(150));
  EXPECT(input.LastTagWas(0));  // not changed
  EXPECT(input.TryConsumeTag(16));
  EXPECT_FALSE(input.TryConsumeTag(16));
}

TEST_CASE("a pushed limit never widens the one around it") {
  const std::string bytes(100, 'a');
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    CodedInputStream& input = *reader.coded;
    EXPECT_EQ(input.BytesUntilLimit(), source.block_size == 0 ? 100 : -1);
    const CodedInputStream::Limit outer = input.PushLimit(10);
    EXPECT_EQ(input.BytesUntilLimit(), 10);
    REQUIRE(input.Skip(4));
    for (int wider : {50, -1, INT_MAX}) {
      CAPTURE(wider);
      const CodedInputStream::Limit inner = input.PushLimit(wider);
      EXPECT_EQ(input.BytesUntilLimit(), 6);
      input.PopLimit(inner);
    }
    const CodedInputStream::Limit inner = input.PushLimit(2);
    EXPECT_EQ(input.BytesUntilLimit(), 2);
    // Skipping past a limit consumes up to it.
    EXPECT_FALSE(input.Skip(5));
    EXPECT_EQ(input.CurrentPosition(), 6);
    EXPECT(input.ExpectAtEnd());
    input.PopLimit(inner);
    EXPECT_FALSE(input.ExpectAtEnd());
    EXPECT_FALSE(input.Skip(5));
    EXPECT_EQ(input.CurrentPosition(), 10);
    input.PopLimit(outer);
    EXPECT(input.Skip(90));
    EXPECT_FALSE(input.Skip(1));
    EXPECT_FALSE(input.Skip(-1));
  }
}

TEST_CASE("ReadLengthAndPushLimit: a length of 2^31 or more pushes no tighter limit") {
  const std::string bytes = std::string("\x03", 1) + "abcdef";
  CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
  const CodedInputStream::Limit outer = input.ReadLengthAndPushLimit();
  EXPECT_EQ(input.BytesUntilLimit(), 3);
  input.PopLimit(outer);

  const std::string huge = "\x80\x80\x80\x80\x08xyz";  // 2^31
  CodedInputStream big(Bytes(huge), static_cast<int>(huge.size()));
  big.ReadLengthAndPushLimit();
  EXPECT_EQ(big.BytesUntilLimit(), 3);  // the array's end still rules
}

TEST_CASE("nesting: the 101st level fails; a new limit keeps levels in use") {
  CodedInputStream input(Bytes(""), 0);
  for (int i = 0; i < 100; ++i) REQUIRE(input.IncrementRecursionDepth());
  EXPECT_FALSE(input.IncrementRecursionDepth());
  input.DecrementRecursionDepth();
  input.DecrementRecursionDepth();
  EXPECT(input.IncrementRecursionDepth());

  CodedInputStream limited(Bytes(""), 0);
  REQUIRE(limited.IncrementRecursionDepth());
  REQUIRE(limited.IncrementRecursionDepth());
  limited.SetRecursionLimit(5);
  for (int i = 0; i < 3; ++i) EXPECT(limited.IncrementRecursionDepth());
  EXPECT_FALSE(limited.IncrementRecursionDepth());

  CodedInputStream unused(Bytes(""), 0);
  unused.DecrementRecursionDepth();  // nothing was taken: no effect
  for (int i = 0; i < 100; ++i) REQUIRE(unused.IncrementRecursionDepth());
  EXPECT_FALSE(unused.IncrementRecursionDepth());

  EXPECT_DEATH(
      {
        CodedInputStream stream(Bytes(""), 0);
        stream.DecrementRecursionDepthAndPopLimit(stream.PushLimit(0));
      },
      "recursion_budget_ < recursion_limit_");
  EXPECT_DEATH(
      {
        CodedInputStream stream(Bytes(""), 0);
        stream.UnsafeDecrementRecursionDepth();
      },
      "recursion_budget_ < recursion_limit_");
}

TEST_CASE("a nested region: the budget is taken with the limit and given back with it") {
  const std::string bytes = "\x02\x08\x01\x10";
  CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
  input.SetRecursionLimit(1);
  uint32 length;
  REQUIRE(input.ReadVarint32(&length));
  const std::pair<CodedInputStream::Limit, int> pushed =
      input.IncrementRecursionDepthAndPushLimit(length);
  EXPECT_EQ(pushed.second, 0);
  EXPECT_EQ(input.ReadTag(), 8u);
  uint32 value;
  REQUIRE(input.ReadVarint32(&value));
  EXPECT_EQ(input.ReadTag(), 0u);
  EXPECT(input.DecrementRecursionDepthAndPopLimit(pushed.first));
  EXPECT_EQ(input.ReadTag(), 16u);
  EXPECT(input.IncrementRecursionDepth());
  EXPECT_FALSE(input.IncrementRecursionDepth());
}

// Reads everything the stream has, block by block.
void Drain(CodedInputStream* input) {
  const void* data;
  int size;
  while (input->GetDirectBufferPointer(&data, &size)) input->Advance(size);
}

// Lends the same buffer forever.
class EndlessInputStream : public ZeroCopyInputStream {
 public:
  explicit EndlessInputStream(int block_size) : block_(block_size, 'e') {}
  bool Next(const void** data, int* size) override {
    *data = block_.data();
    *size = static_cast<int>(block_.size());
    count_ += *size;
    return true;
  }
  void BackUp(int count) override {
    backups.push_back(count);
    count_ -= count;
  }
  bool Skip(int count) override {
    count_ += count;
    return true;
  }
  int64 ByteCount() const override { return count_; }

  std::vector<int> backups;

 private:
  std::string block_;
  int64 count_ = 0;
};

TEST_CASE("the total-bytes limit stops a read with an error and is not a clean end") {
  const std::string bytes(20, '\x01');
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    testing::LogLines log;
    Reader reader(bytes, source);
    CodedInputStream& input = *reader.coded;
    input.SetTotalBytesLimit(10, -1);
    EXPECT_EQ(input.BytesUntilTotalBytesLimit(), 10);
    REQUIRE(input.Skip(10));
    uint32 value;
    EXPECT_FALSE(input.ReadVarint32(&value));
    EXPECT_EQ(input.ReadTag(), 0u);
    EXPECT_FALSE(input.ConsumedEntireMessage());
    EXPECT_EQ(log.Count("A protocol message was rejected because it was too big (more than 10 "
                        "bytes).  To increase the limit (or to disable these warnings), see "
                        "CodedInputStream::SetTotalBytesLimit() in "
                        "net/proto2/io/public/coded_stream.h."),
              2);
  }
}

TEST_CASE("the total-bytes limit is never set below what was read, and then never warns") {
  testing::LogLines log;
  {
    const std::string bytes(100, '\x01');
    ArrayInputStream array(bytes.data(), 100, 8);
    CodedInputStream input(&array);
    REQUIRE(input.Skip(8));
    input.SetTotalBytesLimit(5, -1);
    EXPECT_EQ(input.BytesUntilTotalBytesLimit(), 0);
    uint32 value;
    EXPECT_FALSE(input.ReadVarint32(&value));
    EXPECT_EQ(input.CurrentPosition(), 8);
  }
  {
    // 40 MiB, past the default warning threshold of 32 MiB.
    EndlessInputStream endless(1 << 20);
    CodedInputStream input(&endless);
    input.SetTotalBytesLimit(INT_MAX, -1);
    EXPECT_EQ(input.BytesUntilTotalBytesLimit(), -1);
    input.PushLimit(40 << 20);
    Drain(&input);
    EXPECT_EQ(input.CurrentPosition(), 40 << 20);
  }
  EXPECT_EQ(log.Count("dangerously large"), 0);
  EXPECT_EQ(log.Count("The total number of bytes read was"), 0);
}

TEST_CASE("the size warning is given once per stream, with a summary at the end") {
  const std::string bytes(1000, '\x01');
  testing::LogLines log;
  {
    ArrayInputStream array(bytes.data(), 1000, 100);
    CodedInputStream input(&array);
    input.SetTotalBytesLimit(INT_MAX, 250);
    Drain(&input);
  }
  EXPECT_EQ(log.Count("Reading dangerously large protocol message (at least 250 bytes).  For "
                      "security and performance reasons, you should break this message up into "
                      "multiple messages.  If you wish to disable this warning, see "
                      "proto2::io::CodedInputStream::SetTotalBytesLimit()."),
            1);
  EXPECT_EQ(log.Count("The total number of bytes read was 1000"), 1);

  testing::LogLines limited_log;
  {
    ArrayInputStream array(bytes.data(), 1000, 100);
    CodedInputStream input(&array);
    input.SetTotalBytesLimit(5000, 250);
    Drain(&input);
  }
  EXPECT_EQ(limited_log.Count("Reading dangerously large protocol message.  If the message turns "
                              "out to be larger than 5000 bytes, parsing will be halted for "
                              "security reasons.  To increase the limit (or to disable these "
                              "warnings), see CodedInputStream::SetTotalBytesLimit() in "
                              "net/proto2/io/public/coded_stream.h."),
            1);
  EXPECT_EQ(limited_log.Count("The total number of bytes read was 1000"), 1);
}

TEST_CASE("the size warning carries a stack trace for its first 20 occurrences only") {
  // The count is process-wide: it must start from zero.
  if (!testing::RunningInFreshProcess(
          "the size warning carries a stack trace for its first 20 occurrences only")) {
    return;
  }
  const std::string bytes(300, '\x01');
  testing::LogLines log;
  for (int i = 0; i < 22; ++i) {
    ArrayInputStream array(bytes.data(), 300, 100);
    CodedInputStream input(&array);
    input.SetTotalBytesLimit(INT_MAX, 150);
    Drain(&input);
  }
  int warnings = 0;
  for (const testing::LogLines::Line& line : log.entries()) warnings += line.severity == 1;
  // Each stream gives the warning and the summary; the first 20 also a
  // stack trace.
  EXPECT_EQ(warnings, 22 * 2 + 20);
  EXPECT_EQ(log.Count("Reading dangerously large"), 22);
}

TEST_CASE("nothing reads past the 2,147,483,647th byte; the cut-off bytes are given back") {
  EndlessInputStream endless(1 << 20);
  {
    CodedInputStream input(&endless);
    input.SetTotalBytesLimit(INT_MAX, -1);
    Drain(&input);
    EXPECT_EQ(input.CurrentPosition(), INT_MAX);
    uint32 value;
    EXPECT_FALSE(input.ReadVarint32(&value));
    EXPECT_EQ(input.ReadTag(), 0u);
  }
  // 2048 blocks of 1 MiB hold one byte more than the cap.
  EXPECT_EQ(endless.backups, std::vector<int>{1});
  EXPECT_EQ(endless.ByteCount(), INT_MAX);

  EndlessInputStream skipped(1 << 20);
  {
    CodedInputStream input(&skipped);
    input.SetTotalBytesLimit(INT_MAX, -1);
    EXPECT(input.Skip(INT_MAX - 10));
    EXPECT_FALSE(input.Skip(11));
    EXPECT_EQ(input.CurrentPosition(), INT_MAX);
  }
}

TEST_CASE("destroying the stream hands unread bytes back to the input") {
  const std::string bytes = "0123456789";
  ArrayInputStream array(bytes.data(), 10);
  {
    CodedInputStream input(&array);
    REQUIRE(input.Skip(3));
  }
  EXPECT_EQ(array.ByteCount(), 3);
  {
    // Bytes cut off by a limit go back too.
    CodedInputStream input(&array);
    input.PushLimit(2);
    uint32 value;
    REQUIRE(input.ReadVarint32(&value));
    EXPECT_EQ(value, static_cast<uint32>('3'));
  }
  EXPECT_EQ(array.ByteCount(), 4);
  const void* data;
  int size;
  REQUIRE(array.Next(&data, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "456789");
}

TEST_CASE("ReadRaw copies across blocks and keeps what it copied on failure") {
  const std::string bytes = "abcdefghij";
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    char out[12] = {};
    REQUIRE(reader.coded->ReadRaw(out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_FALSE(reader.coded->ReadRaw(out, 8));
    EXPECT_EQ(std::string(out, 6), "efghij");
    EXPECT_FALSE(reader.coded->ReadRaw(out, -1));
  }
}

TEST_CASE("aliasing is enabled only over inputs that allow it") {
  const std::string bytes = "abcdef";
  std::string scratch;
  StringPiece piece;
  {
    CodedInputStream flat(Bytes(bytes), 6);
    flat.EnableAliasing(true);
    REQUIRE(flat.ReadStringPiece(&piece, 3, &scratch));
    EXPECT_EQ(piece.data(), bytes.data());
  }
  {
    RecordingInputStream input(bytes, {6}, /*allows_aliasing=*/false);
    CodedInputStream coded(&input);
    coded.EnableAliasing(true);
    REQUIRE(coded.ReadStringPiece(&piece, 3, &scratch));
    EXPECT_EQ(piece.data(), scratch.data());
    EXPECT_EQ(piece, "abc");
  }
  {
    CodedInputStream flat(Bytes(bytes), 6);
    REQUIRE(flat.ReadStringPiece(&piece, 3, &scratch));
    EXPECT_EQ(piece.data(), scratch.data());
    EXPECT_FALSE(flat.ReadStringPiece(&piece, 4, &scratch));
    EXPECT(flat.ReadStringPiece(4, &scratch).data() == nullptr);
    EXPECT_FALSE(flat.ReadStringPiece(&piece, -1, &scratch));
  }
}

TEST_CASE("misuse of the in-place decoders stops the process") {
  const std::string bytes = "\x05\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
  EXPECT_DEATH(
      {
        CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
        input.ReadTagFallback(0x06);
      },
      "first_byte_or_zero == buffer_[0]");
  EXPECT_DEATH(
      {
        CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
        input.ReadTagFallback(0x05);
      },
      "Check failed: first_byte & 0x80 == 0x80 ");
  EXPECT_DEATH(
      {
        CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
        input.ReadVarint32Fallback(0);
      },
      "first_byte_or_zero != 0 (0 vs. 0) Caller should provide us with *buffer_ when buffer is "
      "non-empty");
  EXPECT_DEATH(
      {
        CodedInputStream input(Bytes(bytes), static_cast<int>(bytes.size()));
        input.ReadVarint32Fallback(0x85);
      },
      "*buffer == first_byte");
}

// ---- Strings, Cords, byte sinks and aliased arrays

TEST_CASE("ReadString replaces the string, within a block or across blocks") {
  const std::string bytes = "hello, world";
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    std::string out = "previous contents";
    REQUIRE(reader.coded->ReadString(&out, 0));
    EXPECT_EQ(out, "");
    REQUIRE(reader.coded->ReadString(&out, 5));
    EXPECT_EQ(out, "hello");
    EXPECT_FALSE(reader.coded->ReadString(&out, -1));
    EXPECT_FALSE(reader.coded->ReadString(&out, 10));
    EXPECT_EQ(out, ", world");  // what was there
  }
}

TEST_CASE("ReadString reserves only what a limit proves") {
  const std::string bytes(100, 'x');
  {
    // No limit: a huge length grows the string only as bytes arrive.
    RecordingInputStream input(bytes, {7});
    CodedInputStream coded(&input);
    std::string out;
    EXPECT_FALSE(coded.ReadString(&out, 1 << 30));
    EXPECT_LT(out.capacity(), 1000u);
  }
  {
    // A length beyond the limit: no reservation either.
    RecordingInputStream input(bytes, {7});
    CodedInputStream coded(&input);
    coded.PushLimit(50);
    std::string out;
    EXPECT_FALSE(coded.ReadString(&out, 1 << 30));
    EXPECT_EQ(out.size(), 50u);
    EXPECT_LT(out.capacity(), 1000u);
  }
  {
    // A length the limit allows is reserved at once.
    RecordingInputStream input(bytes, {7});
    CodedInputStream coded(&input);
    coded.PushLimit(90);
    std::string out;
    REQUIRE(coded.ReadString(&out, 80));
    EXPECT_EQ(out, std::string(80, 'x'));
    EXPECT_EQ(out.capacity(), 80u);  // one allocation, not growth by appends
  }
}

TEST_CASE("ReadCord replaces the Cord, ReadCordAndAppend appends") {
  const std::string bytes = "0123456789";
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    Cord cord("abc");
    REQUIRE(reader.coded->ReadCord(&cord, 5));
    EXPECT_EQ(cord.ToString(), "01234");
    REQUIRE(reader.coded->ReadCordAndAppend(&cord, 2));
    EXPECT_EQ(cord.ToString(), "0123456");
    REQUIRE(reader.coded->ReadCord(&cord, 0));
    EXPECT(cord.empty());
    Cord failed("abc");
    EXPECT_FALSE(reader.coded->ReadCord(&failed, -1));
    EXPECT(failed.empty());
    EXPECT_FALSE(reader.coded->ReadCord(&failed, 4));
    EXPECT_EQ(failed.ToString(), "789");
  }
}

TEST_CASE("from 512 buffered bytes on, the input itself copies Cord and sink reads") {
  const std::string bytes(600, 'c');
  struct Row {
    int size;
    std::vector<int> copies;  // asked of the input
  } rows[] = {{600, {600}}, {511, {}}, {512, {512}}};
  for (const Row& row : rows) {
    CAPTURE(row.size);
    RecordingInputStream input(bytes, {1000});
    {
      CodedInputStream coded(&input);
      Cord cord("old");
      REQUIRE(coded.ReadCord(&cord, row.size));
      EXPECT_EQ(cord.ToString(), std::string(row.size, 'c'));
      EXPECT_EQ(coded.CurrentPosition(), row.size);
    }
    EXPECT_EQ(input.copies, row.copies);
    EXPECT_EQ(input.ByteCount(), row.size);
  }
  // A flat array copies itself.
  CodedInputStream flat(Bytes(bytes), 600);
  Cord cord;
  REQUIRE(flat.ReadCord(&cord, 600));
  EXPECT_EQ(cord.size(), 600u);
}

TEST_CASE("CopyToByteSink stops at a pushed limit, with the position at the limit") {
  const std::string bytes(1000, 's');
  for (const Source& source : kSources) {
    for (int size : {100, 700}) {
      CAPTURE(source.name);
      CAPTURE(size);
      Reader reader(bytes, source);
      CodedInputStream& input = *reader.coded;
      REQUIRE(input.Skip(10));
      input.PushLimit(size - 60);
      std::string out;
      strings::StringByteSink sink(&out);
      EXPECT_FALSE(input.CopyToByteSink(&sink, size));
      EXPECT_EQ(out.size(), static_cast<size_t>(size - 60));
      EXPECT_EQ(input.CurrentPosition(), 10 + size - 60);
      EXPECT(input.ExpectAtEnd());
    }
  }
}

TEST_CASE("CopyToByteSink across blocks and at the end of the input") {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>('a' + i % 26);
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    std::string out;
    strings::StringByteSink sink(&out);
    REQUIRE(reader.coded->CopyToByteSink(&sink, 5));
    REQUIRE(reader.coded->CopyToByteSink(&sink, 2000));
    uint32 next;
    REQUIRE(reader.coded->ReadVarint32(&next));
    EXPECT_EQ(next, static_cast<uint32>(bytes[2005]));
    EXPECT_FALSE(reader.coded->CopyToByteSink(&sink, 1000));
    EXPECT_EQ(out, bytes.substr(0, 2005) + bytes.substr(2006));
    EXPECT_FALSE(reader.coded->CopyToByteSink(&sink, -1));
  }
}

TEST_CASE("ReadAliasedArray aliases the input when allowed") {
  const std::string bytes = "0123456789";
  CodedInputStream input(Bytes(bytes), 10);
  input.EnableAliasing(true);
  char* array = nullptr;
  int capacity = 0;
  const std::pair<const char*, bool> result = input.ReadAliasedArray(4, &array, &capacity, nullptr);
  EXPECT_EQ(result.first, bytes.data());
  EXPECT(result.second);
  EXPECT(array == nullptr);
  EXPECT_EQ(capacity, 0);
  const char* out = nullptr;
  REQUIRE(input.ReadAliasedArray(&out, 3, &array, &capacity, nullptr));
  EXPECT_EQ(out, bytes.data() + 4);
}

TEST_CASE("ReadAliasedArray grows the caller's array on the heap or on an arena") {
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (const Source& source : kSources) {
    CAPTURE(source.name);
    Reader reader(bytes, source);
    CodedInputStream& input = *reader.coded;
    char* array = new char[4];
    int capacity = 4;
    std::pair<const char*, bool> result = input.ReadAliasedArray(10, &array, &capacity, nullptr);
    EXPECT_EQ(result.first, array);
    EXPECT_FALSE(result.second);  // a new array
    EXPECT_EQ(capacity, 10);
    EXPECT_EQ(std::string(array, 10), "0123456789");
    result = input.ReadAliasedArray(8, &array, &capacity, nullptr);
    EXPECT_EQ(result.first, array);
    EXPECT(result.second);  // in the caller's own array
    EXPECT_EQ(std::string(array, 8), "abcdefgh");

    Arena arena;
    char* old_array = array;
    result = input.ReadAliasedArray(12, &array, &capacity, &arena);
    EXPECT_FALSE(result.second);
    EXPECT_NE(array, old_array);  // the old one is left alone
    EXPECT_EQ(arena.SpaceUsed(), 16u);
    EXPECT_EQ(std::string(array, 12), "ijklmnopqrst");
    delete[] old_array;

    result = input.ReadAliasedArray(0, &array, &capacity, nullptr);
    EXPECT(result.first != nullptr);
    EXPECT(result.second);
    result = input.ReadAliasedArray(-1, &array, &capacity, nullptr);
    EXPECT(result.first == nullptr);
    EXPECT_FALSE(result.second);
    // Failure: the caller's array stays as it was.
    char* kept = array;
    result = input.ReadAliasedArray(20, &array, &capacity, &arena);
    EXPECT(result.first == nullptr);
    EXPECT_FALSE(result.second);
    EXPECT_EQ(array, kept);
    EXPECT_EQ(capacity, 12);
  }
}

TEST_CASE("ReadAliasedArray in its bool form") {
  const std::string bytes = "0123456789";
  CodedInputStream input(Bytes(bytes), 10);
  char* array = nullptr;
  int capacity = 0;
  const char* out = reinterpret_cast<const char*>(1);
  REQUIRE(input.ReadAliasedArray(&out, 0, &array, &capacity, nullptr));
  EXPECT(out == nullptr);  // the caller's (empty) array
  REQUIRE(input.ReadAliasedArray(&out, 6, &array, &capacity, nullptr));
  EXPECT_EQ(out, array);
  EXPECT_EQ(std::string(out, 6), "012345");
  EXPECT_FALSE(input.ReadAliasedArray(&out, 5, &array, &capacity, nullptr));
  EXPECT_FALSE(input.ReadAliasedArray(&out, -1, &array, &capacity, nullptr));
  delete[] array;
}

}  // namespace
}  // namespace io
}  // namespace proto2
