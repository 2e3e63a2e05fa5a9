#include "util/compression/flate/internal/deflate.h"

#include <stdint.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/log_lines.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/compression/flate/internal/inflate.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {
namespace {

std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"stream ", "window ", "block ", "the ",
                                       "of ",     "bytes ",  "tree ",  "code\n",
                                       "reader ", "length "};
  return testing::RandomWords(n, kWords, seed);
}

std::string FileOrEmpty(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Text, random bytes, runs and long-distance repeats mixed.
std::string Mixed(size_t n, uint32_t seed) {
  std::string s;
  uint32_t k = seed;
  while (s.size() < n) {
    switch (k++ % 4) {
      case 0: s += Text(3000, k); break;
      case 1: s += testing::RandomBytes(700, k); break;
      case 2: s += std::string(1500, static_cast<char>('a' + k % 26)); break;
      default: s += s.substr(s.size() / 3, std::min<size_t>(s.size() / 2, 5000)); break;
    }
  }
  s.resize(n);
  return s;
}

// Inflates raw deflate data with zlib; false on any error or trailing data.
bool ZlibInflate(const std::string& stream, std::string* out, int window_bits = 15,
                 const std::string& dictionary = "") {
  z_stream z = {};
  if (inflateInit2(&z, -window_bits) != Z_OK) return false;
  if (!dictionary.empty()) {
    inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  out->clear();
  char buf[65536];
  int r;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof(buf);
    r = ::inflate(&z, Z_NO_FLUSH);
    out->append(buf, sizeof(buf) - z.avail_out);
  } while (r == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
  const bool ok = r == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ok;
}

// Our own inflater, for any window.
bool OwnInflate(const std::string& stream, std::string* out, int window_bits) {
  FlateDecompress d;
  if (d.Init(window_bits) != 0) return false;
  FlateMemIn in(stream.data(), stream.size());
  out->clear();
  FlateStringOut sink(out, uint64_t{1} << 32);
  return d.Decompress(&in, &sink) == 0;
}

std::string Deflate(FlateCompress* c, FlateCompress::Mode mode, const std::string& input,
                    int* result = nullptr) {
  std::string out;
  FlateMemIn in(input.data(), input.size());
  FlateStringOut sink(&out, uint64_t{1} << 32);
  const int r = c->Compress(mode, &in, &sink);
  if (result != nullptr) *result = r;
  else REQUIRE_EQ(r, 0);
  return out;
}

std::string DeflateOnce(const std::string& input, int window_bits, int level,
                        FlateCompress::Mode mode = FlateCompress::kCompressAndFinish) {
  FlateCompress c;
  REQUIRE_EQ(c.Init(window_bits, level), 0);
  return Deflate(&c, mode, input);
}

TEST_CASE("every level and small window inflates back through zlib") {
  const std::string inputs[] = {
      "",
      "a",
      Text(17, 1),
      Text(1900, 2),
      Text(2000, 3),
      testing::RandomBytes(70000, 4),
      std::string(200000, 'x'),
      Mixed(300000, 5),
      FileOrEmpty("/usr/share/common-licenses/GPL-3"),
  };
  for (int level = 0; level <= 9; ++level) {
    for (int window_bits : {15, 12, 9}) {
      for (const std::string& input : inputs) {
        if (window_bits != 15 && input.size() > 100000) continue;
        for (auto mode : {FlateCompress::kCompressAndFinish, FlateCompress::kCompressOneShot}) {
          CAPTURE(level);
          CAPTURE(window_bits);
          CAPTURE(input.size());
          CAPTURE(mode);
          const std::string stream = DeflateOnce(input, window_bits, level, mode);
          EXPECT_LE(stream.size(), FlateCompress::MaxCompressedSize(input.size()));
          std::string back;
          REQUIRE(ZlibInflate(stream, &back, window_bits));
          REQUIRE(back == input);
        }
      }
    }
  }
}

TEST_CASE("windows above 2^15 reach far back and our inflater reads them") {
  // A repeat 3 MiB back needs a 2^22 window.
  std::string input = testing::RandomBytes(200000, 7) + std::string(3 << 20, '\0');
  input += input.substr(1000, 150000);
  for (int level : {1, 3, 6, 9}) {
    CAPTURE(level);
    for (int window_bits : {16, 22}) {
      const std::string stream = DeflateOnce(input, window_bits, level);
      std::string back;
      REQUIRE(OwnInflate(stream, &back, window_bits));
      REQUIRE(back == input);
      if (window_bits == 22) EXPECT_LT(stream.size(), 220000u);
      if (window_bits == 16) EXPECT_GT(stream.size(), 350000u);
    }
  }
}

TEST_CASE("exact small streams") {
  SUBCASE("empty input, finished: one empty final stored block") {
    EXPECT(DeflateOnce("", 15, 6) == std::string("\x01\x00\x00\xFF\xFF", 5));
  }
  SUBCASE("17 bytes in one shot: one final stored block of 22 bytes") {
    const std::string input = Text(17, 9);
    const std::string stream = DeflateOnce(input, 15, 6, FlateCompress::kCompressOneShot);
    REQUIRE_EQ(stream.size(), 22u);
    EXPECT(stream.substr(0, 5) == std::string("\x01\x11\x00\xEE\xFF", 5));
    EXPECT(stream.substr(5) == input);
  }
}

TEST_CASE("a sync flush ends on 00 00 FF FF and the next call starts on a byte boundary") {
  const std::string first = Text(5000, 11);
  const std::string second = Text(7000, 12);
  for (int level : {0, 2, 6, 9}) {
    CAPTURE(level);
    FlateCompress c;
    REQUIRE_EQ(c.Init(15, level), 0);
    const std::string a = Deflate(&c, FlateCompress::kCompressAndSync, first);
    REQUIRE_GE(a.size(), 4u);
    EXPECT(a.substr(a.size() - 4) == std::string("\x00\x00\xFF\xFF", 4));
    // The synced part alone decodes to the first piece.
    z_stream z = {};
    REQUIRE_EQ(inflateInit2(&z, -15), Z_OK);
    std::string part(first.size() + 10, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.data()));
    z.avail_in = static_cast<uInt>(a.size());
    z.next_out = reinterpret_cast<Bytef*>(&part[0]);
    z.avail_out = static_cast<uInt>(part.size());
    EXPECT_EQ(::inflate(&z, Z_SYNC_FLUSH), Z_OK);
    part.resize(z.total_out);
    inflateEnd(&z);
    EXPECT(part == first);

    const std::string b = Deflate(&c, FlateCompress::kCompressMore, second);
    const std::string end = Deflate(&c, FlateCompress::kCompressAndFinish, first);
    std::string back;
    REQUIRE(ZlibInflate(a + b + end, &back));
    EXPECT(back == first + second + first);
  }
}

TEST_CASE("kCompressMore pieces hold their output until the stream ends") {
  const std::string input = Mixed(200000, 13);
  for (int level : {1, 5, 8}) {
    CAPTURE(level);
    FlateCompress c;
    REQUIRE_EQ(c.Init(15, level), 0);
    std::string stream;
    for (size_t at = 0; at < input.size(); at += 30011) {
      stream += Deflate(&c, FlateCompress::kCompressMore, input.substr(at, 30011));
    }
    stream += Deflate(&c, FlateCompress::kCompressAndFinish, "");
    std::string back;
    REQUIRE(ZlibInflate(stream, &back));
    EXPECT(back == input);
  }
}

TEST_CASE("a one-shot call whose input ends a few bytes into a second block stays whole") {
  // 16383 bytes make the first block at level 1; the rest is short.
  for (size_t rest : {1, 10, 17, 18, 500}) {
    const std::string input = Text(16383 + rest, 14);
    CAPTURE(rest);
    FlateCompress c;
    REQUIRE_EQ(c.Init(15, 1), 0);
    for (int round = 0; round < 2; ++round) {
      const std::string stream = Deflate(&c, FlateCompress::kCompressOneShot, input);
      std::string back;
      REQUIRE(ZlibInflate(stream, &back));
      EXPECT(back == input);
    }
  }
}

TEST_CASE("Init checks its arguments and keeps the old state on refusal") {
  struct Case {
    int window_bits;
    int level;
    int result;
  };
  const Case cases[] = {{23, 6, -6}, {-2, 6, -6}, {15, 10, -6}, {15, -2, -6},
                        {0, 0, 0},   {22, 9, 0},  {15, -1, 0}};
  for (const Case& k : cases) {
    CAPTURE(k.window_bits);
    CAPTURE(k.level);
    FlateCompress c;
    EXPECT_EQ(c.Init(k.window_bits, k.level), k.result);
  }
  const std::string input = Mixed(100000, 15);
  EXPECT(DeflateOnce(input, 15, -1) == DeflateOnce(input, 15, 6));
  FlateCompress c;
  REQUIRE_EQ(c.Init(15, 2), 0);
  EXPECT_EQ(c.Init(23, 6), -6);
  EXPECT(Deflate(&c, FlateCompress::kCompressAndFinish, input) == DeflateOnce(input, 15, 2));

  FlateCompress fresh;
  int r = 0;
  Deflate(&fresh, FlateCompress::kCompressAndFinish, input, &r);
  EXPECT_EQ(r, -6);
}

TEST_CASE("re-Init with the same parameters and Reset start identical streams") {
  const std::string input = Mixed(150000, 16);
  FlateCompress c;
  REQUIRE_EQ(c.Init(15, 6), 0);
  const std::string first = Deflate(&c, FlateCompress::kCompressAndFinish, input);
  REQUIRE_EQ(c.Init(15, 6), 0);
  EXPECT(Deflate(&c, FlateCompress::kCompressAndFinish, input) == first);
  c.Reset();
  EXPECT(Deflate(&c, FlateCompress::kCompressAndFinish, input) == first);
}

TEST_CASE("MaxCompressedSize") {
  EXPECT_EQ(FlateCompress::MaxCompressedSize(0), 161u);
  EXPECT_EQ(FlateCompress::MaxCompressedSize(32768), 37178u);
  EXPECT_EQ(FlateCompress::MaxCompressedSize(~size_t{0} - 100), ~size_t{0});
}

TEST_CASE("preset dictionaries: primed history, refused once data has passed") {
  const std::string dictionary = testing::RandomBytes(50000, 17);
  const std::string input = dictionary.substr(40000, 3000) + testing::RandomBytes(500, 18);
  for (int level : {1, 3, 6, 9}) {
    CAPTURE(level);
    FlateCompress c;
    REQUIRE_EQ(c.Init(15, level), 0);
    REQUIRE_EQ(c.SetDict(dictionary.data(), dictionary.size()), 0);
    EXPECT_EQ(c.GetDictSize(), 32768);
    const std::string stream = Deflate(&c, FlateCompress::kCompressAndFinish, input);
    EXPECT_LT(stream.size(), DeflateOnce(input, 15, level).size() / 2);
    std::string back;
    REQUIRE(ZlibInflate(stream, &back, 15, dictionary.substr(dictionary.size() - 32768)));
    EXPECT(back == input);

    testing::LogLines log;
    EXPECT_EQ(c.SetDict(dictionary.data(), dictionary.size()), -6);
    EXPECT_NE(log.Joined().find("Compression not reset"), std::string::npos);
  }
}

TEST_CASE("GetDict gives the last window of the stream") {
  const std::string input = Text(40000, 19);
  FlateCompress c;
  REQUIRE_EQ(c.Init(15, 6), 0);
  Deflate(&c, FlateCompress::kCompressAndFinish, input.substr(0, 100));
  std::vector<unsigned char> dict(40000);
  size_t n = 0;
  REQUIRE_EQ(c.GetDict(dict.data(), dict.size(), &n), 0);
  EXPECT(std::string(dict.begin(), dict.begin() + n) == input.substr(0, 100));

  c.Reset();
  Deflate(&c, FlateCompress::kCompressAndFinish, input);
  EXPECT_EQ(c.GetDict(dict.data(), 32767, &n), -6);
  REQUIRE_EQ(c.GetDict(dict.data(), dict.size(), &n), 0);
  EXPECT(std::string(dict.begin(), dict.begin() + n) == input.substr(40000 - 32768));

  // Past the ring's wrap point (ring of 2^17 bytes for a window of 2^16).
  const std::string longer = Mixed(400000, 20);
  REQUIRE_EQ(c.Init(16, 6), 0);
  Deflate(&c, FlateCompress::kCompressAndFinish, longer);
  std::vector<unsigned char> window(65536);
  REQUIRE_EQ(c.GetDict(window.data(), window.size(), &n), 0);
  EXPECT(std::string(window.begin(), window.end()) == longer.substr(400000 - 65536));

  Deflate(&c, FlateCompress::kCompressOneShot, input);
  EXPECT_EQ(c.GetDictSize(), 0);
}

// Refuses every write after the first `allowed` bytes.
class LimitedOut : public FlateOut {
 public:
  explicit LimitedOut(size_t allowed) : allowed_(allowed) {}
  bool Write(const void* data, size_t n) override {
    if (got_.size() + n > allowed_) return false;
    got_.append(static_cast<const char*>(data), n);
    return true;
  }

 private:
  size_t allowed_;
  std::string got_;
};

TEST_CASE("a refused write is an output error and resets the stream") {
  const std::string input = Mixed(300000, 21);
  for (auto mode : {FlateCompress::kCompressAndFinish, FlateCompress::kCompressAndSync,
                    FlateCompress::kCompressOneShot}) {
    for (size_t allowed : {0, 100, 20000}) {
      CAPTURE(mode);
      CAPTURE(allowed);
      FlateCompress c;
      REQUIRE_EQ(c.Init(15, 6), 0);
      FlateMemIn in(input.data(), input.size());
      LimitedOut out(allowed);
      EXPECT_EQ(c.Compress(mode, &in, &out), -3);
      EXPECT_EQ(c.GetDictSize(), 0);
      EXPECT(Deflate(&c, FlateCompress::kCompressAndFinish, input) == DeflateOnce(input, 15, 6));
    }
  }
}

}  // namespace
}  // namespace compression
}  // namespace util
