#include "util/vrisk/vrisk.h"

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "strings/bytestream.h"
#include "strings/cord.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/vrisk/vrisk_codec.h"
#include "util/vrisk/vrisk_codec_internal.h"

namespace {

std::string Compress(const std::string& input) {
  std::string out(Vrisk::MaxCompressedLength(input.size()), '\0');
  size_t length = 0;
  Vrisk::RawCompress(input, &out[0], &length);
  EXPECT_LE(length, out.size());
  out.resize(length);
  return out;
}

// Decompresses through the entry points; false on failure.
bool Uncompress(const std::string& compressed, std::string* out) {
  size_t length;
  if (!Vrisk::GetUncompressedLength(compressed, &length)) return false;
  out->assign(length, '\0');
  return Vrisk::RawUncompress(compressed, out->empty() ? nullptr : &(*out)[0]);
}

std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"vrisk ", "block ", "copy ", "literal ",
                                       "offset ", "the ", "and ", "tag\n"};
  return testing::RandomWords(n, kWords, seed);
}

using ::testing::Bytes;

TEST_CASE("the output bound") {
  EXPECT_EQ(Vrisk::MaxCompressedLength(0), 32u);
  EXPECT_EQ(Vrisk::MaxCompressedLength(6), 39u);
  EXPECT_EQ(Vrisk::MaxCompressedLength(600), 732u);
}

TEST_CASE("exact compressed forms of small inputs") {
  std::string abcd;
  for (int i = 0; i < 10; ++i) abcd += "abcd";
  struct Case {
    const char* name;
    std::string input;
    std::string compressed;
  };
  const Case cases[] = {
      {"empty", "", Bytes({0})},
      {"under 15 bytes: one literal", "abcdefghij", Bytes({10, 9 << 2}) + "abcdefghij"},
      {"16 equal bytes: one literal", std::string(16, 'x'), Bytes({0x10, 0x3c}) + std::string(16, 'x')},
      {"20 equal bytes: a literal and a 19-byte copy", std::string(20, 'x'),
       Bytes({0x14, 0x00, 'x', 0x4a, 0x01, 0x00})},
      {"abcd ten times", abcd, Bytes({0x28, 0x0c}) + "abcd" + Bytes({0x8e, 0x04, 0x00})},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(Compress(c.input), c.compressed);
    std::string back;
    EXPECT(Uncompress(c.compressed, &back));
    EXPECT_EQ(back, c.input);
  }
}

TEST_CASE("literal lengths of 60 and 61 bytes") {
  // 60 and 61 distinct-enough bytes: no 4-byte sequence repeats.
  std::string input;
  for (int i = 0; i < 61; ++i) input.push_back(static_cast<char>(i * 7 + 1));
  char out[80];
  char* end = vrisk::internal::EmitLiteral(out, input.data(), 60, false);
  EXPECT_EQ(end - out, 61);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xecu);
  end = vrisk::internal::EmitLiteral(out, input.data(), 61, false);
  EXPECT_EQ(end - out, 63);
  EXPECT_EQ(std::string(out, 2), Bytes({0xf0, 60}));
  EXPECT_EQ(Compress(input).substr(0, 3), Bytes({61, 0xf0, 60}));
}

TEST_CASE("copy emission splits long copies and picks the short form when it fits") {
  struct Case {
    size_t offset;
    int length;
    std::string bytes;
  };
  const Case cases[] = {
      {2047, 11, Bytes({1 | (7 << 2) | (7 << 5), 0xff})},
      {2048, 11, Bytes({2 | (10 << 2), 0x00, 0x08})},
      {2047, 12, Bytes({2 | (11 << 2), 0xff, 0x07})},
      {5, 64, Bytes({2 | (63 << 2), 5, 0})},
      {5, 67, Bytes({2 | (59 << 2), 5, 0, 1 | (3 << 2), 5})},
      {5, 68, Bytes({2 | (63 << 2), 5, 0, 1 | (0 << 2), 5})},
  };
  for (const Case& c : cases) {
    CAPTURE(c.offset);
    CAPTURE(c.length);
    char out[16];
    char* end = vrisk::internal::EmitCopy(out, c.offset, c.length);
    EXPECT_EQ(std::string(out, end - out), c.bytes);
  }
}

TEST_CASE("decompression of hand-made streams") {
  struct Case {
    const char* name;
    std::string compressed;
    bool ok;
    std::string output;
  };
  const Case cases[] = {
      {"four-byte offset form", Bytes({0x05, 0x00, 'a', 0x0f, 0x01, 0x00, 0x00, 0x00}), true, "aaaaa"},
      {"one-byte offset form", Bytes({0x06, 0x04, 'a', 'b', 0x01, 0x02}), true, "ababab"},
      {"copy at offset 0", Bytes({0x05, 0x00, 'a', 0x01, 0x00}), false, ""},
      {"copy beyond the output", Bytes({0x05, 0x00, 'a', 0x01, 0x02}), false, ""},
      {"promise longer than the elements", Bytes({0x03, 0x00, 'a'}), false, ""},
      {"elements longer than the promise", Bytes({0x01, 0x04, 'a', 'b'}), false, ""},
      {"literal cut short", Bytes({0x05, 0x10, 'a', 'b'}), false, ""},
      {"literal with none of its bytes", Bytes({0x0a, 0x24}), false, ""},
      {"empty promise, literal with no bytes", Bytes({0x00, 0x00}), false, ""},
      {"tag's extra bytes missing", Bytes({0x05, 0x00, 'a', 0x0e, 0x01}), false, ""},
      {"six-byte length prefix", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), false, ""},
      {"length prefix over 32 bits", Bytes({0xff, 0xff, 0xff, 0xff, 0x1f}), false, ""},
      {"length prefix cut off", Bytes({0x80}), false, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    size_t length = 0;
    const bool length_ok = Vrisk::GetUncompressedLength(c.compressed, &length);
    std::string out(length_ok ? length : 0, '\0');
    const bool ok = length_ok && Vrisk::RawUncompress(c.compressed, out.empty() ? nullptr : &out[0]);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) EXPECT_EQ(out, c.output);
    // The decoder into blocks of its own keeps what it decoded before the
    // fault, and no more than the stream promised.
    strings::ArrayByteSource source(c.compressed);
    const Cord prefix = Vrisk::UncompressAsMuchAsPossible(&source);
    if (c.ok) EXPECT_EQ(prefix, Cord(c.output));
    if (length_ok) EXPECT_LE(prefix.size(), length);
  }
}

// The offsets of a stream's copies, with the output position of each.
std::vector<std::pair<size_t, size_t>> Copies(const std::string& compressed) {
  std::vector<std::pair<size_t, size_t>> copies;
  size_t length;
  REQUIRE(Vrisk::GetUncompressedLength(compressed, &length));
  size_t p = 1;
  while (static_cast<unsigned char>(compressed[p - 1]) & 0x80) ++p;
  size_t produced = 0;
  while (p < compressed.size()) {
    const unsigned char tag = compressed[p++];
    const uint16_t entry = vrisk::internal::char_table.entry[tag];
    uint32_t trailer = 0;
    for (int i = 0; i < (entry >> 11); ++i) trailer |= uint32_t{static_cast<unsigned char>(compressed[p + i])} << (8 * i);
    p += entry >> 11;
    if ((tag & 3) == 0) {
      const size_t literal = tag >= 240 ? trailer + 1 : (entry & 0xff);
      p += literal;
      produced += literal;
    } else {
      copies.push_back({produced, (entry & 0x700) + trailer});
      produced += entry & 0xff;
    }
  }
  return copies;
}

TEST_CASE("blocks are independent: no copy reaches into an earlier block") {
  const std::string pattern = Text(1000, 1);
  std::string input;
  while (input.size() < 65537) input += pattern;
  input.resize(65537);
  for (const std::string& s : {input.substr(0, 65536), input}) {
    CAPTURE(s.size());
    for (const auto& copy : Copies(Compress(s))) {
      EXPECT_LE(copy.second, copy.first % 65536);
    }
    std::string back;
    EXPECT(Uncompress(Compress(s), &back));
    EXPECT(back == s);
  }
}

TEST_CASE("round trips, and incompressible input stays within the bound") {
  const std::string inputs[] = {testing::RandomBytes(100, 2), testing::RandomBytes(3000, 3),
                                Text(70000, 4), testing::RandomBytes(200000, 5),
                                Text(300000, 6) + testing::RandomBytes(5000, 7)};
  for (const std::string& input : inputs) {
    CAPTURE(input.size());
    const std::string compressed = Compress(input);
    EXPECT_LE(compressed.size(), Vrisk::MaxCompressedLength(input.size()));
    std::string back;
    EXPECT(Uncompress(compressed, &back));
    EXPECT(back == input);
    // Every cut of the stream fails.
    for (size_t cut : {compressed.size() - 1, compressed.size() / 2, size_t{1}}) {
      EXPECT_FALSE(Uncompress(compressed.substr(0, cut), &back));
    }
  }
}

TEST_CASE("damaged streams are refused or decoded, never a crash") {
  std::mt19937 rng(8);
  const std::string compressed = Compress(Text(20000, 9) + testing::RandomBytes(1000, 10));
  for (int trial = 0; trial < 500; ++trial) {
    std::string damaged = compressed;
    damaged[rng() % damaged.size()] ^= static_cast<char>(1 << (rng() % 8));
    size_t length;
    if (!Vrisk::GetUncompressedLength(damaged, &length) || length > (1 << 20)) continue;
    std::string out(length, '\0');
    Vrisk::RawUncompress(damaged, out.empty() ? nullptr : &out[0]);
  }
}

}  // namespace
