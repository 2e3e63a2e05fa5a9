#include <stdint.h>
#include <sys/uio.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "testing/death.h"
#include "testing/sample_data.h"
#include "testing/test.h"
#include "util/vrisk/vrisk.h"
#include "util/vrisk/vrisk_codec.h"
#include "util/vrisk/vrisk_compressor.h"
#include "util/vrisk/vrisk_cord.h"
#include "util/vrisk/vrisk_stream_adaptors.h"

namespace {

std::string TextOf(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"stream ", "sink ", "block ", "iovec ",
                                       "cord ", "the ", "of ", "fragment\n"};
  return testing::RandomWords(n, kWords, seed);
}

using ::testing::Bytes;

std::string Packed(const std::string& input) {
  std::string out;
  vrisk::Compress(input.data(), input.size(), &out);
  return out;
}

// Lends its bytes one at a time.
class OneByteSource : public vrisk::Source {
 public:
  explicit OneByteSource(const std::string& s) : s_(s) {}
  size_t Available() const override { return s_.size() - pos_; }
  const char* Peek(size_t* len) override {
    *len = pos_ < s_.size() ? 1 : 0;
    return s_.data() + pos_;
  }
  void Skip(size_t n) override { pos_ += n; }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

// Lends no buffer of its own; records what it is handed.
class RecordingSink : public vrisk::Sink {
 public:
  void Append(const char* bytes, size_t n) override {
    data.append(bytes, n);
    appended.push_back(n);
  }
  void AppendAndTakeOwnership(char* bytes, size_t n,
                              void (*deleter)(void*, const char*, size_t),
                              void* arg) override {
    data.append(bytes, n);
    owned.push_back(n);
    deleter(arg, bytes, n);
  }
  std::string data;
  std::vector<size_t> appended, owned;
};

}  // namespace

TEST_CASE("200000 bytes into a sink without a flat buffer arrive as owned 64 KiB blocks") {
  const std::string input = TextOf(200000, 1);
  const std::string packed = Packed(input);
  vrisk::ByteArraySource reader(packed.data(), packed.size());
  RecordingSink sink;
  EXPECT(vrisk::Uncompress(&reader, &sink));
  EXPECT_EQ(sink.owned, (std::vector<size_t>{65536, 65536, 65536, 3392}));
  EXPECT(sink.appended.empty());
  EXPECT(sink.data == input);

  // An empty stream allocates no block and succeeds.
  const std::string empty = Packed("");
  vrisk::ByteArraySource empty_reader(empty.data(), empty.size());
  RecordingSink empty_sink;
  EXPECT(vrisk::Uncompress(&empty_reader, &empty_sink));
  EXPECT(empty_sink.owned.empty());
}

TEST_CASE("a copy reaching into an earlier 64 KiB block decodes through the blocks") {
  // A 65536-byte literal, then 10 bytes copied from 60000 bytes back: only
  // another compressor writes such a stream.
  const std::string literal = TextOf(65536, 2);
  std::string stream = Bytes({0x8a, 0x80, 0x04});  // 65546
  stream += Bytes({0xf4, 0xff, 0xff});              // literal of 65536
  stream += literal;
  stream += Bytes({0x26, 0x60, 0xea});              // copy 10 at 60000
  const std::string expected = literal + literal.substr(65536 - 60000, 10);
  vrisk::ByteArraySource reader(stream.data(), stream.size());
  RecordingSink sink;
  EXPECT(vrisk::Uncompress(&reader, &sink));
  EXPECT_EQ(sink.owned, (std::vector<size_t>{65536, 10}));
  EXPECT(sink.data == expected);
}

TEST_CASE("iovec output: empty buffers are skipped, copies cross buffers, too little room fails") {
  // "ab", then a 6-byte copy at offset 2: "abababab".
  const std::string stream = Bytes({0x08, 0x04, 'a', 'b', 0x16, 0x02, 0x00});
  struct Case {
    std::vector<size_t> sizes;
    bool ok;
  } cases[] = {
      {{3, 0, 5}, true}, {{8}, true}, {{1, 1, 1, 1, 1, 1, 1, 1}, true},
      {{3, 0, 4}, false}, {{7}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.sizes.size());
    std::vector<std::string> buffers;
    for (size_t n : c.sizes) buffers.emplace_back(n, '\0');
    std::vector<iovec> iov;
    for (std::string& b : buffers) iov.push_back({b.empty() ? nullptr : &b[0], b.size()});
    EXPECT_EQ(vrisk::RawUncompressToIOVec(stream.data(), stream.size(), iov.data(), iov.size()),
              c.ok);
    if (c.ok) {
      std::string joined;
      for (const std::string& b : buffers) joined += b;
      EXPECT_EQ(joined, "abababab");
    }
  }
  // A compressed text scattered over uneven buffers.
  const std::string text = TextOf(5000, 3);
  const std::string packed = Packed(text);
  std::string out(text.size(), '\0');
  std::vector<iovec> iov;
  for (size_t at = 0, step = 1; at < out.size(); at += step, step = step * 3 % 1000 + 1) {
    iov.push_back({&out[at], std::min(step, out.size() - at)});
  }
  EXPECT(vrisk::RawUncompressToIOVec(packed.data(), packed.size(), iov.data(), iov.size()));
  EXPECT(out == text);
}

TEST_CASE("a source lending one byte at a time decodes like a flat buffer") {
  const std::string text = TextOf(30000, 4) + Bytes({0, 1, 2, 3});
  const std::string packed = Packed(text);
  std::string out(text.size(), '\0');
  OneByteSource one(packed);
  EXPECT(vrisk::RawUncompress(&one, &out[0]));
  EXPECT(out == text);

  OneByteSource again(packed);
  EXPECT(vrisk::IsValidCompressed(&again));
  const std::string cut = packed.substr(0, packed.size() - 1);
  OneByteSource cut_one(cut);
  EXPECT_FALSE(vrisk::IsValidCompressed(&cut_one));

  // Compressing from one-byte fragments gives the same stream.
  OneByteSource input(text);
  std::string recompressed(vrisk::MaxCompressedLength(text.size()), '\0');
  vrisk::UncheckedByteArraySink sink(&recompressed[0]);
  const size_t n = vrisk::Compress(&input, &sink);
  recompressed.resize(n);
  EXPECT(recompressed == packed);
}

TEST_CASE("the validator agrees with the flat decoder") {
  const std::string good = Packed(TextOf(3000, 5));
  struct Case {
    const char* name;
    std::string compressed;
    bool valid;
  } cases[] = {
      {"compressed text", good, true},
      {"cut in the middle", good.substr(0, good.size() / 2), false},
      {"four-byte offset", Bytes({0x05, 0x00, 'a', 0x0f, 0x01, 0x00, 0x00, 0x00}), true},
      {"offset 0", Bytes({0x05, 0x00, 'a', 0x01, 0x00}), false},
      {"too long output", Bytes({0x01, 0x04, 'a', 'b'}), false},
      {"too short output", Bytes({0x03, 0x00, 'a'}), false},
      {"six-byte prefix", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), false},
      {"empty", Bytes({0x00}), true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(vrisk::IsValidCompressedBuffer(c.compressed.data(), c.compressed.size()),
              c.valid);
    std::string out;
    EXPECT_EQ(vrisk::Uncompress(c.compressed.data(), c.compressed.size(), &out), c.valid);
  }
}

TEST_CASE("decoding as much as possible keeps exactly the bytes before the cut") {
  const std::string text = TextOf(150000, 6);
  const std::string packed = Packed(text);
  const std::string cut = packed.substr(0, packed.size() / 2);
  vrisk::ByteArraySource reader(cut.data(), cut.size());
  RecordingSink sink;
  const size_t produced = vrisk::UncompressAsMuchAsPossible(&reader, &sink);
  EXPECT_GT(produced, 0u);
  EXPECT_LT(produced, text.size());
  EXPECT_EQ(sink.data.size(), produced);
  EXPECT(sink.data == text.substr(0, produced));

  StringPiece cut_piece(cut);
  strings::ArrayByteSource cut_source(cut_piece);
  const Cord prefix = Vrisk::UncompressAsMuchAsPossible(&cut_source);
  EXPECT_EQ(prefix.size(), produced);
}

TEST_CASE("Cords in and out, fragment by fragment") {
  const std::string text = TextOf(100000, 7);
  const std::string packed = Packed(text);
  // The compressed bytes in fragments of uneven sizes.
  Cord compressed;
  for (size_t at = 0, step = 1; at < packed.size(); at += step, step = step * 7 % 5000 + 1) {
    compressed.Append(Cord(StringPiece(packed.data() + at, std::min(step, packed.size() - at))));
  }
  EXPECT(vrisk::IsValidCompressedBuffer(compressed));
  std::string flat;
  EXPECT(vrisk::Uncompress(compressed, &flat));
  EXPECT(flat == text);
  Cord out("stale");
  EXPECT(vrisk::Uncompress(compressed, &out));
  EXPECT_EQ(out.size(), text.size());
  std::string rebuilt;
  CordReader reader(out);
  while (reader.Available() > 0) {
    StringPiece f = reader.Peek();
    rebuilt.append(f.data(), f.size());
    reader.Skip(f.size());
  }
  EXPECT(rebuilt == text);
  EXPECT_FALSE(vrisk::IsValidCompressedBuffer(Cord(StringPiece(packed.data(), 10))));
}

TEST_CASE("VriskCompressor: one shared instance, streams round-trip") {
  util::compression::Compressor* c = util::compression::VriskCompressor();
  std::vector<util::compression::Compressor*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = util::compression::VriskCompressor(); });
  }
  for (std::thread& t : threads) t.join();
  for (util::compression::Compressor* s : seen) EXPECT_EQ(s, c);

  const std::string text = TextOf(70000, 8);
  StringPiece text_piece(text);
  strings::ArrayByteSource source(text_piece);
  std::string packed;
  strings::StringByteSink packed_sink(&packed);
  const size_t n = c->CompressStream(&source, &packed_sink);
  EXPECT_EQ(n, packed.size());
  EXPECT_EQ(c->MaxCompressedLength(600), 732u);

  StringPiece packed_piece(packed);
  strings::ArrayByteSource length_source(packed_piece);
  size_t length = 0;
  EXPECT(c->GetUncompressedLengthStream(&length_source, &length));
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(length_source.Available(), packed.size() - 3);  // a 3-byte prefix

  strings::ArrayByteSource packed_source(packed_piece);
  std::string back;
  strings::StringByteSink back_sink(&back);
  EXPECT(c->UncompressStream(&packed_source, &back_sink));
  EXPECT(back == text);

  std::string flat_packed, flat_back;
  c->Compress(text, &flat_packed);
  EXPECT(flat_packed == packed);
  EXPECT(c->Uncompress(flat_packed, &flat_back));
  EXPECT(flat_back == text);
  size_t flat_length;
  EXPECT(c->GetUncompressedLength(flat_packed, &flat_length));
  EXPECT_EQ(flat_length, text.size());
  EXPECT_FALSE(c->Uncompress(StringPiece(flat_packed.data(), 20), &flat_back));
}

TEST_CASE("a memory block with a deleter needs data and frees it when dropped") {
  static int deleted = 0;
  auto deleter = [](void* arg, const char* data, size_t n) {
    deleted += static_cast<int>(n);
    EXPECT_EQ(arg, &deleted);
    delete[] data;
  };
  delete new vrisk::MemBlockWithDeleter(new char[7], 7, deleter, &deleted);
  EXPECT_EQ(deleted, 7);
  EXPECT_DEATH(vrisk::MemBlockWithDeleter(nullptr, 0, deleter, nullptr),
               "Check failed: data != nullptr");
}
