#include "util/compression/flate_io.h"

#include <zlib.h>

#include <string>

#include "iobuffer/databuffer.h"
#include "strings/bytestream.h"
#include "util/compression/flate/internal/inflate.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace compression {
namespace {

// The chained buffers check their invariants throughout these tests.
const bool expensive_checks_on = (FLAGS_databuffer_expensive_check = true);

TEST_CASE("FlateErr texts, spelled as the system spells them") {
  struct Row {
    int code;
    const char* text;
  } rows[] = {
      {-8, "unknown error"}, {-7, "decompression window too small"}, {-6, "bad paramter"},
      {-5, "internal error"}, {-4, "corrupted data"}, {-3, "output error"},
      {-2, "input error"},   {-1, "out of memory"}, {0, "no error"},
      {1, "reached sync marker"}, {2, "unknown error"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.code);
    EXPECT_EQ(std::string(FlateErr(row.code)), row.text);
  }
}

TEST_CASE("memory input and output: the end, giving back, refusing whole writes") {
  size_t got = 99;
  FlateMemIn empty("", 0);
  EXPECT(empty.Read(0, &got) == nullptr);
  EXPECT(empty.Read(5, &got) == nullptr);

  const char data[] = "abcdefgh";
  FlateMemIn in(data, 8);
  EXPECT(in.Read(0, &got) != nullptr);
  EXPECT_EQ(in.Read(5, &got), data);
  EXPECT_EQ(got, 5u);
  in.Finished(2);
  EXPECT_EQ(in.Read(100, &got), data + 3);
  EXPECT_EQ(got, 5u);
  EXPECT(in.Read(1, &got) == nullptr);
  size_t size;
  const void* linear;
  EXPECT(in.HasLinearMemory(&size, &linear));
  EXPECT_EQ(size, 8u);

  char buffer[10];
  FlateMemOut out(buffer, sizeof buffer);
  EXPECT(out.Write("123456", 6));
  EXPECT(out.Write("7890", 4));
  EXPECT_FALSE(out.Write("x", 1));
  EXPECT_EQ(out.position(), 10u);

  std::string s;
  FlateStringOut string_out(&s, 5);
  EXPECT(string_out.Write("abc", 3));
  EXPECT_FALSE(string_out.Write("def", 3));
  EXPECT_EQ(s, "abc");
}

TEST_CASE("byte-source input consumes what it handed out, less what is given back") {
  const std::string text(200, 'z');
  struct Row {
    size_t given_back;
    size_t left;
  } rows[] = {{0, 100}, {30, 130}, {100, 200}};
  for (const Row& row : rows) {
    CAPTURE(row.given_back);
    StringPiece piece(text);
    strings::ArrayByteSource source(piece);
    FlateByteSourceIn in(&source);
    size_t got;
    EXPECT(in.Read(100, &got) != nullptr);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(source.Available(), 200u);  // consumed only at the next call
    in.Finished(row.given_back);
    EXPECT_EQ(source.Available(), row.left);
  }
  StringPiece piece(text);
  strings::ArrayByteSource source(piece);
  FlateByteSourceIn in(&source);
  size_t got;
  in.Read(200, &got);
  EXPECT(in.Read(1, &got) == nullptr);
  EXPECT_EQ(source.Available(), 0u);
  EXPECT_DEATH(
      {
        strings::ArrayByteSource s(piece);
        FlateByteSourceIn i(&s);
        size_t g;
        i.Read(10, &g);
        i.Finished(11);
      },
      "Check failed: n <= last_chunk_");
}

TEST_CASE("byte-sink output counts and never refuses") {
  std::string s;
  strings::StringByteSink sink(&s);
  FlateByteSinkOut out(&sink);
  EXPECT(out.Write("hello ", 6));
  EXPECT(out.Write("world", 5));
  EXPECT_EQ(out.bytes_written(), 11u);
  EXPECT_EQ(s, "hello world");
}

TEST_CASE("the Adler-32 layers checksum what passes, refused bytes included") {
  char buffer[2];
  FlateMemOut inner(buffer, sizeof buffer);
  FlateAdlerOut out(&inner);
  EXPECT_FALSE(out.Write("abc", 3));
  EXPECT_EQ(out.adler(), 0x024D0127u);

  FlateMemIn source("abc", 3);
  FlateAdlerIn in(&source);
  size_t got;
  EXPECT(in.Read(2, &got) != nullptr);
  EXPECT(in.Read(2, &got) != nullptr);
  EXPECT(in.Read(2, &got) == nullptr);
  EXPECT_EQ(in.adler(), 0x024D0127u);
  in.Finished(0);
  EXPECT_DEATH(
      {
        FlateMemIn s("abc", 3);
        FlateAdlerIn i(&s);
        size_t g;
        i.Read(3, &g);
        i.Finished(1);
      },
      "Check failed: n == 0");
}


// Raw deflate of input by zlib.
std::string RawDeflate(const std::string& input) {
  z_stream z = {};
  REQUIRE_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, input.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  REQUIRE_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST_CASE("chained-buffer input: pieces of one block at most, giving back across blocks") {
  DataBuffer buffer(128, 0, 0);
  const std::string raw(300, 'r');
  buffer.Append("0123456789", 10);   // block 1: 10 of 128 bytes
  buffer.AppendRawBlock(raw.data(), 300);  // block 2
  buffer.Append("abc", 3);          // block 3
  DataPosition pos(&buffer);
  FlateDataPositionIn in(&pos);
  size_t got = 99;
  EXPECT(in.Read(0, &got) != nullptr);  // more input exists
  EXPECT_EQ(got, 0u);
  struct Step {
    size_t n;
    int64 expected_got;  // -1: null, the end
    int64 position_after;
  } steps[] = {{4, 4, 4}, {100, 6, 10}, {1000, 300, 310}, {2, 2, 312}, {5, 1, 313}, {5, -1, 313}};
  for (const Step& s : steps) {
    CAPTURE(s.n);
    const char* piece = in.Read(s.n, &got);
    if (s.expected_got < 0) {
      EXPECT(piece == nullptr);
    } else {
      REQUIRE(piece != nullptr);
      EXPECT_EQ(static_cast<int64>(got), s.expected_got);
    }
    EXPECT_EQ(pos.Position(), s.position_after);
  }
  in.Finished(305);  // back into the first block
  EXPECT_EQ(pos.Position(), 8);
  const char* piece = in.Read(10, &got);
  REQUIRE(piece != nullptr);
  EXPECT_EQ(std::string(piece, got), "89");
  size_t size;
  const void* linear;
  EXPECT_FALSE(in.HasLinearMemory(&size, &linear));
}

TEST_CASE("a stream inflated from a chained buffer leaves the bytes after it in place") {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string stream = RawDeflate(text) + "XYZ";
  // Blocks of every kind and size: copied pieces and chained raw pieces.
  DataBuffer buffer(128, 0, 0);
  size_t at = 0;
  for (size_t len = 1; at < stream.size(); len = len * 3 % 500 + 1) {
    const size_t n = std::min(len, stream.size() - at);
    if (n % 2 == 0) {
      buffer.AppendRawBlock(stream.data() + at, static_cast<int64>(n));
    } else {
      buffer.Append(stream.data() + at, n);
    }
    at += n;
  }
  DataPosition pos(&buffer);
  FlateDataPositionIn in(&pos);
  FlateDecompress inflater;
  REQUIRE_EQ(inflater.Init(15), 0);
  std::string out;
  FlateStringOut sink(&out, 1 << 20);
  EXPECT_EQ(inflater.Decompress(&in, &sink), 0);
  EXPECT(out == text);
  EXPECT_EQ(pos.Available(), 3u);
  std::string rest;
  size_t got;
  while (const char* piece = in.Read(10, &got)) rest.append(piece, got);
  EXPECT_EQ(rest, "XYZ");
}

}  // namespace
}  // namespace compression
}  // namespace util
