#include "util/compression/krelmo/internal/krelmo.h"

#include <stdint.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "strings/bytestream.h"
#include "strings/bytestream_test_util.h"
#include "strings/memblock.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/compression/krelmo/internal/decompress.h"
#include "util/compression/krelmo/internal/entropy.h"
#include "util/compression/krelmo/internal/lz77.h"

namespace util {
namespace compression {
namespace krelmo {
namespace {

std::string Compressed(const std::string& input) {
  Krelmo krelmo;
  std::string out;
  const size_t written = krelmo.Compress(input, &out);
  EXPECT_EQ(written, out.size());
  return out;
}

// Pseudo-text from a small vocabulary, and pseudo-random bytes; both fixed
// by their seed.
std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {
      "the ", "license ", "software ", "of ", "and ", "to ", "any ", "you ",
      "copyright ", "permission ", "is ", "granted ", "free ", "without ",
      "warranty. ", "Redistribution ", "in ", "source ", "binary ", "forms,\n"};
  return ::testing::RandomWords(n, kWords, seed);
}

// No memory of its own; records the blocks handed over.
class BlockSink : public strings::ByteSink {
 public:
  void Append(const char* bytes, size_t n) override {
    out.append(bytes, n);
    ++appends;
  }
  void AppendMemBlock(MemBlock* block) override {
    block_lengths.push_back(block->length());
    out.append(block->data(), block->length());
    delete block;
  }
  std::string out;
  int appends = 0;
  std::vector<size_t> block_lengths;
};

TEST_CASE("exact streams of small inputs") {
  struct Case {
    const char* name;
    std::string input;
    std::string stream;
  };
  const Case cases[] = {
      {"empty", "", std::string(1, '\0')},
      {"16 equal bytes: one literal of 16", std::string(16, 'a'),
       std::string("\x01\x10" "\x01\x00" "\0\0\0\0\0\0\0\x0f" "\0\0\0\0", 16) +
           std::string(16, 'a')},
      {"17 zero bytes: a literal of 1, a copy of 16 at offset 1", std::string(17, '\0'),
       std::string("\x01\x11" "\x02\x00" "\0\0\0\0\0\0\xe6\0" "\0\0\0\0" "\0", 17)},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(Compressed(c.input), c.stream);
  }
}

// A sequence over four letters in which no four consecutive bytes repeat,
// so that LZ77 finds nothing and every byte is a literal.
std::string NoRepeatedFourGrams(size_t n) {
  // Greedy de Bruijn construction of order 4 over {a, b, c, d}.
  std::string s = "aaaa";
  std::vector<bool> seen(256, false);
  auto index = [](const std::string& str, size_t at) {
    int v = 0;
    for (int i = 0; i < 4; ++i) v = v * 4 + (str[at + i] - 'a');
    return v;
  };
  seen[index(s, 0)] = true;
  while (s.size() < n) {
    bool extended = false;
    for (char c = 'd'; c >= 'a'; --c) {
      std::string t = s + c;
      int v = index(t, t.size() - 4);
      if (!seen[v]) {
        seen[v] = true;
        s = t;
        extended = true;
        break;
      }
    }
    REQUIRE(extended);
  }
  return s;
}

TEST_CASE("up to 200 literal bytes are stored plainly; from 201 on the sample decides") {
  struct Case {
    size_t n;
    bool table_coded;
  };
  const Case cases[] = {{200, false}, {201, true}, {250, true}};
  for (const Case& c : cases) {
    CAPTURE(c.n);
    std::string input = NoRepeatedFourGrams(c.n);
    std::string stream = Compressed(input);
    // Header (2 bytes), count, one command word, then M.
    REQUIRE_GT(stream.size(), 16u);
    EXPECT_EQ(stream.substr(2, 2), std::string("\x01\x00", 2));
    const bool has_table = stream.substr(12, 4) != std::string(4, '\0');
    EXPECT_EQ(has_table, c.table_coded);
    std::string back;
    Krelmo krelmo;
    EXPECT(krelmo.Uncompress(stream, &back));
    EXPECT_EQ(back, input);
  }
}

// The command words of each block of a stream whose literals are all
// stored plainly.
std::vector<std::vector<unsigned>> BlockCommands(const std::string& stream) {
  std::vector<std::vector<unsigned>> blocks;
  const char* pos = stream.data() + 1 + static_cast<unsigned char>(stream[0]);
  const char* const end = stream.data() + stream.size();
  while (pos < end) {
    unsigned count = static_cast<unsigned char>(pos[0]) |
                     static_cast<unsigned char>(pos[1]) << 8;
    std::vector<unsigned> commands(count);
    pos = DecompressCommands(pos + 2, end, count, commands.data());
    REQUIRE(pos <= end - 4);
    REQUIRE_EQ(std::string(pos, 4), std::string(4, '\0'));
    pos += 4;
    for (unsigned c : commands) {
      if (!CommandIsCopy(c)) pos += c;
    }
    blocks.push_back(commands);
  }
  return blocks;
}

TEST_CASE("100000 zero bytes: two blocks of copies, the second reaching into the first") {
  const std::string input(100000, '\0');
  const std::string stream = Compressed(input);
  EXPECT_EQ(stream.substr(0, 4), std::string("\x03\xa0\x86\x01", 4));
  std::vector<std::vector<unsigned>> blocks = BlockCommands(stream);
  REQUIRE_EQ(blocks.size(), 2u);

  std::vector<unsigned> first = {1};
  first.insert(first.end(), 1023, CommandCopy(64, 1));
  first.push_back(CommandCopy(63, 1));
  EXPECT(blocks[0] == first);

  std::vector<unsigned> second = {1};
  second.insert(second.end(), 538, CommandCopy(64, 65536));
  second.push_back(CommandCopy(31, 65536));
  EXPECT(blocks[1] == second);

  // Both single literal bytes are stored plainly, and the streaming decoder
  // without an output buffer follows the copies into the previous chunk.
  BlockSink sink;
  strings::ArrayByteSource source(stream);
  Krelmo krelmo;
  EXPECT(krelmo.UncompressStream(&source, &sink));
  EXPECT(sink.out == input);
  EXPECT_EQ(sink.block_lengths, (std::vector<size_t>{65536, 34464}));
}

TEST_CASE("MaxCompressedLength bounds a block by its literal bytes") {
  Krelmo krelmo;
  EXPECT_EQ(krelmo.MaxCompressedLength(0), 75u);
  EXPECT_EQ(krelmo.MaxCompressedLength(65536), 82053u);
  EXPECT_EQ(Entropy::MaxCompressedSize(65536, 1), 81978u);
  EXPECT_EQ(krelmo.MaxCompressedLength(65537), 81978u + 58u + 8u + 17u);
}

TEST_CASE("copies longer than 67 bytes are split into copies of 64") {
  struct Case {
    unsigned length;
    std::vector<unsigned> lengths;
  };
  const Case cases[] = {
      {4, {4}}, {67, {67}}, {68, {64, 4}}, {131, {64, 67}}, {132, {64, 64, 4}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.length);
    unsigned commands[8];
    unsigned count = 0;
    EmitCopyForTesting(300, c.length, commands, &count);
    REQUIRE_EQ(count, c.lengths.size());
    for (unsigned i = 0; i < count; ++i) {
      EXPECT_EQ(commands[i], CommandCopy(c.lengths[i], 300));
    }
  }
}

TEST_CASE("match lengths across two blocks are those of their concatenation") {
  const std::string prev = std::string(20, 'x') + "abcdefgh";
  const std::string cur = "ijklmnopq";
  const std::string s2 = "efghijklmnopZ";
  // Compared from "efgh" at the end of the previous block onwards.
  EXPECT_EQ(MultiBlockFindMatchLength(prev.data() + 24, prev.data() + prev.size(),
                                      cur.data(), s2.data(), s2.data() + s2.size()),
            12u);
  // Starting past the end of the previous block continues in the current.
  EXPECT_EQ(MultiBlockFindMatchLength(prev.data() + prev.size() + 2,
                                      prev.data() + prev.size(), cur.data(),
                                      s2.data() + 6, s2.data() + s2.size()),
            6u);
  EXPECT_EQ(FindMatchLength("abcdefghij", "abcdefghiX", StringPiece("abcdefghiX").end()), 9u);
  EXPECT_EQ(FindMatchLength("abc", "abc", StringPiece("abc").end()), 3u);
}

std::vector<std::string> Inputs() {
  std::vector<std::string> inputs = {
      Text(1000, 1),
      ::testing::RandomBytes(1000, 2),
      Text(65536, 3),
      Text(65537, 4),
      ::testing::RandomBytes(65535, 5),
      Text(200000, 6),
      ::testing::RandomBytes(150000, 7),
      std::string(5, 'z'),
      std::string(130000, '\x7f'),
  };
  // Repeats reaching across block boundaries.
  std::string repeated = ::testing::RandomBytes(40000, 8);
  repeated += repeated + repeated + repeated + Text(3000, 9);
  inputs.push_back(repeated);
  return inputs;
}

TEST_CASE("RawCompress and CompressStream agree however the source delivers the input") {
  for (const std::string& input : Inputs()) {
    CAPTURE(input.size());
    const std::string expected = Compressed(input);
    for (size_t fragment : {input.size() + 1, size_t{1000}, size_t{65537}, size_t{7}}) {
      CAPTURE(fragment);
      strings::FragmentedSource source(input, fragment);
      std::string out;
      strings::StringByteSink sink(&out);
      Krelmo krelmo;
      const size_t written = krelmo.CompressStream(&source, &sink);
      EXPECT_EQ(written, expected.size());
      EXPECT(out == expected);
      EXPECT_EQ(source.Available(), 0u);
    }
  }
}

TEST_CASE("CompressStream hands its scratch blocks to a sink that lends no memory") {
  const std::string input = Text(150000, 11);
  strings::ArrayByteSource source(input);
  BlockSink sink;
  Krelmo krelmo;
  size_t written = krelmo.CompressStream(&source, &sink);
  EXPECT_EQ(written, sink.out.size());
  EXPECT(sink.out == Compressed(input));
  EXPECT_EQ(sink.appends, 1);  // the header
  EXPECT_EQ(sink.block_lengths.size(), 3u);
}

TEST_CASE("every decoder gives back what the encoder was given") {
  Krelmo krelmo;  // one object across calls: its state is reused
  for (const std::string& input : Inputs()) {
    CAPTURE(input.size());
    std::string stream;
    krelmo.Compress(input, &stream);
    size_t length = 0;
    EXPECT(krelmo.GetUncompressedLength(stream, &length));
    EXPECT_EQ(length, input.size());

    std::string flat;
    EXPECT(krelmo.Uncompress(stream, &flat));
    EXPECT(flat == input);

    std::string into_string;
    strings::StringByteSink string_sink(&into_string);
    strings::FragmentedSource source(stream, 4099);
    EXPECT(krelmo.UncompressStream(&source, &string_sink));
    EXPECT(into_string == input);

    BlockSink chunked;
    strings::FragmentedSource byte_source(stream, input.size() < 70000 ? 1 : 33);
    EXPECT(krelmo.UncompressStream(&byte_source, &chunked));
    EXPECT(chunked.out == input);
    EXPECT_EQ(byte_source.Available(), 0u);
  }
}

TEST_CASE("text compresses with table-coded literals and random bytes do not expand much") {
  const std::string text = Text(100000, 12);
  EXPECT_LT(Compressed(text).size(), text.size() / 2);
  const std::string noise = ::testing::RandomBytes(100000, 13);
  Krelmo krelmo;
  EXPECT_LE(Compressed(noise).size(), krelmo.MaxCompressedLength(noise.size()));
  EXPECT_LT(Compressed(noise).size(), noise.size() + 100);
}

TEST_CASE("damaged streams are refused or decoded, never a crash") {
  std::mt19937 rng(99);
  const std::string inputs[] = {Text(70000, 14), ::testing::RandomBytes(3000, 15),
                                std::string(70000, 'a') + Text(500, 16)};
  Krelmo krelmo;
  for (const std::string& input : inputs) {
    std::string stream;
    krelmo.Compress(input, &stream);
    for (int trial = 0; trial < 300; ++trial) {
      std::string damaged = stream;
      switch (trial % 3) {
        case 0:
          damaged.resize(rng() % damaged.size());
          break;
        case 1:
          damaged[1 + rng() % (damaged.size() - 1)] ^= static_cast<char>(1 << (rng() % 8));
          break;
        default:
          damaged.insert(1 + rng() % (damaged.size() - 1), 1 + rng() % 12,
                         static_cast<char>(rng()));
      }
      std::string out;
      bool flat_ok = krelmo.Uncompress(damaged, &out);
      BlockSink sink;
      strings::ArrayByteSource source(damaged);
      bool stream_ok = krelmo.UncompressStream(&source, &sink);
      if (flat_ok && stream_ok) EXPECT(sink.out == out);
    }
  }
}

TEST_CASE("the shared adaptor is one object, usable from several threads") {
  Compressor* adaptor = KrelmoCompressor();
  EXPECT_EQ(adaptor, KrelmoCompressor());
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &ok] {
      Compressor* c = KrelmoCompressor();
      const std::string input = Text(50000, 20 + t);
      std::string stream, back;
      c->Compress(input, &stream);
      ok[t] = c->Uncompress(stream, &back) && back == input;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ok, (std::vector<int>{1, 1, 1, 1}));

  const std::string input = Text(70000, 30);
  std::string stream;
  strings::StringByteSink sink(&stream);
  strings::ArrayByteSource source(input);
  const size_t written = adaptor->CompressStream(&source, &sink);
  EXPECT_EQ(written, stream.size());
  strings::ArrayByteSource compressed(stream);
  size_t length = 0;
  EXPECT(adaptor->GetUncompressedLengthStream(&compressed, &length));
  EXPECT_EQ(length, input.size());
  EXPECT(adaptor->GetUncompressedLength(stream, &length));
  EXPECT_EQ(adaptor->MaxCompressedLength(0), 75u);
  std::string back;
  strings::StringByteSink back_sink(&back);
  strings::ArrayByteSource again(stream);
  EXPECT(adaptor->UncompressStream(&again, &back_sink));
  EXPECT(back == input);

  Compressor* own = NewKrelmoCompressor();
  std::string own_stream;
  own->Compress(input, &own_stream);
  EXPECT(own_stream == stream);
  delete own;
}

}  // namespace
}  // namespace krelmo
}  // namespace compression
}  // namespace util
