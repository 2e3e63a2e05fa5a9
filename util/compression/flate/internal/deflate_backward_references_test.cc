#include "util/compression/flate/internal/deflate_backward_references.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/compression/flate/internal/deflate_commands.h"
#include "util/compression/flate/internal/deflate_hashers.h"
#include "util/compression/flate/internal/deflate_ring_buffer.h"

namespace util {
namespace compression {
namespace {

std::string Random(size_t n, uint32_t seed) {
  return testing::RandomLetters(n, "abcdefghijklmnopqrstuvwxyz", seed);
}

// A ring of 2^23 bytes holding the input from stream position 0, with its
// table cleared and nothing stored.
struct Parser {
  explicit Parser(int level, const std::string& input) : ring(23), hashers(level) {
    for (size_t at = 0; at < input.size(); at += 65536) {
      const size_t n = std::min<size_t>(65536, input.size() - at);
      ring.Write(reinterpret_cast<const uint8_t*>(input.data() + at), n);
    }
    memset(ring.start() + input.size(), 0, 7);
    hashers.Clear();
  }

  // Parses the n bytes at position.
  std::vector<LiteralOrCopy> Parse(size_t position, size_t n, size_t window = 1 << 22) {
    std::vector<LiteralOrCopy> commands(n + 1);
    int count = -1;
    hashers.Visit([&](auto* h) {
      FindBackwardReferences(n, position, ring.start(), ring.mask(), window, h,
                             commands.data(), &count);
    });
    REQUIRE_GE(count, 0);
    REQUIRE_LE(static_cast<size_t>(count), n);
    commands.resize(count);
    return commands;
  }

  RingBuffer ring;
  HashersForQuality hashers;
};

// Replays commands after the bytes before position.
std::string Replay(const std::string& before, const std::vector<LiteralOrCopy>& commands) {
  std::string s = before;
  for (LiteralOrCopy c : commands) {
    if (c.is_literal()) {
      s += static_cast<char>(c.literal());
      continue;
    }
    REQUIRE_LE(c.distance(), s.size());
    for (uint32_t k = 0; k < c.length(); ++k) s += s[s.size() - c.distance()];
  }
  return s.substr(before.size());
}

TEST_CASE("length and distance codes") {
  struct Length {
    int length, code, bits;
  };
  const Length lengths[] = {{3, 1, 0},   {10, 8, 0},  {11, 9, 1},  {12, 9, 1},
                            {13, 10, 1}, {19, 13, 2}, {130, 24, 4}, {131, 25, 5},
                            {257, 28, 5}, {258, 29, 0}};
  for (const Length& l : lengths) {
    CAPTURE(l.length);
    EXPECT_EQ(LiteralOrCopy::lookup_length_code[l.length], l.code);
    EXPECT_EQ(LiteralOrCopy::lookup_length_bits[l.length], l.bits);
  }
  struct Distance {
    uint32_t distance;
    int code, bits;
    uint32_t extra;
  };
  const Distance distances[] = {
      {1, 0, 0, 0},         {4, 3, 0, 0},          {5, 4, 1, 0},
      {6, 4, 1, 1},         {7, 5, 1, 0},          {24577, 29, 13, 0},
      {32768, 29, 13, 8191}, {32769, 30, 14, 0},   {65536, 31, 14, 16383},
      {65537, 32, 15, 0},   {1u << 22, 43, 20, (1u << 20) - 1}};
  for (const Distance& d : distances) {
    CAPTURE(d.distance);
    int bits;
    uint32_t extra;
    EXPECT_EQ(BackwardDistance::Code(d.distance, &bits, &extra), d.code);
    EXPECT_EQ(bits, d.bits);
    EXPECT_EQ(extra, d.extra);
    EXPECT_EQ(BackwardDistance::ExtraBits(d.code), d.bits);
  }
}

TEST_CASE("1000 equal bytes: a literal and copies of 258, 258, 258 and 225") {
  const std::string input(1000, 'q');
  for (int level = 0; level <= 9; ++level) {
    CAPTURE(level);
    Parser p(level, input);
    const std::vector<LiteralOrCopy> c = p.Parse(0, 1000);
    REQUIRE_EQ(c.size(), 5u);
    EXPECT(c[0].is_literal());
    const uint32_t lengths[] = {258, 258, 258, 225};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FALSE(c[i + 1].is_literal());
      EXPECT_EQ(c[i + 1].length(), lengths[i]);
      EXPECT_EQ(c[i + 1].distance(), 1u);
    }
  }
}

TEST_CASE("blocks of 4 bytes or fewer are literals only") {
  const std::string input = "abababab";
  for (int level : {0, 2, 4, 9}) {
    for (size_t n = 0; n <= 4; ++n) {
      Parser p(level, input);
      p.Parse(0, 4);
      const std::vector<LiteralOrCopy> c = p.Parse(4, n);
      EXPECT_EQ(c.size(), n);
      for (LiteralOrCopy x : c) EXPECT(x.is_literal());
    }
  }
}

TEST_CASE("commands replay to the input, copies are 4 to 258 long and within the window") {
  std::string input = Random(3000, 1);
  input += input.substr(100, 2000) + std::string(700, 'z') + Random(5000, 2);
  input += input.substr(50, 6000) + "abcdabcdabcdabcd" + input.substr(9000, 300);
  for (int level = 0; level <= 9; ++level) {
    for (size_t window : {size_t{1} << 22, size_t{4096}, size_t{1}}) {
      CAPTURE(level);
      CAPTURE(window);
      Parser p(level, input);
      const std::vector<LiteralOrCopy> c = p.Parse(0, input.size(), window);
      EXPECT(Replay("", c) == input);
      size_t copies = 0;
      for (LiteralOrCopy x : c) {
        if (x.is_literal()) continue;
        ++copies;
        EXPECT_GE(x.length(), 4u);
        EXPECT_LE(x.length(), 258u);
        EXPECT_LE(x.distance(), window);
      }
      if (window > 1) EXPECT_GT(copies, 0u);
    }
  }
}

TEST_CASE("short copies far back are refused at levels 2 to 9") {
  // The pattern at position 0 recurs at `distance`; its neighbours differ.
  struct Case {
    uint32_t distance;
    int repeat;
    bool used_fast;  // levels 0 and 1
    bool used;       // levels 2 to 9
  };
  const Case cases[] = {
      {40000, 4, true, true},          // score 20 - 15 = 5
      {65536, 4, true, false},         // score 20 - 16 = 4
      {65536, 5, true, true},          // score 25 - 16 = 9
      {1u << 21, 5, true, false},      // score 25 - 21 = 4
      {(1u << 20) + 5, 5, true, true}  // score 25 - 20 = 5
  };
  for (const Case& k : cases) {
    std::string input = Random(k.distance + 64, 3);
    const std::string pattern = std::string("WXYZV").substr(0, k.repeat);
    input.replace(0, k.repeat, pattern);
    input[k.repeat] = '0';
    input.replace(k.distance, k.repeat, pattern);
    input[k.distance + k.repeat] = '1';
    for (int level = 0; level <= 9; ++level) {
      CAPTURE(k.distance);
      CAPTURE(k.repeat);
      CAPTURE(level);
      Parser p(level, input);
      p.hashers.Visit([&](auto* h) { h->Store(p.ring.start(), p.ring.mask(), 0); });
      const std::vector<LiteralOrCopy> c = p.Parse(k.distance, 16);
      REQUIRE_FALSE(c.empty());
      const bool used = !c[0].is_literal();
      EXPECT_EQ(used, level <= 1 ? k.used_fast : k.used);
      if (used) {
        EXPECT_EQ(c[0].distance(), k.distance);
        EXPECT_EQ(c[0].length(), static_cast<uint32_t>(k.repeat));
      }
    }
  }
}

TEST_CASE("a long copy split at 258 leaves a short or far rest to be parsed afresh") {
  struct Case {
    uint32_t distance;
    int length;
  };
  const Case cases[] = {{70000, 300}, {100, 270}};
  for (const Case& k : cases) {
    std::string input = Random(k.distance + 1000, 4);
    for (int i = 0; i < k.length; ++i) input[k.distance + i] = input[i];
    input[k.distance + k.length] = input[k.length] == '?' ? '!' : '?';
    for (int level = 0; level <= 9; ++level) {
      CAPTURE(k.distance);
      CAPTURE(level);
      Parser p(level, input);
      p.hashers.Visit([&](auto* h) { h->Store(p.ring.start(), p.ring.mask(), 0); });
      const std::vector<LiteralOrCopy> c = p.Parse(k.distance, 400);
      REQUIRE_FALSE(c.empty());
      EXPECT_EQ(c[0].value, LiteralOrCopy::Copy(258, k.distance).value);
      // The far rest is not emitted as the copy's remainder: its source
      // positions were never stored.
      if (k.distance > 65535) {
        for (size_t i = 1; i < c.size(); ++i) {
          EXPECT_FALSE(c[i].value == LiteralOrCopy::Copy(k.length - 258, k.distance).value);
        }
      }
      EXPECT(Replay(input.substr(0, k.distance), c) == input.substr(k.distance, 400));
    }
  }
}

}  // namespace
}  // namespace compression
}  // namespace util
