// The Krelmo decoders against hand-built streams: every field is written
// here from the format, independently of the encoder.
#include "util/compression/krelmo/internal/decompress.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "strings/bytestream.h"
#include "strings/bytestream_test_util.h"
#include "strings/memblock.h"
#include "testing/test.h"
#include "util/compression/krelmo/internal/krelmo.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

// Fields of k bits, most significant bit first, into little-endian 64-bit
// words; the last word is padded with zero bits.
class Bits {
 public:
  Bits& Put(int k, uint64_t value) {
    for (int i = k - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  std::string Words() const {
    std::string out;
    for (size_t w = 0; w * 64 < bits_.size(); ++w) {
      uint64_t word = 0;
      for (size_t i = 0; i < 64; ++i) {
        size_t at = w * 64 + i;
        word = word << 1 | (at < bits_.size() ? bits_[at] : 0);
      }
      for (int b = 0; b < 8; ++b) out.push_back(static_cast<char>(word >> (8 * b)));
    }
    return out;
  }

 private:
  std::vector<int> bits_;
};

// Command fields.
Bits& Literal(Bits& bits, unsigned length) {
  unsigned l = length - 1;
  if (l < 53) return bits.Put(8, l);
  int nb = 0;
  while ((l >> nb) != 0) ++nb;
  return bits.Put(8, 47 + nb).Put(nb, l);
}
Bits& Copy(Bits& bits, unsigned type, unsigned length_field,
           unsigned offset_field) {
  const int widths[8][2] = {{0, 0}, {0, 0}, {2, 10}, {2, 13},
                            {2, 16}, {3, 10}, {3, 16}, {6, 16}};
  return bits.Put(3, type)
      .Put(widths[type][0], length_field)
      .Put(widths[type][1], offset_field);
}

std::string Header(uint64_t length) {
  std::string h;
  int n = 0;
  while ((length >> (8 * n)) != 0) ++n;
  h.push_back(static_cast<char>(n));
  for (int i = 0; i < n; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
  return h;
}

std::string Count(unsigned c) {
  return std::string{static_cast<char>(c), static_cast<char>(c >> 8)};
}

const std::string kNoTable(4, '\0');

// A block whose literals are stored plainly.
std::string PlainBlock(unsigned count, const Bits& commands,
                       const std::string& literals) {
  return Count(count) + commands.Words() + kNoTable + literals;
}

// Decodes with the flat decoder; nullopt-like: returns false on failure.
bool FlatDecode(const std::string& stream, std::string* out) {
  Krelmo krelmo;
  return krelmo.Uncompress(stream, out);
}

// A sink without memory of its own, which records the blocks it is given.
class BlockSink : public strings::ByteSink {
 public:
  void Append(const char* bytes, size_t n) override { out.append(bytes, n); }
  void AppendMemBlock(MemBlock* block) override {
    block_lengths.push_back(block->length());
    out.append(block->data(), block->length());
    delete block;
  }
  std::string out;
  std::vector<size_t> block_lengths;
};

bool StreamDecode(const std::string& stream, size_t fragment, std::string* out) {
  strings::FragmentedSource source(stream, fragment);
  BlockSink sink;
  Krelmo krelmo;
  bool ok = krelmo.UncompressStream(&source, &sink);
  *out = sink.out;
  return ok;
}

TEST_CASE("the empty stream decodes to nothing; a header followed by too few bytes for a block fails") {
  std::string out = "x";
  EXPECT(FlatDecode(std::string(1, '\0'), &out));
  EXPECT_EQ(out, "");
  EXPECT(StreamDecode(std::string(1, '\0'), 1, &out));
  for (int extra = 1; extra <= 9; ++extra) {
    CAPTURE(extra);
    std::string stream = std::string(1, '\0') + std::string(extra, '\0');
    EXPECT_FALSE(FlatDecode(stream, &out));
    EXPECT_FALSE(StreamDecode(stream, 3, &out));
  }
}

TEST_CASE("a block of no commands is accepted and produces nothing") {
  std::string stream = std::string(1, '\0') + Count(0) + std::string(8, '\0') + kNoTable;
  EXPECT_EQ(stream.size(), 15u);
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT(StreamDecode(stream, 1, &out));
}

TEST_CASE("length headers") {
  struct Case {
    std::string header;
    bool ok;
    size_t length;
  };
  const Case cases[] = {
      {std::string(1, '\0'), true, 0},
      {"\x01\x05", true, 5},
      {std::string("\x04\xff\xff\xff\x7f", 5), true, 2147483647},
      {std::string("\x04\x00\x00\x00\x80", 5), false, 0},  // 2^31
      {std::string("\x05\x01\x00\x00\x00\x00", 6), false, 0},  // five bytes
      {std::string("\x02\x01", 2), false, 0},  // short
      {"", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.header);
    Krelmo krelmo;
    size_t length = 12345;
    EXPECT_EQ(krelmo.GetUncompressedLength(c.header, &length), c.ok);
    if (c.ok) EXPECT_EQ(length, c.length);

    strings::ArrayByteSource source(c.header);
    length = 12345;
    EXPECT_EQ(krelmo.GetUncompressedLengthStream(&source, &length), c.ok);
    if (c.ok) {
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(source.Available(), 0u);
    }
  }
  // The stream form consumes the header and nothing more.
  strings::ArrayByteSource source(StringPiece("\x01\x05rest", 6));
  size_t length;
  Krelmo krelmo;
  EXPECT(krelmo.GetUncompressedLengthStream(&source, &length));
  EXPECT_EQ(source.Peek(), "rest");
}

TEST_CASE("a literal run of 5 plain bytes") {
  Bits commands;
  Literal(commands, 5);
  std::string stream = Header(5) + PlainBlock(1, commands, "hello");
  // count, one command word with 4 in its top byte, M, the bytes
  EXPECT_EQ(stream.substr(2), std::string("\x01\x00" "\0\0\0\0\0\0\0\x04" "\0\0\0\0" "hello", 19));
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT_EQ(out, "hello");
  EXPECT(StreamDecode(stream, 1, &out));
  EXPECT_EQ(out, "hello");
}

TEST_CASE("a literal run of 54 bytes takes the long form") {
  Bits commands;
  commands.Put(8, 0b00110101).Put(6, 53);
  std::string literals(54, 'q');
  for (size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<char>('A' + i % 26);
  std::string stream = Header(54) + PlainBlock(1, commands, literals);
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT_EQ(out, literals);
  EXPECT(StreamDecode(stream, 7, &out));
  EXPECT_EQ(out, literals);
}

TEST_CASE("copies reach back as far as the bytes produced, and no further") {
  struct Case {
    unsigned offset_field;  // offset - 1
    bool ok;
  };
  const Case cases[] = {{3, true}, {4, false}};
  for (const Case& c : cases) {
    CAPTURE(c.offset_field);
    Bits commands;
    Literal(commands, 4);
    Copy(commands, 2, 0, c.offset_field);  // length 4
    std::string stream = Header(8) + PlainBlock(2, commands, "abcd");
    std::string out;
    EXPECT_EQ(FlatDecode(stream, &out), c.ok);
    if (c.ok) EXPECT_EQ(out, "abcdabcd");
    EXPECT_EQ(StreamDecode(stream, 2, &out), c.ok);
    if (c.ok) EXPECT_EQ(out, "abcdabcd");
  }
}

TEST_CASE("copy types decode their length and offset fields") {
  // Each case: a literal of 20 distinct bytes, then one copy.
  struct Case {
    unsigned type, length_field, offset_field;
    unsigned length, offset;
  };
  const Case cases[] = {
      {2, 3, 19, 7, 20}, {3, 0, 1, 4, 2},   {4, 2, 9, 6, 10},
      {5, 7, 0, 15, 1},  {6, 0, 15, 8, 16}, {7, 63, 0, 67, 1},
      {7, 0, 4, 4, 5},
  };
  std::string literal;
  for (int i = 0; i < 20; ++i) literal.push_back(static_cast<char>('a' + i));
  for (const Case& c : cases) {
    CAPTURE(c.type);
    CAPTURE(c.length);
    Bits commands;
    Literal(commands, 20);
    Copy(commands, c.type, c.length_field, c.offset_field);
    std::string expected = literal;
    for (unsigned i = 0; i < c.length; ++i) expected.push_back(expected[expected.size() - c.offset]);
    std::string stream = Header(expected.size()) + PlainBlock(2, commands, literal);
    std::string out;
    EXPECT(FlatDecode(stream, &out));
    EXPECT_EQ(out, expected);
    EXPECT(StreamDecode(stream, 5, &out));
    EXPECT_EQ(out, expected);
  }
}

TEST_CASE("a copy of offset 1 and length 67 repeats the last byte") {
  Bits commands;
  Literal(commands, 2);
  Copy(commands, 7, 63, 0);
  std::string stream = Header(69) + PlainBlock(2, commands, "xy");
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT_EQ(out, "x" + std::string(68, 'y'));
}

TEST_CASE("copies near the end of the output take the byte-wise path") {
  // Offsets 1 to 8 and lengths 4 to 20 with no slack after the copy.
  for (unsigned offset = 1; offset <= 8; ++offset) {
    for (unsigned length = 4; length <= 20; ++length) {
      CAPTURE(offset);
      CAPTURE(length);
      std::string literal = "01234567";
      Bits commands;
      Literal(commands, 8);
      if (length <= 7) {
        Copy(commands, 2, length - 4, offset - 1);
      } else if (length <= 15) {
        Copy(commands, 5, length - 8, offset - 1);
      } else {
        Copy(commands, 7, length - 4, offset - 1);
      }
      std::string expected = literal;
      for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - offset]);
      std::string stream = Header(expected.size()) + PlainBlock(2, commands, literal);
      std::string out;
      EXPECT(FlatDecode(stream, &out));
      EXPECT_EQ(out, expected);
    }
  }
}

// A table over byte values 0..95: values 0..31 get 6-bit codes, 32..95
// 8-bit codes.
std::string Table() {
  std::string t("\xff\xf0\x00\x00", 4);  // groups 0..11
  t += std::string(12, '\xff');
  t += std::string("\xff\xff\xff\xff") + std::string(8, '\0');
  return t;
}

TEST_CASE("table-coded literals decode by code length") {
  Bits commands;
  Literal(commands, 4);
  Bits literals;
  literals.Put(8, 0x80 + (65 - 32));  // 'A', an 8-bit symbol
  literals.Put(10, 0x300 + 200);      // 200, not a table symbol
  literals.Put(6, 5);                 // 5, a 6-bit symbol
  literals.Put(8, 0x80 + 63);         // 95, the last 8-bit symbol
  std::string stream = Header(4) + Count(1) + commands.Words() + Table() + literals.Words();
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT_EQ(out, std::string("A\xc8\x05\x5f", 4));
  EXPECT(StreamDecode(stream, 3, &out));
  EXPECT_EQ(out, std::string("A\xc8\x05\x5f", 4));
}

TEST_CASE("malformed literal tables fail") {
  unsigned char six[32], eight[64];
  struct Case {
    const char* name;
    std::string table;
  };
  std::string ninety_five = Table();
  ninety_five[4 + 11] = '\xfe';  // value 95 dropped
  std::string ninety_seven = Table();
  ninety_seven[1] = '\xf8';      // group 12 added
  ninety_seven.insert(4 + 12, 1, '\x80');
  std::string thirty_one = Table();
  thirty_one[4 + 12 + 3] = '\xfe';  // symbol 31 becomes an 8-bit one
  std::string thirty_three = Table();
  thirty_three[4 + 12 + 4] = '\x80';
  const Case cases[] = {
      {"95 symbols", ninety_five},
      {"97 symbols", ninety_seven},
      {"31 six-bit symbols", thirty_one},
      {"33 six-bit symbols", thirty_three},
  };
  EXPECT(DecompressMask(0xfff00000u, Table().data() + 4, six, eight) != nullptr);
  for (const Case& c : cases) {
    CAPTURE(c.name);
    uint32_t mask = static_cast<unsigned char>(c.table[0]) << 24 |
                    static_cast<unsigned char>(c.table[1]) << 16;
    EXPECT(DecompressMask(mask, c.table.data() + 4, six, eight) == nullptr);
    Bits commands;
    Literal(commands, 1);
    std::string stream = Header(1) + Count(1) + commands.Words() + c.table + std::string(8, '\0');
    std::string out;
    EXPECT_FALSE(FlatDecode(stream, &out));
    EXPECT_FALSE(StreamDecode(stream, 1, &out));
  }
}

Bits Literals(unsigned length) {
  Bits bits;
  Literal(bits, length);
  return bits;
}

TEST_CASE("every failure row of the format is a false result") {
  Bits two_commands = Literals(3);
  Copy(two_commands, 2, 0, 0);  // offset 1
  Bits far_copy = Literals(3);
  Copy(far_copy, 2, 0, 3);  // offset 4, before the output
  const std::string good = Header(3) + PlainBlock(1, Literals(3), "abc");
  struct Case {
    const char* name;
    std::string stream;
  };
  const Case cases[] = {
      {"command section past the input", Header(3) + Count(1) + std::string(7, '\0') + "abc"},
      {"no room for M", Header(3) + Count(1) + Literals(3).Words() + std::string(3, '\0')},
      {"literal bytes missing", Header(3) + PlainBlock(1, Literals(3), "ab")},
      {"literal overflows the length", Header(2) + PlainBlock(1, Literals(3), "abc")},
      {"copy overflows the length", Header(5) + PlainBlock(2, two_commands, "abc")},
      {"copy offset beyond the output", Header(7) + PlainBlock(2, far_copy, "abc")},
      {"output shorter than announced", Header(4) + PlainBlock(1, Literals(3), "abc")},
      {"trailing bytes", good + std::string(5, '\0')},
      {"trailing block overflowing", good + PlainBlock(1, Literals(3), "def")},
      {"table too short", Header(1) + Count(1) + Literals(1).Words() + std::string("\x80\x00\x00\x00\xff", 5)},
      {"first literal word missing", Header(1) + Count(1) + Literals(1).Words() + Table() + "1234567"},
      {"literal section past the input",
       Header(20) + Count(1) + Literals(20).Words() + Table() + std::string(8, '\0')},
  };
  std::string out;
  EXPECT(FlatDecode(good, &out));
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_FALSE(FlatDecode(c.stream, &out));
    EXPECT_FALSE(StreamDecode(c.stream, 1, &out));
    EXPECT_FALSE(StreamDecode(c.stream, 1000, &out));
  }
}

TEST_CASE("after a failed stream decode the sink holds the bytes decoded before it") {
  Bits commands;
  Literal(commands, 4);
  Copy(commands, 2, 0, 9);  // reaches before the output
  std::string stream = Header(8) + PlainBlock(2, commands, "abcd");
  std::string out;
  EXPECT_FALSE(StreamDecode(stream, 2, &out));
  EXPECT_EQ(out, "abcd");

  // A sink that lends a buffer of the full length.
  std::string flat;
  strings::StringByteSink sink(&flat);
  strings::ArrayByteSource source(stream);
  Krelmo krelmo;
  EXPECT_FALSE(krelmo.UncompressStream(&source, &sink));
  EXPECT_EQ(flat, "abcd");
}

TEST_CASE("chunked stream decoding refuses a block that crosses a 64 KiB output window") {
  // Block 1 produces 65000 bytes, block 2 1000: block 2 straddles 65536.
  std::string block_one_literals(65000, 'a');
  Bits first;
  Literal(first, 65000);
  Bits second;
  Literal(second, 1000);
  std::string stream = Header(66000) + PlainBlock(1, first, block_one_literals) +
                       PlainBlock(1, second, std::string(1000, 'b'));
  std::string out;
  EXPECT(FlatDecode(stream, &out));
  EXPECT_EQ(out.size(), 66000u);
  EXPECT_FALSE(StreamDecode(stream, 4096, &out));
  EXPECT_EQ(out, block_one_literals);
}

}  // namespace
}  // namespace krelmo
}  // namespace compression
}  // namespace util
