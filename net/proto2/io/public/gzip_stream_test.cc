#include "net/proto2/io/public/gzip_stream.h"

#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "net/proto2/io/public/coded_stream.h"
#include "net/proto2/io/public/test_streams.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::ReadAll;

// Text-like bytes that compress, with some variety.
std::string Text(size_t n) {
  std::string s;
  uint32 x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += "word" + std::to_string((x >> 16) % 500) + ((x >> 8) % 7 == 0 ? ".\n" : " ");
  }
  s.resize(n);
  return s;
}

// Compresses with zlib directly: window_bits 31 writes gzip, 15 zlib.
std::string ZlibCompress(const std::string& data, int window_bits) {
  z_stream z = {};
  REQUIRE(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8,
                       Z_DEFAULT_STRATEGY) == Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  REQUIRE(deflate(&z, Z_FINISH) == Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Decompresses one stream with zlib directly (32 + 15: gzip or zlib);
// false when it is not a complete, valid stream.
bool ZlibDecompress(const std::string& data, std::string* out, int flush = Z_FINISH) {
  z_stream z = {};
  if (inflateInit2(&z, 15 + 32) != Z_OK) return false;
  out->assign(1 << 22, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  z.avail_out = static_cast<uInt>(out->size());
  const int result = inflate(&z, flush);
  out->resize(z.total_out);
  inflateEnd(&z);
  return flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK;
}

std::string Compress(const std::string& data, int format, int buffer_size = 65536) {
  std::string out;
  StringOutputStream string_output(&out);
  GzipOutputStream::Options options;
  options.format = format;
  options.buffer_size = buffer_size;
  {
    GzipOutputStream gzip(&string_output, options);
    CodedOutputStream coded(&gzip);
    coded.WriteRaw(data.data(), static_cast<int>(data.size()));
  }
  return out;
}

std::string Decompress(const std::string& compressed, GzipInputStream::Format format,
                       int sub_block_size = -1, int buffer_size = -1, bool* ok = nullptr) {
  ArrayInputStream array(compressed.data(), static_cast<int>(compressed.size()),
                         sub_block_size);
  GzipInputStream gzip(&array, format, buffer_size);
  std::string out = ReadAll(&gzip);
  if (ok != nullptr) *ok = gzip.ZlibErrorMessage() == nullptr;
  EXPECT_EQ(gzip.ByteCount(), static_cast<int64>(out.size()));
  return out;
}

TEST_CASE("gzip and zlib streams round trip, and agree with zlib itself") {
  struct Format {
    int output;
    GzipInputStream::Format input;
    unsigned char first_byte;
  } formats[] = {{GzipOutputStream::GZIP, GzipInputStream::GZIP, 0x1f},
                 {GzipOutputStream::ZLIB, GzipInputStream::ZLIB, 0x78}};
  for (const Format& format : formats) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{300000}}) {
      CAPTURE(format.output);
      CAPTURE(size);
      const std::string text = Text(size);
      for (int writer_buffer : {65536, 100}) {
        const std::string compressed = Compress(text, format.output, writer_buffer);
        REQUIRE(!compressed.empty());
        EXPECT_EQ(static_cast<unsigned char>(compressed[0]), format.first_byte);
        if (format.output == GzipOutputStream::GZIP) {
          EXPECT_EQ(static_cast<unsigned char>(compressed[1]), 0x8b);
        }
        std::string inflated;
        REQUIRE(ZlibDecompress(compressed, &inflated));
        EXPECT(inflated == text);
        for (int sub_block : {1, 7, -1}) {
          for (int buffer : {-1, 100}) {
            CAPTURE(sub_block);
            CAPTURE(buffer);
            EXPECT(Decompress(compressed, format.input, sub_block, buffer) == text);
            EXPECT(Decompress(compressed, GzipInputStream::AUTO, sub_block, buffer) == text);
          }
        }
      }
    }
  }
}

TEST_CASE("concatenated members read as one stream") {
  const std::string a = Text(5000), b = Text(70000).substr(100);
  const std::string gzip = ZlibCompress(a, 31) + ZlibCompress(b, 31);
  for (GzipInputStream::Format format : {GzipInputStream::AUTO, GzipInputStream::GZIP}) {
    for (int sub_block : {3, -1}) {
      CAPTURE(format);
      CAPTURE(sub_block);
      EXPECT(Decompress(gzip, format, sub_block) == a + b);
    }
  }
  const std::string zlib = ZlibCompress(a, 15) + ZlibCompress(b, 15);
  EXPECT(Decompress(zlib, GzipInputStream::ZLIB) == a + b);
  EXPECT(Decompress(zlib, GzipInputStream::AUTO) == a + b);
}

TEST_CASE("a zlib stream is refused under GZIP; corrupt input ends the data") {
  const std::string zlib = ZlibCompress(Text(1000), 15);
  ArrayInputStream array(zlib.data(), static_cast<int>(zlib.size()));
  GzipInputStream gzip(&array, GzipInputStream::GZIP);
  const void* data;
  int size;
  EXPECT_FALSE(gzip.Next(&data, &size));
  EXPECT(gzip.ZlibErrorMessage() != nullptr);
  EXPECT_FALSE(gzip.Next(&data, &size));

  std::string corrupt = ZlibCompress(Text(100000), 31);
  for (size_t i = 100; i < 200; ++i) corrupt[i] ^= 0x5A;
  bool ok = true;
  const std::string out = Decompress(corrupt, GzipInputStream::AUTO, -1, -1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(out.size(), 100000u);

  // Trailing bytes that are no member end the data with an error too.
  bool trailing_ok = true;
  EXPECT(Decompress(ZlibCompress("abc", 31) + "junk", GzipInputStream::AUTO, -1, -1,
                    &trailing_ok) == "abc");
  EXPECT_FALSE(trailing_ok);
}

TEST_CASE("input cut inside a member is an error; at a member boundary it is the end") {
  const std::string a = Text(3000), b = Text(2000);
  const std::string gzip_a = ZlibCompress(a, 31), gzip_b = ZlibCompress(b, 31);
  const std::string zlib_a = ZlibCompress(a, 15);
  struct Row {
    std::string name;
    std::string compressed;
    std::string prefix_of;  // what the bytes read must be a prefix of
    bool ok;
  } rows[] = {
      {"whole member", gzip_a, a, true},
      {"two whole members", gzip_a + gzip_b, a + b, true},
      {"cut in the header", gzip_a.substr(0, 5), "", false},
      {"cut in the data", gzip_a.substr(0, gzip_a.size() / 2), a, false},
      {"cut in the trailer", gzip_a.substr(0, gzip_a.size() - 3), a, false},
      {"second member cut", gzip_a + gzip_b.substr(0, 20), a + b, false},
      {"zlib cut in the checksum", zlib_a.substr(0, zlib_a.size() - 1), a, false},
  };
  for (const Row& row : rows) {
    for (int sub_block : {1, 7, -1}) {
      CAPTURE(row.name);
      CAPTURE(sub_block);
      bool ok = !row.ok;
      const std::string out = Decompress(row.compressed, GzipInputStream::AUTO, sub_block, -1, &ok);
      EXPECT_EQ(ok, row.ok);
      EXPECT_EQ(row.prefix_of.compare(0, out.size(), out), 0);
      if (row.ok) EXPECT_EQ(out.size(), row.prefix_of.size());
    }
  }
  const std::string cut = gzip_a.substr(0, 100);
  ArrayInputStream array(cut.data(), static_cast<int>(cut.size()));
  GzipInputStream gzip(&array);
  ReadAll(&gzip);
  REQUIRE(gzip.ZlibErrorMessage() != nullptr);
  EXPECT_EQ(std::string(gzip.ZlibErrorMessage()), "compressed data ends inside a member");
  const void* data;
  int size;
  EXPECT_FALSE(gzip.Next(&data, &size));
}

TEST_CASE("an empty sub-stream gives no data") {
  ArrayInputStream empty("", 0);
  GzipInputStream gzip(&empty);
  const void* data;
  int size;
  EXPECT_FALSE(gzip.Next(&data, &size));
  EXPECT_EQ(gzip.ByteCount(), 0);
  EXPECT(gzip.ZlibErrorMessage() == nullptr);
}

TEST_CASE("GzipInputStream: BackUp, Skip and ByteCount") {
  const std::string text = Text(200000);
  const std::string compressed = ZlibCompress(text, 31);
  ArrayInputStream array(compressed.data(), static_cast<int>(compressed.size()), 1000);
  GzipInputStream gzip(&array, GzipInputStream::AUTO, 4096);
  const void* data;
  int size;
  REQUIRE(gzip.Next(&data, &size));
  REQUIRE(size > 10);
  const int first = size;
  gzip.BackUp(10);
  EXPECT_EQ(gzip.ByteCount(), first - 10);
  REQUIRE(gzip.Next(&data, &size));
  EXPECT_EQ(size, 10);
  EXPECT(std::string(static_cast<const char*>(data), size) == text.substr(first - 10, 10));
  EXPECT(gzip.Skip(0));
  EXPECT_EQ(gzip.ByteCount(), first);
  EXPECT(gzip.Skip(150000));
  EXPECT_EQ(gzip.ByteCount(), first + 150000);
  REQUIRE(gzip.Next(&data, &size));
  EXPECT(std::string(static_cast<const char*>(data), size) == text.substr(first + 150000, size));
  EXPECT_FALSE(gzip.Skip(1000000));
  EXPECT_EQ(gzip.ByteCount(), 200000);
  EXPECT_FALSE(gzip.Next(&data, &size));
}

TEST_CASE("Flush makes everything written so far decodable; with nothing new it is true") {
  std::string out;
  StringOutputStream string_output(&out);
  GzipOutputStream gzip(&string_output);
  EXPECT(gzip.Flush());
  const std::string text = Text(10000);
  {
    CodedOutputStream coded(&gzip);
    coded.WriteRaw(text.data(), 5000);
  }
  EXPECT(gzip.Flush());
  EXPECT_EQ(gzip.ByteCount(), 5000);
  std::string so_far;
  REQUIRE(ZlibDecompress(out, &so_far, Z_SYNC_FLUSH));
  EXPECT(so_far == text.substr(0, 5000));
  EXPECT(gzip.Flush());  // nothing since
  {
    CodedOutputStream coded(&gzip);
    coded.WriteRaw(text.data() + 5000, 5000);
  }
  EXPECT(gzip.Close());
  std::string all;
  REQUIRE(ZlibDecompress(out, &all));
  EXPECT(all == text);
}

TEST_CASE("a second Close fails; destruction after Close writes nothing") {
  std::string out;
  StringOutputStream string_output(&out);
  size_t closed_size;
  {
    GzipOutputStream gzip(&string_output);
    void* data;
    int size;
    REQUIRE(gzip.Next(&data, &size));
    EXPECT_EQ(size, 65536);
    memset(data, 'g', 100);
    gzip.BackUp(size - 100);
    EXPECT_EQ(gzip.ByteCount(), 100);
    EXPECT(gzip.Close());
    closed_size = out.size();
    EXPECT_FALSE(gzip.Close());
    EXPECT_FALSE(gzip.Next(&data, &size));
  }
  EXPECT_EQ(out.size(), closed_size);
  std::string inflated;
  REQUIRE(ZlibDecompress(out, &inflated));
  EXPECT_EQ(inflated, std::string(100, 'g'));
}

TEST_CASE("a buffer size of 0 or less means 65536") {
  const std::string text = Text(200000);
  for (int buffer_size : {0, -5}) {
    CAPTURE(buffer_size);
    std::string out;
    StringOutputStream string_output(&out);
    GzipOutputStream::Options options;
    options.buffer_size = buffer_size;
    {
      GzipOutputStream gzip(&string_output, options);
      void* data;
      int size;
      REQUIRE(gzip.Next(&data, &size));
      EXPECT_EQ(size, 65536);
      memcpy(data, text.data(), size);
    }
    ArrayInputStream array(out.data(), static_cast<int>(out.size()));
    GzipInputStream gzip(&array, GzipInputStream::AUTO, buffer_size);
    const void* data;
    int size;
    REQUIRE(gzip.Next(&data, &size));
    EXPECT_EQ(size, 65536);
    EXPECT(std::string(static_cast<const char*>(data), size) == text.substr(0, 65536));
  }
}

TEST_CASE("a sub-stream that refuses room fails the writer") {
  char room[20];
  ArrayOutputStream array(room, sizeof room);
  GzipOutputStream::Options options;
  options.compression_level = 0;  // stored: the output outgrows the room
  GzipOutputStream gzip(&array, options);
  const std::string text = Text(100000);
  bool next_failed = false;
  for (size_t i = 0; i < text.size();) {
    void* data;
    int size;
    if (!gzip.Next(&data, &size)) {
      next_failed = true;
      break;
    }
    const int n = std::min<int>(size, text.size() - i);
    memcpy(data, text.data() + i, n);
    gzip.BackUp(size - n);
    i += n;
  }
  EXPECT(next_failed);
  EXPECT_FALSE(gzip.Close());
}

TEST_CASE("GzipOutputStream refuses a BackUp over more than it lent") {
  std::string out;
  StringOutputStream string_output(&out);
  EXPECT_DEATH(
      {
        GzipOutputStream gzip(&string_output);
        void* data;
        int size;
        gzip.Next(&data, &size);
        gzip.BackUp(size + 1);
      },
      "zcontext_.avail_in >= count");
}

}  // namespace
}  // namespace io
}  // namespace proto2
