#include "util/compression/zlib.h"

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

}  // namespace
