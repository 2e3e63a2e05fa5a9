#include "util/compression/flate_io.h"

#include <string>

#include "strings/bytestream.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util {
namespace compression {
namespace {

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

}  // namespace
}  // namespace compression
}  // namespace util
