#include "base/gzipheader.h"

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// The ten fixed bytes of a header with flags flg.
std::string Fixed(unsigned char flg) {
  return std::string("\x1f\x8b\x08", 3) + static_cast<char>(flg) +
         std::string("\x01\x02\x03\x04\x00\x03", 6);
}

// Feeds data in pieces of size bytes; returns the last status and the
// offset of the header end (or -1).
GZipHeader::Status Feed(const std::string& data, size_t size, long* end_offset,
                        int* calls = nullptr) {
  GZipHeader header;
  GZipHeader::Status status = GZipHeader::kHeaderIncomplete;
  *end_offset = -1;
  int n = 0;
  for (size_t at = 0; at < data.size(); at += size) {
    const size_t len = std::min(size, data.size() - at);
    const char* end = nullptr;
    status = header.ReadMore(data.data() + at, static_cast<int>(len), &end);
    ++n;
    if (status != GZipHeader::kHeaderIncomplete) {
      if (status == GZipHeader::kHeaderComplete)
        *end_offset = end - data.data();
      break;
    }
  }
  if (calls != nullptr) *calls = n;
  return status;
}

TEST_CASE("the ten fixed bytes make a complete header in any pieces") {
  const std::string header = Fixed(0);
  for (size_t size : {1, 2, 3, 7, 10}) {
    CAPTURE(size);
    long end = 0;
    int calls = 0;
    EXPECT_EQ(Feed(header, size, &end, &calls), GZipHeader::kHeaderComplete);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(calls, static_cast<int>((10 + size - 1) / size));
  }
  // Byte by byte: incomplete nine times, complete on the tenth.
  GZipHeader parser;
  const char* end = nullptr;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(parser.ReadMore(header.data() + i, 1, &end),
              GZipHeader::kHeaderIncomplete);
  }
  EXPECT_EQ(parser.ReadMore(header.data() + 9, 1, &end),
            GZipHeader::kHeaderComplete);
  EXPECT_EQ(end, header.data() + 10);
}

TEST_CASE("the header ends where the compressed data begins") {
  struct Case {
    const char* what;
    std::string header;
  } cases[] = {
      {"plain", Fixed(0)},
      {"file name", Fixed(0x08) + std::string("name.\0", 6)},
      {"comment", Fixed(0x10) + std::string("a comment\0", 10)},
      {"checksum", Fixed(0x02) + "\xAB\xCD"},
      {"extra", Fixed(0x04) + std::string("\x03\x00xyz", 5)},
      {"everything", Fixed(0x1E) + std::string("\x01\x00q", 3) +
                         std::string("n\0c\0", 4) + "\x12\x34"},
      {"reserved bits and FTEXT", Fixed(0xE1)},
  };
  const std::string body = "\x4b\x4c\x4a\x06\x00";  // deflate data follows
  for (const Case& c : cases) {
    for (size_t size : {1, 4, 100}) {
      CAPTURE(c.what);
      CAPTURE(size);
      long end = 0;
      EXPECT_EQ(Feed(c.header + body, size, &end), GZipHeader::kHeaderComplete);
      EXPECT_EQ(end, static_cast<long>(c.header.size()));
    }
  }
}

TEST_CASE("a file name split across pieces") {
  const std::string data = Fixed(0x08) + std::string("abcde\0", 6);
  GZipHeader parser;
  const char* end = nullptr;
  EXPECT_EQ(parser.ReadMore(data.data(), 13, &end),
            GZipHeader::kHeaderIncomplete);
  EXPECT_EQ(parser.ReadMore(data.data() + 13, 3, &end),
            GZipHeader::kHeaderComplete);
  EXPECT_EQ(end, data.data() + 16);
}

TEST_CASE("258 extra bytes in pieces of 100 complete only at their end") {
  const std::string data =
      Fixed(0x04) + std::string("\x02\x01", 2) + std::string(258, 'e') + "D";
  GZipHeader parser;
  const char* end = nullptr;
  size_t at = 0;
  int incomplete = 0;
  GZipHeader::Status status = GZipHeader::kHeaderIncomplete;
  while (at < data.size()) {
    const size_t len = std::min<size_t>(100, data.size() - at);
    status = parser.ReadMore(data.data() + at, static_cast<int>(len), &end);
    at += len;
    if (status != GZipHeader::kHeaderIncomplete) break;
    ++incomplete;
  }
  EXPECT_EQ(status, GZipHeader::kHeaderComplete);
  EXPECT_EQ(incomplete, 2);  // 100 and 200 bytes in: not yet
  EXPECT_EQ(end, data.data() + data.size() - 1);
}

TEST_CASE("a wrong identification or method byte is invalid") {
  struct Case {
    std::string data;
  } cases[] = {
      {std::string("\x1e\x8b\x08\x00", 4)},
      {std::string("\x1f\x8c\x08\x00", 4)},
      {std::string("\x1f\x8b\x07\x00", 4)},
  };
  for (const Case& c : cases) {
    long end = 0;
    EXPECT_EQ(Feed(c.data, 1, &end), GZipHeader::kHeaderInvalid);
    EXPECT_EQ(Feed(c.data, 4, &end), GZipHeader::kHeaderInvalid);
  }
  // The state stays where the bad byte was: a good byte is taken next.
  GZipHeader parser;
  const char* end = nullptr;
  EXPECT_EQ(parser.ReadMore("\x1f", 1, &end), GZipHeader::kHeaderIncomplete);
  EXPECT_EQ(parser.ReadMore("\x00", 1, &end), GZipHeader::kHeaderInvalid);
  EXPECT_EQ(parser.ReadMore("\x8b", 1, &end), GZipHeader::kHeaderIncomplete);
}

TEST_CASE("an empty piece completes only a header past its fixed part") {
  GZipHeader parser;
  const char* end = nullptr;
  const char nothing[1] = {0};
  EXPECT_EQ(parser.ReadMore(nothing, 0, &end), GZipHeader::kHeaderIncomplete);
  const std::string fixed = Fixed(0x08);
  EXPECT_EQ(parser.ReadMore(fixed.data(), 9, &end),
            GZipHeader::kHeaderIncomplete);
  EXPECT_EQ(parser.ReadMore(fixed.data() + 9, 1, &end),
            GZipHeader::kHeaderIncomplete);  // a file name is pending
  EXPECT_EQ(parser.ReadMore(nothing, 0, &end), GZipHeader::kHeaderIncomplete);
  EXPECT_EQ(parser.ReadMore(nothing, 1, &end), GZipHeader::kHeaderComplete);
  EXPECT_EQ(end, nothing + 1);
  parser.Reset();
  EXPECT_EQ(parser.ReadMore(Fixed(0).data(), 10, &end),
            GZipHeader::kHeaderComplete);
  EXPECT_EQ(parser.ReadMore(nothing, 0, &end), GZipHeader::kHeaderComplete);
  EXPECT_EQ(end, nothing);
}

TEST_CASE("a negative length is a programming error") {
  GZipHeader parser;
  const char* end = nullptr;
  EXPECT_DEATH(parser.ReadMore("", -1, &end), "inbuf_len >= 0");
}

}  // namespace
