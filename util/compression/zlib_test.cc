#include "util/compression/zlib.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

const Bytef* B(const std::string& s) { return reinterpret_cast<const Bytef*>(s.data()); }

std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the body\n";
  s.resize(n);
  return s;
}

int CompressInto(ZLib* zlib, const std::string& input, std::string* out) {
  uLongf size = ZLib::MinCompressbufSize(input.size());
  out->assign(size, '\0');
  int err = zlib->Compress(reinterpret_cast<Bytef*>(&(*out)[0]), &size, B(input), input.size());
  out->resize(err == Z_OK ? size : 0);
  return err;
}

int UncompressInto(ZLib* zlib, const std::string& input, size_t room, std::string* out) {
  uLongf size = room;
  out->assign(room + 1, '\0');
  int err = zlib->Uncompress(reinterpret_cast<Bytef*>(&(*out)[0]), &size, B(input), input.size());
  out->resize(size);
  return err;
}

// zlib's own gunzip, the reference.
std::string ReferenceGunzip(const std::string& member) {
  z_stream z = {};
  inflateInit2(&z, 16 + MAX_WBITS);
  std::string out(1 << 20, '\0');
  z.next_in = const_cast<Bytef*>(B(member));
  z.avail_in = member.size();
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = out.size();
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST_CASE("the output room offered for n input bytes") {
  EXPECT_EQ(ZLib::MinCompressbufSize(0), 40u);
  EXPECT_EQ(ZLib::MinCompressbufSize(1000), 1041u);
}

TEST_CASE("gzip of hello: the fixed header, raw deflate data and the CRC and length trailer") {
  ZLib zlib;
  zlib.SetGzipHeaderMode();
  std::string member;
  REQUIRE_EQ(CompressInto(&zlib, "hello", &member), Z_OK);
  EXPECT_EQ(member.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10));
  const uLong crc = crc32(0, B("hello"), 5);
  std::string footer;
  for (int i = 0; i < 4; ++i) footer.push_back(static_cast<char>(crc >> (8 * i)));
  footer += std::string("\x05\0\0\0", 4);
  EXPECT_EQ(member.substr(member.size() - 8), footer);
  EXPECT_EQ(ReferenceGunzip(member), "hello");
  EXPECT_EQ(ZLib::GzipUncompressedLength(B(member), member.size()), 5u);
  EXPECT(ZLib::HasGzipHeader(member.data(), static_cast<int>(member.size())));
  EXPECT_FALSE(ZLib::HasGzipHeader(member.data(), 9));
  EXPECT_FALSE(ZLib::HasGzipHeader("hello world", 11));
  EXPECT_DEATH(ZLib::GzipUncompressedLength(B(member), 4), "len > 4");
}

TEST_CASE("one object round-trips in both framings, again and again") {
  ZLib zlib;
  for (int round = 0; round < 3; ++round) {
    for (bool gzip : {true, false}) {
      CAPTURE(round);
      CAPTURE(gzip);
      const std::string input = Text(20000 + round * 1000);
      if (gzip) zlib.SetGzipHeaderMode();
      std::string packed, back;
      REQUIRE_EQ(CompressInto(&zlib, input, &packed), Z_OK);
      if (gzip) {
        EXPECT_EQ(ReferenceGunzip(packed), input);
      } else {
        uLongf size = input.size();
        std::string reference(size, '\0');
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&reference[0]), &size, B(packed), packed.size()), Z_OK);
        EXPECT_EQ(reference, input);
      }
      EXPECT_EQ(UncompressInto(&zlib, packed, input.size(), &back), Z_OK);
      EXPECT_EQ(back, input);
      zlib.Reinit();
    }
  }
}

TEST_CASE("bytes after the deflate data are the gzip footer, at most 8 of them") {
  ZLib zlib;
  zlib.SetGzipHeaderMode();
  const std::string input = Text(3000);
  std::string member;
  REQUIRE_EQ(CompressInto(&zlib, input, &member), Z_OK);
  const std::string deflate_part = member.substr(0, member.size() - 8);
  struct Case {
    const char* name;
    std::string stream;
    bool flexible;
    int result;
  };
  const Case cases[] = {
      {"whole member", member, false, Z_OK},
      {"one byte more", member + "x", false, Z_DATA_ERROR},
      {"one byte more, flexible", member + "x", true, Z_OK},
      {"footer cut after 4 bytes", member.substr(0, member.size() - 4), false, Z_DATA_ERROR},
      {"no footer", deflate_part, false, Z_DATA_ERROR},
      {"no footer, flexible", deflate_part, true, Z_OK},
      {"wrong CRC", deflate_part + "\x01\x02\x03\x04" + member.substr(member.size() - 4), false, Z_DATA_ERROR},
      {"wrong length", member.substr(0, member.size() - 4) + std::string("\x01\0\0\0", 4), false, Z_DATA_ERROR},
      {"deflate data cut short", member.substr(0, member.size() / 2), false, Z_BUF_ERROR},
      {"header cut short", member.substr(0, 5), false, Z_BUF_ERROR},
      {"not gzip", "\x1f\x8c" + member.substr(2), false, Z_DATA_ERROR},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    FLAGS_flexible_with_gzip_footer = c.flexible;
    std::string out;
    EXPECT_EQ(UncompressInto(&zlib, c.stream, input.size() + 100, &out), c.result);
    if (c.result == Z_OK) EXPECT_EQ(out, input);
    // Whatever happened, the object is ready for the next stream.
    EXPECT_EQ(UncompressInto(&zlib, member, input.size(), &out), Z_OK);
    EXPECT_EQ(out, input);
  }
  FLAGS_flexible_with_gzip_footer = false;
}

TEST_CASE("output room one byte short is a buffer error, and the object recovers") {
  ZLib zlib;
  zlib.SetGzipHeaderMode();
  const std::string input = Text(5000);
  std::string member, out;
  REQUIRE_EQ(CompressInto(&zlib, input, &member), Z_OK);
  EXPECT_EQ(UncompressInto(&zlib, member, input.size() - 1, &out), Z_BUF_ERROR);
  EXPECT_EQ(UncompressInto(&zlib, member, input.size(), &out), Z_OK);
  EXPECT_EQ(out, input);

  // Too little room to compress into.
  uLongf size = 15;
  std::string small(15, '\0');
  EXPECT_EQ(zlib.Compress(reinterpret_cast<Bytef*>(&small[0]), &size, B(input), input.size()), Z_BUF_ERROR);
  EXPECT_EQ(CompressInto(&zlib, input, &member), Z_OK);
  EXPECT_EQ(ReferenceGunzip(member), input);
}


std::string Gzip(const std::string& input) {
  ZLib zlib;
  zlib.SetGzipHeaderMode();
  std::string member;
  EXPECT_EQ(CompressInto(&zlib, input, &member), Z_OK);
  return member;
}

// Feeds stream to UncompressChunk in pieces of piece bytes; the result of
// the first failing call, else Z_OK.
int ChunkedUncompress(ZLib* zlib, const std::string& stream, size_t piece, std::string* out) {
  out->clear();
  std::string buffer(1 << 16, '\0');
  for (size_t at = 0; at < stream.size(); at += piece) {
    const size_t n = std::min(piece, stream.size() - at);
    uLongf size = buffer.size();
    const int err = zlib->UncompressChunk(reinterpret_cast<Bytef*>(&buffer[0]), &size,
                                          B(stream) + at, n);
    if (err != Z_OK) return err;
    out->append(buffer, 0, size);
  }
  return Z_OK;
}

TEST_CASE("a gzip stream taken one byte per call: header and footer cross calls") {
  const std::string input = Text(4000);
  const std::string member = Gzip(input);
  ZLib zlib;
  zlib.SetGzipHeaderMode();
  std::string out;
  EXPECT_EQ(ChunkedUncompress(&zlib, member, 1, &out), Z_OK);
  EXPECT_FALSE(zlib.first_chunk());
  EXPECT(zlib.UncompressChunkDone());
  EXPECT(zlib.first_chunk());
  EXPECT_EQ(out, input);
}

TEST_CASE("after the deflate data up to 8 bytes are footer; a ninth is an error") {
  const std::string input = Text(2000);
  const std::string member = Gzip(input);
  const std::string deflate_part = member.substr(0, member.size() - 8);
  for (int extra = 0; extra <= 9; ++extra) {
    for (bool flexible : {false, true}) {
      CAPTURE(extra);
      CAPTURE(flexible);
      FLAGS_flexible_with_gzip_footer = flexible;
      std::string stream = extra <= 8 ? deflate_part + member.substr(member.size() - 8, extra)
                                      : member + "z";
      ZLib zlib;
      zlib.SetGzipHeaderMode();
      std::string out;
      // The deflate data in one call, the trailing bytes one at a time.
      int err = ChunkedUncompress(&zlib, deflate_part, deflate_part.size(), &out);
      for (size_t i = deflate_part.size(); err == Z_OK && i < stream.size(); ++i) {
        std::string ignored;
        err = ChunkedUncompress(&zlib, stream.substr(i, 1), 1, &ignored);
      }
      if (extra == 9 && !flexible) {
        EXPECT_EQ(err, Z_DATA_ERROR);
        continue;
      }
      EXPECT_EQ(err, Z_OK);
      EXPECT_EQ(out, input);
      const bool complete = extra == 8 || extra == 9 || (flexible && extra == 0);
      EXPECT_EQ(zlib.UncompressChunkDone(), complete);
    }
  }
  FLAGS_flexible_with_gzip_footer = false;
}

TEST_CASE("a preset dictionary: zlib format only, asked for by the inflater") {
  EXPECT_DEATH(
      {
        ZLib zlib;
        zlib.SetDictionary("dict", 4);
        zlib.SetGzipHeaderMode();
      },
      "Incompatible params: require zlib headers with preset dictionary");
  EXPECT_DEATH(
      {
        ZLib zlib;
        zlib.SetNoHeaderMode(true);
        zlib.SetDictionary("dict", 4);
      },
      "Incompatible params: require zlib headers with preset dictionary");

  const std::string dictionary = "line 1 of the body\nline 2 of the body\n";
  const std::string input = Text(3000);
  ZLib with;
  with.SetDictionary(dictionary.data(), dictionary.size());
  std::string packed, out;
  REQUIRE_EQ(CompressInto(&with, input, &packed), Z_OK);
  ZLib plain;
  std::string plain_packed;
  REQUIRE_EQ(CompressInto(&plain, input, &plain_packed), Z_OK);
  EXPECT_LT(packed.size(), plain_packed.size());

  ZLib reader;
  EXPECT_NE(UncompressInto(&reader, packed, input.size(), &out), Z_OK);
  reader.SetDictionary(dictionary.data(), dictionary.size());
  EXPECT_EQ(UncompressInto(&reader, packed, input.size(), &out), Z_OK);
  EXPECT_EQ(out, input);
  // The same object again, and a stream without a dictionary after Reinit.
  EXPECT_EQ(UncompressInto(&with, packed, input.size(), &out), Z_OK);
  EXPECT_EQ(out, input);
  reader.Reinit();
  EXPECT_EQ(UncompressInto(&reader, plain_packed, input.size(), &out), Z_OK);
  EXPECT_EQ(out, input);
}

TEST_CASE("chunked compression, finished with a formatted message, reads back as one stream") {
  const std::string input = Text(10000);
  for (bool gzip : {false, true}) {
    CAPTURE(gzip);
    ZLib zlib;
    if (gzip) zlib.SetGzipHeaderMode();
    std::string packed;
    std::string buffer(ZLib::MinCompressbufSize(input.size()) + 100, '\0');
    for (size_t at = 0; at < input.size(); at += 3000) {
      uLongf size = buffer.size();
      const std::string piece = input.substr(at, 3000);
      REQUIRE_EQ(zlib.CompressChunk(reinterpret_cast<Bytef*>(&buffer[0]), &size, B(piece),
                                    piece.size()),
                 Z_OK);
      packed.append(buffer, 0, size);
    }
    // Too little room for the end: nothing written, the stream goes on.
    uLongf size = gzip ? 9 : 1;
    EXPECT_EQ(zlib.CompressChunkDone(reinterpret_cast<Bytef*>(&buffer[0]), &size), Z_BUF_ERROR);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(zlib.first_chunk());
    size = buffer.size();
    REQUIRE_EQ(zlib.CompressChunkDone(reinterpret_cast<Bytef*>(&buffer[0]), &size,
                                      "[%llu in, %llu out]"),
               Z_OK);
    EXPECT(zlib.first_chunk());
    packed.append(buffer, 0, size);
    ZLib reader;
    if (gzip) reader.SetGzipHeaderMode();
    std::string out;
    EXPECT_EQ(UncompressInto(&reader, packed, input.size() + 200, &out), Z_OK);
    const std::string prefix = input + "[" + std::to_string(input.size()) + " in, ";
    EXPECT_EQ(out.substr(0, prefix.size()), prefix);
    EXPECT_EQ(out.back(), ']');
  }
}

TEST_CASE("CompressAtMost leaves input when the output fills and keeps the stream") {
  const std::string input = Text(20000);
  ZLib zlib;
  zlib.SetCompressionLevel(0);  // stored blocks: the output is at least the input
  std::string packed, buffer(4096, '\0');
  uLong left = input.size();
  int rounds = 0;
  int err = Z_OK;
  // Input the stream has taken may still wait as pending output.
  while (left > 0 || err == Z_BUF_ERROR) {
    uLongf size = buffer.size();
    const Bytef* next = B(input) + (input.size() - left);
    err = zlib.CompressAtMost(reinterpret_cast<Bytef*>(&buffer[0]), &size, next, &left);
    REQUIRE_MESSAGE((err == Z_OK || err == Z_BUF_ERROR), err);
    packed.append(buffer, 0, size);
    ++rounds;
  }
  EXPECT_GT(rounds, 4);
  buffer.resize(1000);
  uLongf size = buffer.size();
  REQUIRE_EQ(zlib.CompressChunkDone(reinterpret_cast<Bytef*>(&buffer[0]), &size), Z_OK);
  packed.append(buffer, 0, size);
  EXPECT_GE(packed.size(), input.size());
  ZLib reader;
  std::string out;
  EXPECT_EQ(UncompressInto(&reader, packed, input.size(), &out), Z_OK);
  EXPECT_EQ(out, input);
}

TEST_CASE("the end of the deflate data shows as Z_STREAM_END only when asked") {
  const std::string input = Text(500);
  ZLib writer;
  std::string packed;
  REQUIRE_EQ(CompressInto(&writer, input, &packed), Z_OK);
  for (bool show : {false, true}) {
    ZLib reader;
    if (show) reader.SetDontHideStreamEnd();
    std::string out;
    const std::string head = packed.substr(0, packed.size() - 1);
    EXPECT_EQ(ChunkedUncompress(&reader, head, head.size(), &out), Z_OK);
    std::string rest;
    EXPECT_EQ(ChunkedUncompress(&reader, packed.substr(packed.size() - 1), 1, &rest),
              show ? Z_STREAM_END : Z_OK);
    EXPECT(reader.UncompressChunkDone());
    EXPECT_EQ(out + rest, input);
  }
}

TEST_CASE("UncompressGzipAndAllocate sizes its buffer from the footer, within a limit") {
  const std::string input = Text(7000);
  const std::string member = Gzip(input);
  ZLib zlib;
  Bytef* dest = reinterpret_cast<Bytef*>(1);
  uLongf limit = 1 << 20;
  EXPECT_EQ(zlib.UncompressGzipAndAllocate(&dest, &limit, B(member), member.size()),
            Z_VERSION_ERROR);
  zlib.SetGzipHeaderMode();
  limit = 1 << 20;
  REQUIRE_EQ(zlib.UncompressGzipAndAllocate(&dest, &limit, B(member), member.size()), Z_OK);
  EXPECT_EQ(limit, input.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), limit), input);
  free(dest);

  limit = input.size() - 1;
  EXPECT_EQ(zlib.UncompressGzipAndAllocate(&dest, &limit, B(member), member.size()), Z_MEM_ERROR);
  EXPECT(dest == nullptr);
  // Not gzip data, its "footer" announcing more than the limit.
  const std::string other = std::string("plain text") + std::string("\xff\xff\xff\x7f", 4);
  limit = 1000;
  EXPECT_EQ(zlib.UncompressGzipAndAllocate(&dest, &limit, B(other), other.size()), Z_DATA_ERROR);
}

TEST_CASE("ending a stream that never started is fatal") {
  EXPECT_DEATH(
      {
        ZLib zlib;
        zlib.UncompressChunkDone();
      },
      "UncompressChunkDone without a stream in progress");
  EXPECT_DEATH(
      {
        ZLib zlib;
        Bytef out[64];
        uLongf size = sizeof out;
        zlib.CompressChunkDone(out, &size);
      },
      "CompressChunkDone without a stream in progress");
}

}  // namespace
