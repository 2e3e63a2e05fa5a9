#include <string.h>

#include <string>
#include <vector>

#include "base/integral_types.h"
#include "iobuffer/databuffer.h"
#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/test_streams.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "strings/cord.h"
#include "testing/test.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::RecordingOutputStream;

std::string ToArray(uint8* (*write)(uint64, uint8*), uint64 value) {
  uint8 bytes[16];
  return std::string(reinterpret_cast<char*>(bytes), write(value, bytes) - bytes);
}

TEST_CASE("varint, sign-extended and fixed-width encodings") {
  const std::string ff9(9, '\xFF');
  struct Row {
    const char* name;
    void (*write)(CodedOutputStream*);
    std::string bytes;
  } rows[] = {
      {"varint 0", [](CodedOutputStream* o) { o->WriteVarint32(0); }, std::string(1, '\0')},
      {"varint 1", [](CodedOutputStream* o) { o->WriteVarint32(1); }, "\x01"},
      {"varint 127", [](CodedOutputStream* o) { o->WriteVarint32(127); }, "\x7F"},
      {"varint 128", [](CodedOutputStream* o) { o->WriteVarint32(128); }, "\x80\x01"},
      {"varint 300", [](CodedOutputStream* o) { o->WriteVarint32(300); }, "\xAC\x02"},
      {"varint 2^32-1", [](CodedOutputStream* o) { o->WriteVarint32(0xFFFFFFFFu); },
       "\xFF\xFF\xFF\xFF\x0F"},
      {"varint64 2^32-1", [](CodedOutputStream* o) { o->WriteVarint64(0xFFFFFFFFu); },
       "\xFF\xFF\xFF\xFF\x0F"},
      {"varint64 2^63", [](CodedOutputStream* o) { o->WriteVarint64(1ull << 63); },
       "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"},
      {"sign-extended -1", [](CodedOutputStream* o) { o->WriteVarint32SignExtended(-1); },
       ff9 + "\x01"},
      {"sign-extended 5", [](CodedOutputStream* o) { o->WriteVarint32SignExtended(5); }, "\x05"},
      {"tag 150", [](CodedOutputStream* o) { o->WriteTag(150); }, "\x96\x01"},
      {"fixed32 1", [](CodedOutputStream* o) { o->WriteLittleEndian32(1); },
       std::string("\x01\x00\x00\x00", 4)},
      {"fixed64", [](CodedOutputStream* o) { o->WriteLittleEndian64(0x0102030405060708ull); },
       "\x08\x07\x06\x05\x04\x03\x02\x01"},
  };
  for (const Row& row : rows) {
    // A block size of 1 sends every value through the byte-by-byte path.
    for (int block_size : {1, 3, 64}) {
      CAPTURE(row.name);
      CAPTURE(block_size);
      std::string out;
      {
        std::string room(64, '\0');
        ArrayOutputStream array(&room[0], 64, block_size);
        CodedOutputStream output(&array);
        row.write(&output);
        EXPECT_FALSE(output.HadError());
        EXPECT_EQ(output.ByteCount(), static_cast<int>(row.bytes.size()));
        output.Trim();
        out = room.substr(0, array.ByteCount());
      }
      EXPECT_EQ(out, row.bytes);
    }
  }
  EXPECT_EQ(ToArray([](uint64 v, uint8* t) { return CodedOutputStream::WriteVarint64ToArray(v, t); },
                    300),
            "\xAC\x02");
  EXPECT_EQ(ToArray(
                [](uint64 v, uint8* t) {
                  return CodedOutputStream::WriteVarint32SignExtendedToArray(static_cast<int32>(v), t);
                },
                static_cast<uint64>(-2)),
            "\xFE" + std::string(8, '\xFF') + "\x01");
  EXPECT_EQ(ToArray(
                [](uint64 v, uint8* t) {
                  return CodedOutputStream::WriteLittleEndian32ToArray(static_cast<uint32>(v), t);
                },
                0x0A0B0C0D),
            "\x0D\x0C\x0B\x0A");
}

TEST_CASE("varint sizes follow the 7-bit groups") {
  struct Row {
    uint64 value;
    int size;
  } rows[] = {
      {0, 1},
      {127, 1},
      {128, 2},
      {(1ull << 14) - 1, 2},
      {1ull << 14, 3},
      {(1ull << 28) - 1, 4},
      {1ull << 28, 5},
      {0xFFFFFFFFull, 5},
      {1ull << 35, 6},
      {(1ull << 49) - 1, 7},
      {1ull << 56, 9},
      {(1ull << 63) - 1, 9},
      {1ull << 63, 10},
      {~0ull, 10},
  };
  for (const Row& row : rows) {
    CAPTURE(row.value);
    EXPECT_EQ(CodedOutputStream::VarintSize64(row.value), row.size);
    uint8 bytes[10];
    EXPECT_EQ(CodedOutputStream::WriteVarint64ToArray(row.value, bytes) - bytes, row.size);
    if (row.value <= 0xFFFFFFFFull) {
      EXPECT_EQ(CodedOutputStream::VarintSize32(static_cast<uint32>(row.value)), row.size);
    }
  }
  EXPECT_EQ(CodedOutputStream::VarintSize32SignExtended(-1), 10);
  EXPECT_EQ(CodedOutputStream::VarintSize32SignExtended(300), 2);
}

TEST_CASE("a write that runs out of room sets the error and counts what fit") {
  char room[3];
  ArrayOutputStream array(room, 3);
  CodedOutputStream output(&array);
  output.WriteVarint32(300);
  EXPECT_FALSE(output.HadError());
  output.WriteLittleEndian32(1);
  EXPECT(output.HadError());
  EXPECT_EQ(output.ByteCount(), 3);
  EXPECT_EQ(std::string(room, 3), std::string("\xAC\x02\x01", 3));
}

TEST_CASE("an output with no room reports an error only once something is written") {
  char room[1];
  ArrayOutputStream array(room, 0);
  CodedOutputStream output(&array);
  EXPECT_FALSE(output.HadError());
  output.WriteRaw("", 0);
  EXPECT_FALSE(output.HadError());
  output.WriteVarint32(1);
  EXPECT(output.HadError());

  ArrayOutputStream lazy_array(room, 0);
  CodedOutputStream lazy(&lazy_array, false);
  EXPECT_FALSE(lazy.HadError());
  void* data;
  int size;
  EXPECT_FALSE(lazy.GetDirectBufferPointer(&data, &size));
  EXPECT(lazy.HadError());
}

TEST_CASE("destroying the stream trims the string to exactly the bytes written") {
  std::string out = "prefix:";
  {
    StringOutputStream string_output(&out);
    CodedOutputStream output(&string_output);
    output.WriteString("hello");
    output.WriteVarint64(1ull << 40);
    std::string big(5000, 'b');
    output.WriteRaw(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(output.ByteCount(), 5 + 6 + 5000);
  }
  EXPECT_EQ(out, "prefix:hello\x80\x80\x80\x80\x80\x20" + std::string(5000, 'b'));
}

TEST_CASE("direct buffers: exactly the room, never more") {
  char room[10];
  ArrayOutputStream array(room, 10);
  CodedOutputStream output(&array);
  EXPECT(output.GetDirectBufferForNBytesAndAdvance(11) == nullptr);
  EXPECT_EQ(output.ByteCount(), 0);
  uint8* direct = output.GetDirectBufferForNBytesAndAdvance(4);
  REQUIRE(direct != nullptr);
  memcpy(direct, "abcd", 4);
  void* data;
  int size;
  REQUIRE(output.GetDirectBufferPointer(&data, &size));
  EXPECT_EQ(size, 6);
  EXPECT(output.GetDirectBufferForNBytesAndAdvance(6) != nullptr);
  EXPECT_EQ(output.ByteCount(), 10);
  EXPECT(output.GetDirectBufferForNBytesAndAdvance(1) == nullptr);
  EXPECT_FALSE(output.HadError());
}

TEST_CASE("Skip leaves bytes unwritten, across blocks") {
  std::string room(10, '.');
  ArrayOutputStream array(&room[0], 10, 3);
  {
    CodedOutputStream output(&array);
    output.WriteRaw("a", 1);
    EXPECT(output.Skip(5));
    output.WriteRaw("b", 1);
    EXPECT_FALSE(output.Skip(-1));
    EXPECT_FALSE(output.Skip(4));
    EXPECT(output.HadError());
  }
  EXPECT_EQ(room, "a.....b...");
}

Cord CordOf(int size) {
  Cord cord;
  for (int i = 0; i < size; i += 50) {
    cord.Append(Cord(std::string(std::min(50, size - i), static_cast<char>('a' + i / 50 % 26))));
  }
  return cord;
}

TEST_CASE("Cords and aliased bytes are copied when small, passed on otherwise") {
  struct Row {
    int size;
    int room;
    bool passed_on;
  } rows[] = {{100, 200, false}, {600, 2000, true}, {100, 50, true},
              {100, 100, true},  {511, 600, false}, {512, 600, true}};
  for (const Row& row : rows) {
    for (bool cord : {true, false}) {
      CAPTURE(row.size);
      CAPTURE(row.room);
      CAPTURE(cord);
      RecordingOutputStream sink(row.room + 100, row.room);
      const Cord payload = CordOf(row.size);
      const std::string flat = payload.ToString();
      {
        CodedOutputStream output(&sink);
        output.EnableAliasing(true);
        if (cord) {
          output.WriteCord(payload);
        } else {
          output.WriteRawMaybeAliased(flat.data(), row.size);
        }
        EXPECT_FALSE(output.HadError());
        EXPECT_EQ(output.ByteCount(), row.size);
        output.WriteRaw("!", 1);
        EXPECT_EQ(output.ByteCount(), row.size + 1);
      }
      const std::vector<int>& passed = cord ? sink.cord_writes : sink.aliased_writes;
      if (row.passed_on) {
        EXPECT_EQ(passed, std::vector<int>{row.size});
        EXPECT_EQ(sink.passed_on, flat);
        // The whole first block was handed back before passing on.
        EXPECT_EQ(sink.backups.front(), row.room);
        EXPECT_EQ(sink.array_bytes(), "!");
      } else {
        EXPECT(passed.empty());
        EXPECT_EQ(sink.array_bytes(), flat + "!");
      }
    }
  }
}

TEST_CASE("a failed pass-on sets the error") {
  RecordingOutputStream sink(100, 100);
  sink.fail_passed_on = true;
  CodedOutputStream output(&sink);
  output.WriteCord(CordOf(600));
  EXPECT(output.HadError());

  RecordingOutputStream aliased_sink(100, 100);
  aliased_sink.fail_passed_on = true;
  CodedOutputStream aliased(&aliased_sink);
  aliased.EnableAliasing(true);
  const std::string big(600, 'x');
  aliased.WriteRawMaybeAliased(big.data(), 600);
  EXPECT(aliased.HadError());
}

TEST_CASE("aliasing applies only when enabled over an output that allows it") {
  const std::string big(600, 'x');
  {
    RecordingOutputStream sink(1000, 1000);
    CodedOutputStream output(&sink);
    output.WriteRawMaybeAliased(big.data(), 600);
    EXPECT(sink.aliased_writes.empty());
  }
  {
    RecordingOutputStream sink(1000, 1000, /*allows_aliasing=*/false);
    CodedOutputStream output(&sink);
    output.EnableAliasing(true);
    output.WriteRawMaybeAliased(big.data(), 600);
    EXPECT(sink.aliased_writes.empty());
    EXPECT_EQ(output.ByteCount(), 600);
  }
}

// An output over a DataBuffer, lending blocks from an array.
class DataBufferOutput : public ZeroCopyOutputStream {
 public:
  DataBufferOutput() : buffer(1024, 16, 0), array_(room_, sizeof room_, 8) {}
  bool Next(void** data, int* size) override { return array_.Next(data, size); }
  void BackUp(int count) override { array_.BackUp(count); }
  int64 ByteCount() const override { return array_.ByteCount() + buffer.Length(); }
  DataBuffer* InternalGetDestinationDataBuffer(int unused_size, int size) override {
    requests.push_back({unused_size, size});
    if (unused_size > 0) array_.BackUp(unused_size);
    return &buffer;
  }

  DataBuffer buffer;
  std::vector<std::pair<int, int>> requests;

 private:
  char room_[64];
  ArrayOutputStream array_;
};

TEST_CASE("the destination DataBuffer takes the caller's bytes; without one nothing changes") {
  {
    RecordingOutputStream sink(100, 10);
    CodedOutputStream output(&sink);
    output.WriteRaw("ab", 2);
    EXPECT(output.InternalGetDestinationDataBuffer(5) == nullptr);
    output.WriteRaw("cd", 2);
    EXPECT_EQ(output.ByteCount(), 4);
    output.Trim();
    EXPECT_EQ(sink.array_bytes(), "abcd");
  }
  DataBufferOutput sink;
  CodedOutputStream output(&sink);
  output.WriteRaw("abc", 3);
  DataBuffer* buffer = output.InternalGetDestinationDataBuffer(7);
  REQUIRE(buffer == &sink.buffer);
  EXPECT_EQ(sink.requests, (std::vector<std::pair<int, int>>{{5, 7}}));
  buffer->Append("payload", 7);
  EXPECT_EQ(output.ByteCount(), 10);
  output.WriteRaw("z", 1);
  EXPECT_EQ(output.ByteCount(), 11);
  output.Trim();
  EXPECT_EQ(sink.ByteCount(), 11);
}

TEST_CASE("strings and Cords written straight into arrays") {
  uint8 bytes[64];
  uint8* end = CodedOutputStream::WriteStringWithSizeToArray("hello", bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), end - bytes), "\x05hello");
  end = CodedOutputStream::WriteCordToArray(CordOf(60), bytes);
  EXPECT_EQ(end - bytes, 60);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 60), CordOf(60).ToString());
  end = CodedOutputStream::WriteRawToArray("xyz", 3, bytes);
  EXPECT_EQ(end - bytes, 3);
}

}  // namespace
}  // namespace io
}  // namespace proto2
