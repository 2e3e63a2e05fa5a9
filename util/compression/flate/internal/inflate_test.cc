#include "util/compression/flate/internal/inflate.h"

#include <stdint.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/compression/flate/internal/inflate_decode.h"
#include "util/compression/flate/internal/test_util.h"
#include "util/compression/flate_io.h"

namespace util {
namespace compression {
namespace {

// Raw deflate by zlib, the reference the decoder is checked against.
std::string ZlibDeflate(const std::string& input, int level, int window_bits,
                        const std::string& dictionary = "",
                        const std::vector<size_t>& sync_points = {}) {
  z_stream z = {};
  REQUIRE_EQ(deflateInit2(&z, level, Z_DEFLATED, -window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty()) {
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  }
  std::string out(deflateBound(&z, input.size()) + 64 * (sync_points.size() + 1), '\0');
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  size_t start = 0;
  std::vector<size_t> points = sync_points;
  points.push_back(input.size());
  for (size_t i = 0; i < points.size(); ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + start));
    z.avail_in = static_cast<uInt>(points[i] - start);
    const bool last = i + 1 == points.size();
    REQUIRE_NE(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), Z_STREAM_ERROR);
    start = points[i];
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"deflate ", "window ", "block ", "the ",
                                       "of ", "stored ", "huffman ", "code\n",
                                       "distance ", "length "};
  return testing::RandomWords(n, kWords, seed);
}

// Hands out its bytes in pieces of at most chunk bytes, and records what was
// given back.
class ChunkedIn : public FlateIn {
 public:
  ChunkedIn(const std::string& data, size_t chunk) : data_(data), chunk_(chunk) {}
  const char* Read(size_t n, size_t* got) override {
    if (pos_ >= data_.size()) return nullptr;
    *got = std::min(std::min(n, chunk_), data_.size() - pos_);
    const char* p = data_.data() + pos_;
    pos_ += *got;
    return p;
  }
  void Finished(size_t n) override {
    REQUIRE_LE(n, pos_);
    pos_ -= n;
  }
  bool HasLinearMemory(size_t*, const void**) override { return false; }
  size_t position() const { return pos_; }

 private:
  const std::string& data_;
  const size_t chunk_;
  size_t pos_ = 0;
};

struct Result {
  int code;
  std::string out;
};

Result Inflate(const std::string& stream, int lg_window = 15, size_t chunk = 8192) {
  FlateDecompress inflater;
  REQUIRE_EQ(inflater.Init(lg_window), 0);
  ChunkedIn in(stream, chunk);
  Result r;
  FlateStringOut out(&r.out, uint64_t{1} << 40);
  r.code = inflater.Decompress(&in, &out);
  return r;
}

// Deflate bits, least significant bit first; Huffman codes go most
// significant bit first.
class DeflateBits {
 public:
  DeflateBits& Put(int n, uint64_t value) {
    for (int i = 0; i < n; ++i) PutBit((value >> i) & 1);
    return *this;
  }
  DeflateBits& Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
    return *this;
  }
  DeflateBits& Align() {
    while (count_ != 0) PutBit(0);
    return *this;
  }
  DeflateBits& Bytes(const std::string& s) {
    Align();
    out_ += s;
    return *this;
  }
  std::string Finish() {
    Align();
    return out_;
  }

 private:
  void PutBit(int bit) {
    byte_ |= bit << count_;
    if (++count_ == 8) {
      out_.push_back(static_cast<char>(byte_));
      byte_ = 0;
      count_ = 0;
    }
  }
  std::string out_;
  int byte_ = 0;
  int count_ = 0;
};

// Stored blocks (not final) carrying data.
void Stored(DeflateBits* bits, const std::string& data) {
  for (size_t at = 0; at < data.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, data.size() - at);
    bits->Put(3, 0).Align().Put(16, n).Put(16, n ^ 0xffff).Bytes(data.substr(at, n));
  }
}

using flate_testing::CanonicalCodes;

// A dynamic block header for these literal/length and distance code
// lengths (hlit and hdist are their sizes), with a code-length code giving
// every length 0..15 four bits. Returns the two codes.
struct DynamicCodes {
  std::vector<int> lit_lengths, dist_lengths;
  std::vector<uint32_t> lit, dist;
  void Lit(DeflateBits* bits, int symbol) const {
    bits->Code(lit[symbol], lit_lengths[symbol]);
  }
  void Dist(DeflateBits* bits, int symbol) const {
    bits->Code(dist[symbol], dist_lengths[symbol]);
  }
};

DynamicCodes DynamicHeader(DeflateBits* bits, bool last, std::vector<int> lit_lengths,
                           std::vector<int> dist_lengths) {
  const int hlit = static_cast<int>(lit_lengths.size());
  const int hdist = static_cast<int>(dist_lengths.size());
  bits->Put(1, last).Put(2, 2).Put(5, hlit - 257);
  if (hdist <= 30) {
    bits->Put(5, hdist - 1);
  } else if (hdist <= 38) {
    bits->Put(5, 30).Put(3, hdist - 31);
  } else {
    bits->Put(5, 31).Put(3, hdist - 39);
  }
  static const int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
  bits->Put(4, 19 - 4);
  for (int s : kOrder) bits->Put(3, s < 16 ? 4 : 0);
  for (int l : lit_lengths) bits->Code(l, 4);
  for (int l : dist_lengths) bits->Code(l, 4);
  return {lit_lengths, dist_lengths, CanonicalCodes(lit_lengths),
          CanonicalCodes(dist_lengths)};
}

// Lengths giving each listed symbol of an alphabet of size n the same
// length; the list must have a power-of-two size.
std::vector<int> EqualLengths(int n, const std::vector<int>& symbols) {
  int length = 0;
  while ((1u << length) < symbols.size()) ++length;
  std::vector<int> lengths(n, 0);
  for (int s : symbols) lengths[s] = length == 0 ? 1 : length;
  return lengths;
}

TEST_CASE("result texts") {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{1, "reached sync marker"}, {0, "no error"},
                        {-1, "out of memory"},      {-2, "input error"},
                        {-3, "output error"},       {-4, "corrupted data"},
                        {-5, "internal error"},     {-6, "bad paramter"},
                        {-7, "decompression window too small"},
                        {2, "unknown error"},       {-8, "unknown error"}};
  for (const Case& c : cases) {
    CAPTURE(c.code);
    EXPECT_EQ(std::string(FlateErr(c.code)), c.text);
  }
}

TEST_CASE("memory adapters") {
  FlateMemIn empty("", 0);
  size_t got = 99;
  EXPECT(empty.Read(0, &got) == nullptr);
  EXPECT_EQ(got, 99u);

  const char data[] = "abcdefgh";
  FlateMemIn in(data, 8);
  EXPECT(in.Read(0, &got) != nullptr);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(in.Read(5, &got), data);
  EXPECT_EQ(got, 5u);
  in.Finished(2);
  EXPECT_EQ(in.Read(100, &got), data + 3);
  EXPECT_EQ(got, 5u);
  size_t size;
  const void* linear;
  EXPECT(in.HasLinearMemory(&size, &linear));
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(linear, static_cast<const void*>(data));

  char buffer[10];
  FlateMemOut out(buffer, sizeof buffer);
  EXPECT(out.Write("123456", 6));
  EXPECT(out.Write("7890", 4));
  EXPECT_FALSE(out.Write("x", 1));
  EXPECT_EQ(out.position(), 10u);
  EXPECT_EQ(std::string(buffer, 10), "1234567890");

  std::string s;
  FlateStringOut string_out(&s, 5);
  EXPECT(string_out.Write("abc", 3));
  EXPECT_FALSE(string_out.Write("def", 3));
  EXPECT_EQ(s, "abc");
}

TEST_CASE("zlib's raw deflate streams decode to their input") {
  const std::string inputs[] = {"", "a", Text(100000, 1), testing::RandomBytes(70000, 2),
                                Text(300, 3) + testing::RandomBytes(5000, 4) + Text(50000, 5)};
  for (const std::string& input : inputs) {
    for (int level : {1, 6, 9}) {
      for (int window : {9, 12, 15}) {
        CAPTURE(input.size());
        CAPTURE(level);
        CAPTURE(window);
        const std::string stream = ZlibDeflate(input, level, window);
        for (size_t chunk : {size_t{8192}, size_t{1}, size_t{5}}) {
          if (chunk < 8192 && input.size() > 10000 && level != 6) continue;
          Result r = Inflate(stream, 15, chunk);
          EXPECT_EQ(r.code, 0);
          EXPECT(r.out == input);
        }
        // A window of exactly the stream's own size is enough.
        Result r = Inflate(stream, window);
        EXPECT_EQ(r.code, 0);
        EXPECT(r.out == input);
      }
    }
  }
}

TEST_CASE("the input after the last block is given back") {
  const std::string stream = ZlibDeflate(Text(20000, 6), 6, 15) + "XYZ";
  FlateDecompress inflater;
  inflater.Init(15);
  FlateMemIn in(stream.data(), stream.size());
  std::string out;
  FlateStringOut sink(&out, 1 << 20);
  EXPECT_EQ(inflater.Decompress(&in, &sink), 0);
  size_t got = 0;
  const char* rest = in.Read(100, &got);
  REQUIRE(rest != nullptr);
  EXPECT_EQ(std::string(rest, got), "XYZ");
}

TEST_CASE("windows outside 0..22 and calls before Init are refused") {
  FlateDecompress inflater;
  EXPECT_EQ(inflater.Init(23), -6);
  EXPECT_EQ(inflater.Init(-1), -6);
  FlateMemIn in("", 0);
  std::string out;
  FlateStringOut sink(&out, 100);
  EXPECT_EQ(inflater.DecompressSome(FlateDecompress::kToFinalBlock, &in, &sink), -6);
  EXPECT_EQ(inflater.SetDict("abc", 3), -6);
  EXPECT_EQ(inflater.Init(0), 0);
  EXPECT_EQ(inflater.SetDict("abc", 3), 0);
  EXPECT_EQ(inflater.GetDictSize(), 1u);
}

TEST_CASE("misuse is fatal") {
  EXPECT_DEATH(FlateDecompress().Reset(), "Check failed: lg_window_size_ >= 0");
  EXPECT_DEATH(
      {
        FlateDecompress inflater;
        inflater.Init(15);
        std::string out;
        FlateStringOut sink(&out, 10);
        inflater.Decompress(nullptr, &sink);
      },
      "Check failed: in != nullptr && out != nullptr ");
  EXPECT_DEATH(
      {
        FlateDecompress inflater;
        inflater.Init(15);
        const std::string stream = ZlibDeflate("abc", 6, 15);
        FlateMemIn in(stream.data(), stream.size());
        std::string out;
        FlateStringOut sink(&out, 10);
        inflater.Decompress(&in, &sink);
        inflater.SetDict("x", 1);
      },
      "Check failed: buffer_ != nullptr && next_ == buffer_ ");
  EXPECT_DEATH(
      {
        FlateMemIn in("abc", 3);
        size_t got;
        in.Read(2, &got);
        in.Finished(3);
      },
      "pos_ >= n");
}

// history, then a dynamic block with one copy of 258 bytes at the given
// distance symbol and extra bits.
std::string DistanceStream(const std::string& history, int hdist, int symbol,
                           uint32_t extra_value, int extra_bits) {
  DeflateBits bits;
  Stored(&bits, history);
  std::vector<int> dist_lengths(hdist, 0);
  dist_lengths[symbol] = 1;  // the only distance code
  DynamicCodes codes = DynamicHeader(&bits, true, EqualLengths(286, {256, 285}), dist_lengths);
  codes.Lit(&bits, 285);  // length 258
  codes.Dist(&bits, symbol);
  bits.Put(extra_bits, extra_value);
  codes.Lit(&bits, 256);
  return bits.Finish();
}

TEST_CASE("every window from 2^0 to 2^22 reaches exactly its own size back") {
  for (int w = 0; w <= 22; ++w) {
    CAPTURE(w);
    const int window = 1 << w;
    // Enough history to wrap the ring buffer at least once.
    const std::string history = testing::RandomBytes(window + window / 2 + 9000, 100 + w);
    // The largest symbol of the window, with all extra bits set, is the
    // distance 2^w.
    const int symbol = inflate::MaximumDistSymbol(w);
    EXPECT_EQ(symbol, w == 0 ? 0 : 2 * w - 1);
    const int extra = symbol < 4 ? 0 : (symbol - 2) / 2;
    Result r = Inflate(DistanceStream(history, symbol + 1, symbol, (1u << extra) - 1, extra), w);
    EXPECT_EQ(r.code, 0);
    std::string expected = history;
    for (int i = 0; i < 258; ++i) expected.push_back(expected[expected.size() - window]);
    EXPECT(r.out == expected);

    // One symbol more is refused.
    const int beyond = symbol + 1;
    r = Inflate(DistanceStream(history, beyond + 1, beyond, 0, beyond < 4 ? 0 : (beyond - 2) / 2), w);
    EXPECT_EQ(r.code, -4);
  }
}

TEST_CASE("distance symbols 30 to 45 sit behind the two HDIST escapes") {
  const std::string history = testing::RandomBytes((1 << 20) + 5000, 7);
  // Escape 30 with 7: 38 distance symbols. Symbol 37 (base 393217) needs a
  // window of 2^19.
  const std::string stream = DistanceStream(history, 38, 37, 1234, 17);
  Result r = Inflate(stream, 19);
  EXPECT_EQ(r.code, 0);
  std::string expected = history;
  for (int i = 0; i < 258; ++i) expected.push_back(expected[expected.size() - (393217 + 1234)]);
  EXPECT(r.out == expected);
  EXPECT_EQ(Inflate(stream, 18).code, -4);
  EXPECT_EQ(Inflate(stream, 22).code, 0);

  // Escape 31 with 7: 46 symbols. Symbol 43 serves a 4 MiB window; 44 and
  // 45 lie beyond every window.
  const std::string big = testing::RandomBytes((1 << 22) + 100, 8);
  const std::string far = DistanceStream(big, 46, 43, (1u << 20) - 1, 20);
  r = Inflate(far, 22);
  EXPECT_EQ(r.code, 0);
  EXPECT(r.out.substr(big.size()) == big.substr(big.size() - (1 << 22), 258));
  EXPECT_EQ(Inflate(DistanceStream(big, 46, 45, 0, 21), 22).code, -4);
  EXPECT_EQ(Inflate(DistanceStream(big, 45, 44, 0, 21), 22).code, -4);
}

// Fixed-code literal/length codes.
void FixedLit(DeflateBits* bits, int symbol) {
  if (symbol < 144) {
    bits->Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits->Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits->Code(symbol - 256, 7);
  } else {
    bits->Code(0xc0 + symbol - 280, 8);
  }
}

TEST_CASE("fixed blocks clamp distance codes 30 and 31 to the window's last symbol") {
  const std::string history = testing::RandomBytes(30000, 9);
  for (int code : {29, 30, 31}) {
    CAPTURE(code);
    DeflateBits bits;
    Stored(&bits, history);
    bits.Put(1, 1).Put(2, 1);
    FixedLit(&bits, 257);  // length 3
    bits.Code(code, 5).Put(13, 5);  // symbol 29: 24577 + 5
    FixedLit(&bits, 256);
    Result r = Inflate(bits.Finish(), 15);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.substr(30000), history.substr(30000 - 24582, 3));
  }
}

TEST_CASE("a copy of distance 1 and length 258 after one literal repeats it") {
  DeflateBits bits;
  bits.Put(1, 1).Put(2, 1);
  FixedLit(&bits, 'x');
  FixedLit(&bits, 285);
  bits.Code(0, 5);
  FixedLit(&bits, 256);
  const std::string stream = bits.Finish();
  for (int w : {0, 15}) {
    Result r = Inflate(stream, w);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string(259, 'x'));
  }
}

TEST_CASE("a sync marker stops a call in kToSyncMarker mode only") {
  const std::string first = Text(30000, 10);
  const std::string second = Text(30000, 11);
  const std::string stream = ZlibDeflate(first + second, 6, 15, "", {first.size()});

  FlateDecompress inflater;
  inflater.Init(15);
  FlateMemIn in(stream.data(), stream.size());
  std::string out;
  FlateStringOut sink(&out, 1 << 20);
  EXPECT_EQ(inflater.DecompressSome(FlateDecompress::kToSyncMarker, &in, &sink), 1);
  EXPECT(out == first);
  // The next call continues with the history of the first.
  EXPECT_EQ(inflater.DecompressSome(FlateDecompress::kToSyncMarker, &in, &sink), 0);
  EXPECT(out == first + second);

  Result r = Inflate(stream);
  EXPECT_EQ(r.code, 0);
  EXPECT(r.out == first + second);
}

TEST_CASE("a preset dictionary is history, never output, and GetDict reads the window back") {
  const std::string dictionary = Text(5000, 12);
  const std::string input = dictionary.substr(1000, 3000) + Text(40000, 13);
  const std::string stream = ZlibDeflate(input, 6, 15, dictionary);

  FlateDecompress inflater;
  inflater.Init(15);
  EXPECT_EQ(inflater.SetDict(dictionary.data(), static_cast<int>(dictionary.size())), 0);
  EXPECT_EQ(inflater.GetDictSize(), dictionary.size());
  FlateMemIn in(stream.data(), stream.size());
  std::string out;
  FlateStringOut sink(&out, 1 << 20);
  EXPECT_EQ(inflater.Decompress(&in, &sink), 0);
  EXPECT(out == input);

  // More than the window was decoded: the window is the last 2^15 bytes.
  EXPECT_EQ(inflater.GetDictSize(), 32768u);
  std::vector<unsigned char> window(32768);
  size_t length = 0;
  EXPECT_EQ(inflater.GetDict(window.data(), window.size() - 1, &length), -6);
  EXPECT_EQ(inflater.GetDict(window.data(), window.size(), &length), 0);
  EXPECT_EQ(length, 32768u);
  EXPECT(std::string(window.begin(), window.end()) == input.substr(input.size() - 32768));

  // Without the dictionary the stream reaches before its start.
  EXPECT_EQ(Inflate(stream).code, -4);

  // A dictionary longer than the window keeps its last 2^w bytes.
  FlateDecompress small;
  small.Init(10);
  small.SetDict(dictionary.data(), static_cast<int>(dictionary.size()));
  std::vector<unsigned char> tail(1024);
  EXPECT_EQ(small.GetDict(tail.data(), tail.size(), &length), 0);
  EXPECT(std::string(tail.begin(), tail.end()) == dictionary.substr(dictionary.size() - 1024));
}

TEST_CASE("the failure table") {
  const std::string good = ZlibDeflate(Text(5000, 14), 6, 15);
  DeflateBits sync_only;
  sync_only.Put(3, 0).Align().Put(16, 0).Put(16, 0xffff);
  DeflateBits stored_mismatch;
  stored_mismatch.Put(3, 1).Align().Put(16, 5).Put(16, 5);
  DeflateBits stored_short;
  stored_short.Put(3, 1).Align().Put(16, 5).Put(16, 5 ^ 0xffff).Bytes("abc");
  DeflateBits stored_no_len;
  stored_no_len.Put(3, 1).Align().Put(8, 5);
  DeflateBits type3;
  type3.Put(3, 7);
  DeflateBits hlit;
  hlit.Put(3, 5).Put(5, 30);
  DeflateBits incomplete;
  {
    std::vector<int> lit = EqualLengths(257, {0, 1, 2, 256});
    lit[2] = 0;  // three codes of length 2
    DynamicHeader(&incomplete, true, lit, {1});
  }
  DeflateBits oversubscribed;
  {
    std::vector<int> lit = EqualLengths(257, {0, 1, 2, 256});
    lit[3] = 2;  // five codes of length 2
    DynamicHeader(&oversubscribed, true, lit, {1});
  }
  DeflateBits lengths_without_distances;
  DynamicHeader(&lengths_without_distances, true, EqualLengths(286, {256, 285}), {0});
  DeflateBits repeat_past_end;
  {
    // A code-length code where 18 has one bit and 0..15 five bits each;
    // three runs of 138 zeros overrun 257 + 1 lengths.
    std::vector<int> cl(19, 5);
    cl[16] = cl[17] = 0;
    cl[18] = 1;
    const std::vector<uint32_t> cl_codes = CanonicalCodes(cl);
    repeat_past_end.Put(3, 5).Put(5, 0).Put(5, 0).Put(4, 15);
    for (int s : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15}) {
      repeat_past_end.Put(3, cl[s]);
    }
    for (int run = 0; run < 3; ++run) repeat_past_end.Code(cl_codes[18], 1).Put(7, 127);
  }
  DeflateBits cut_in_lengths;
  cut_in_lengths.Put(3, 5).Put(5, 0).Put(5, 0).Put(4, 15).Put(3, 4);
  DeflateBits too_far;
  too_far.Put(3, 3);
  FixedLit(&too_far, 'a');
  FixedLit(&too_far, 257);
  too_far.Code(1, 5);  // distance 2, one byte of history
  FixedLit(&too_far, 256);

  struct Case {
    const char* name;
    std::string stream;
    int code;
  };
  const Case cases[] = {
      {"empty input", "", -2},
      {"cut before the next block header", sync_only.Finish(), -2},
      {"cut inside LEN and NLEN", stored_no_len.Finish(), -2},
      {"cut inside Huffman data", good.substr(0, good.size() / 2), -2},
      {"LEN does not match NLEN", stored_mismatch.Finish(), -4},
      {"stored block cut short", stored_short.Finish(), -4},
      {"block type 3", type3.Finish(), -4},
      {"HLIT above 286", hlit.Finish(), -4},
      {"cut inside the code lengths", cut_in_lengths.Finish(), -4},
      {"incomplete code", incomplete.Finish(), -4},
      {"over-subscribed code", oversubscribed.Finish(), -4},
      {"repeats past the end", repeat_past_end.Finish(), -4},
      {"length codes without distance codes", lengths_without_distances.Finish(), -4},
      {"copy before the output", too_far.Finish(), -4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(Inflate(c.stream).code, c.code);
    EXPECT_EQ(Inflate(c.stream, 15, 1).code, c.code);
  }
  // A block of literals only needs no distance code.
  DeflateBits literals_only;
  DynamicCodes codes = DynamicHeader(&literals_only, true, EqualLengths(257, {'h', 'i', 'j', 256}), {0});
  codes.Lit(&literals_only, 'h');
  codes.Lit(&literals_only, 'i');
  codes.Lit(&literals_only, 256);
  Result r = Inflate(literals_only.Finish());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "hi");
}

TEST_CASE("refused output is an output error, and nothing more is written") {
  const std::string input = Text(100000, 15);
  const std::string stream = ZlibDeflate(input, 6, 15);
  FlateDecompress inflater;
  inflater.Init(15);
  FlateMemIn in(stream.data(), stream.size());
  std::vector<char> buffer(50000);
  FlateMemOut out(buffer.data(), buffer.size());
  EXPECT_EQ(inflater.Decompress(&in, &out), -3);
  EXPECT_LE(out.position(), 50000u);
  EXPECT(std::string(buffer.data(), out.position()) == input.substr(0, out.position()));

  // Refused at the very last flush.
  const std::string small = ZlibDeflate("hello", 6, 15);
  FlateDecompress again;
  again.Init(15);
  FlateMemIn small_in(small.data(), small.size());
  char four[4];
  FlateMemOut tight(four, sizeof four);
  EXPECT_EQ(again.Decompress(&small_in, &tight), -3);
}

TEST_CASE("damaged streams give a result, never a crash") {
  std::mt19937 rng(17);
  const std::string stream = ZlibDeflate(Text(30000, 16) + testing::RandomBytes(2000, 17), 6, 15);
  for (int trial = 0; trial < 400; ++trial) {
    std::string damaged = stream;
    if (trial % 2 == 0) {
      damaged[rng() % damaged.size()] ^= static_cast<char>(1 << (rng() % 8));
    } else {
      damaged.resize(rng() % damaged.size());
    }
    Result r = Inflate(damaged, static_cast<int>(rng() % 23), 1 + rng() % 9000);
    EXPECT_LE(r.code, 1);
  }
}

}  // namespace
}  // namespace compression
}  // namespace util
