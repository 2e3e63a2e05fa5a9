#include "util/hash/adler32.h"

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "base/cpuid/cpuid.h"
#include "base/tavrel_initializer.h"
#include "testing/death.h"
#include "testing/test.h"

void tavrel_init_module_adler32();

// Runs the "adler32" initializer through the registry (outside the
// anonymous namespace, where the registration object is declared).
void RequireAdler32Initialized() { REQUIRE_MODULE_INITIALIZED(adler32); }

namespace {

const uint8* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8*>(s.data());
}

uint32 Zlib(uint32 adler, const uint8* data, size_t n) {
  return static_cast<uint32>(adler32(adler, data, static_cast<uInt>(n)));
}

const Adler32Routine kRoutines[] = {ZlibAdler, adler32_sse2, FastAdler32};

TEST_CASE("Adler-32 of abc, and of nothing") {
  for (Adler32Routine routine : kRoutines) {
    EXPECT_EQ(routine(1, Bytes("abc"), 3), 0x024D0127u);
    EXPECT_EQ(routine(1, Bytes("abc"), 0), 1u);
    EXPECT_EQ(routine(0x12345678, Bytes("abc"), 0), 0x12345678u);
    EXPECT_EQ(FastAdler32(1, Bytes("x"), 0), 1u);
  }
  EXPECT_EQ(adler32_sse2(0x12345678, nullptr, 0), 1u);
}

TEST_CASE("the SSE2 routine gives zlib's value at every length and alignment") {
  std::mt19937 rng(3);
  std::string data(5504 * 3 + 7 + 64, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  std::vector<size_t> lengths = {1, 2, 15, 16, 17, 63, 64, 65, 127, 128, 135, 136, 137,
                                 255, 256, 5503, 5504, 5505, 5504 * 3 + 7};
  for (int i = 0; i < 200; ++i) lengths.push_back(rng() % 12000);
  for (size_t n : lengths) {
    for (size_t offset : {0, 1, 3, 7, 8, 13}) {
      CAPTURE(n);
      CAPTURE(offset);
      const uint8* p = Bytes(data) + offset;
      const uint32 start = rng() % 2 ? 1 : (rng() % 65521) | (rng() % 65521) << 16;
      EXPECT_EQ(adler32_sse2(start, p, n), Zlib(start, p, n));
    }
  }
  // Bytes of 0xff stress the sums most.
  const std::string ones(100000, '\xff');
  EXPECT_EQ(adler32_sse2(0xfff0fff0, Bytes(ones), ones.size()),
            Zlib(0xfff0fff0, Bytes(ones), ones.size()));
}

TEST_CASE("runs of one byte value, without a pass over data") {
  EXPECT_EQ(Adler32Bytes(1, 0x61, 3), Zlib(1, Bytes("aaa"), 3));
  EXPECT_EQ(Adler32Bytes(0x12345678, 0x61, 0), 0x12345678u);
  for (size_t count : {1, 65520, 65521, 65522, 200000}) {
    for (uint8 byte : {0, 1, 0x80, 0xff}) {
      CAPTURE(count);
      CAPTURE(int{byte});
      const std::string run(count, static_cast<char>(byte));
      EXPECT_EQ(Adler32Bytes(0x00ab0cde, byte, count), Zlib(0x00ab0cde, Bytes(run), count));
    }
  }
}

TEST_CASE("checksums of two pieces combine into that of the whole") {
  EXPECT_EQ(CombineAdlerChecksums(Zlib(1, Bytes("ab"), 2), Zlib(1, Bytes("c"), 1), 1),
            0x024D0127u);
  EXPECT_EQ(CombineAdlerChecksums(0x024D0127u, 1, 0), 0x024D0127u);
  std::mt19937 rng(4);
  std::string data(200000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  for (int i = 0; i < 50; ++i) {
    const size_t split = rng() % data.size();
    const uint32 a = Zlib(1, Bytes(data), split);
    const uint32 b = Zlib(1, Bytes(data) + split, data.size() - split);
    EXPECT_EQ(CombineAdlerChecksums(a, b, static_cast<int64>(data.size() - split)),
              Zlib(1, Bytes(data), data.size()));
  }
  EXPECT_DEATH(CombineAdlerChecksums(65521, 1, 1), "first_low < 65521UL");
  EXPECT_DEATH(CombineAdlerChecksums(65521u << 16, 1, 1), "first_high < 65521UL");
  EXPECT_DEATH(CombineAdlerChecksums(1, 65521, 1), "second_low < 65521UL");
  EXPECT_DEATH(CombineAdlerChecksums(1, 65521u << 16, 1), "second_high < 65521UL");
}

TEST_CASE("FastAdler32 equals zlib's adler32 before and after the adler32 initializer") {
  const std::string text = "The quick brown fox jumps over the lazy dog, again and again. ";
  std::string data;
  for (int i = 0; i < 1000; ++i) data += text;
  const uint32 expected = Zlib(1, Bytes(data), data.size());

  const Adler32Routine saved = FastAdler32Func;
  FastAdler32Func = ZlibAdler;
  EXPECT_EQ(FastAdler32(1, Bytes(data), data.size()), expected);

  // Without SSE2 the initializer keeps zlib's routine.
  const uint64 mask = base::SetCPUFeatureMaskForTesting(uint64{1} << base::SSE2);
  tavrel_init_module_adler32();
  const bool kept_zlib = FastAdler32Func == ZlibAdler;
  EXPECT(kept_zlib);
  base::SetCPUFeatureMaskForTesting(mask);

  tavrel_init_module_adler32();
  const bool chose_sse2 = FastAdler32Func == adler32_sse2;
  EXPECT(chose_sse2);  // this machine has SSE2
  EXPECT_EQ(FastAdler32(1, Bytes(data), data.size()), expected);
  FastAdler32Func = saved;

  // It is registered as the module initializer "adler32".
  testing::ChildResult child = testing::RunInChild([] {
    FastAdler32Func = ZlibAdler;
    RequireAdler32Initialized();
    _exit(FastAdler32Func == adler32_sse2 ? 0 : 3);
  });
  const bool chosen_at_start_up = child.exited && child.exit_code == 0;
  EXPECT_MESSAGE(chosen_at_start_up, child.Describe());
}

}  // namespace
