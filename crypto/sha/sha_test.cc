#include "crypto/sha/sha.h"

#include <sodium.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crypto/sha/sha_kernels.h"
#include "crypto/test_util.h"
#include "testing/sample_data.h"
#include "testing/test.h"

namespace {

using crypto_internal::Sha32Kernel;
using crypto_internal::Sha64Kernel;
using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::HasCapabilities;
using crypto_test::ScopedCapabilities;

const char kTwoBlock256[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char kTwoBlock512[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
    "nopqrsmnopqrstnopqrstu";

template <typename Ctx>
std::string Digest(int (*init)(Ctx*), int (*update)(Ctx*, const void*, size_t),
                   int (*final)(uint8_t*, Ctx*), size_t md_len, const std::string& msg) {
  Ctx ctx;
  init(&ctx);
  update(&ctx, msg.data(), msg.size());
  uint8_t md[64];
  final(md, &ctx);
  return Hex(md, md_len);
}

TEST_CASE("SHA digests of the FIPS 180-4 examples") {
  struct Case {
    const char* name;
    std::string msg;
    std::string digest;
  };
  auto sha1 = [](const std::string& m) {
    return Digest<SHA_CTX>(SHA1_Init, SHA1_Update, SHA1_Final, 20, m);
  };
  auto sha224 = [](const std::string& m) {
    return Digest<SHA256_CTX>(SHA224_Init, SHA224_Update, SHA224_Final, 28, m);
  };
  auto sha256 = [](const std::string& m) {
    return Digest<SHA256_CTX>(SHA256_Init, SHA256_Update, SHA256_Final, 32, m);
  };
  auto sha384 = [](const std::string& m) {
    return Digest<SHA512_CTX>(SHA384_Init, SHA384_Update, SHA384_Final, 48, m);
  };
  auto sha512 = [](const std::string& m) {
    return Digest<SHA512_CTX>(SHA512_Init, SHA512_Update, SHA512_Final, 64, m);
  };
  const Case cases[] = {
      {"SHA-1 abc", sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"SHA-1 two blocks", sha1(kTwoBlock256), "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"SHA-224 abc", sha224("abc"), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {"SHA-256 abc", sha256("abc"),
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"SHA-256 two blocks", sha256(kTwoBlock256),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"SHA-384 abc", sha384("abc"),
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7"},
      {"SHA-384 two blocks", sha384(kTwoBlock512),
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa"
       "91746039"},
      {"SHA-512 abc", sha512("abc"),
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"SHA-512 two blocks", sha512(kTwoBlock512),
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99de"
       "c4b5433ac7d329eeb6dd26545e96e55b874be909"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_EQ(c.msg, c.digest);
  }
  uint8_t out[64];
  EXPECT_EQ(Hex(SHA512(Bytes(std::string("abc")), 3, out), 64), sha512("abc"));
  uint8_t* shared = SHA512(Bytes(std::string("abc")), 3, nullptr);
  EXPECT_EQ(Hex(shared, 64), sha512("abc"));
  EXPECT_EQ(SHA512(nullptr, 0, nullptr), shared);
}

TEST_CASE("SHA-512 Final refuses a null output and a foreign digest length") {
  SHA512_CTX ctx;
  SHA512_Init(&ctx);
  EXPECT_EQ(SHA512_Final(nullptr, &ctx), 0);
  ctx.md_len = 32;
  uint8_t out[64];
  EXPECT_EQ(SHA512_Final(out, &ctx), 0);
}

struct Variant32 {
  const char* name;
  Sha32Kernel kernel;
  bool runnable;
};
struct Variant64 {
  const char* name;
  Sha64Kernel kernel;
  bool runnable;
};

std::vector<Variant32> Sha1Variants() {
  return {{"scalar", crypto_internal::sha1_block_data_order_scalar, true},
          {"SSSE3", sha1_block_data_order_ssse3, HasCapabilities(0, kTesselCap1Ssse3)},
          {"AVX", sha1_block_data_order_avx, HasCapabilities(0, kTesselCap1Avx)}};
}
std::vector<Variant32> Sha256Variants() {
  return {{"scalar", crypto_internal::sha256_block_data_order_scalar, true},
          {"SSSE3", sha256_block_data_order_ssse3, HasCapabilities(0, kTesselCap1Ssse3)},
          {"AVX", sha256_block_data_order_avx,
           HasCapabilities(0, kTesselCap1Avx | kTesselCap1Ssse3)}};
}
std::vector<Variant64> Sha512Variants() {
  return {{"scalar", crypto_internal::sha512_block_data_order_scalar, true},
          {"AVX", sha512_block_data_order_avx,
           HasCapabilities(0, kTesselCap1Avx | kTesselCap1Ssse3)},
          {"XOP", sha512_block_data_order_xop, HasCapabilities(0, kTesselCap1Xop | kTesselCap1Avx)}};
}

TEST_CASE("SHA kernel variants agree on 1, 2 and many blocks at odd addresses") {
  const std::string data = testing::RandomBytes(1 + 128 * 37, 5);
  const uint8_t* odd = Bytes(data) + 1;
  const uint32_t init32[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint64_t init64[8] = {9, 10, 11, 12, 13, 14, 15, 16};
  for (size_t blocks : {1, 2, 37}) {
    CAPTURE(blocks);
    for (auto variants : {Sha1Variants(), Sha256Variants()}) {
      const size_t words = variants[0].kernel == crypto_internal::sha1_block_data_order_scalar ? 5 : 8;
      uint32_t expected[8];
      memcpy(expected, init32, sizeof(expected));
      variants[0].kernel(expected, odd, blocks);
      for (const Variant32& v : variants) {
        CAPTURE(std::string(v.name));
        if (!v.runnable) continue;  // this processor lacks it: not run
        uint32_t state[8];
        memcpy(state, init32, sizeof(state));
        v.kernel(state, odd, blocks);
        EXPECT_EQ(Hex(state, 4 * words), Hex(expected, 4 * words));
        // Block by block.
        memcpy(state, init32, sizeof(state));
        for (size_t i = 0; i < blocks; i++) v.kernel(state, odd + 64 * i, 1);
        EXPECT_EQ(Hex(state, 4 * words), Hex(expected, 4 * words));
      }
    }
    uint64_t expected[8];
    memcpy(expected, init64, sizeof(expected));
    crypto_internal::sha512_block_data_order_scalar(expected, odd, blocks);
    for (const Variant64& v : Sha512Variants()) {
      CAPTURE(std::string(v.name));
      if (!v.runnable) {
        MESSAGE((std::string(v.name) + " not run"));
        continue;
      }
      uint64_t state[8];
      memcpy(state, init64, sizeof(state));
      v.kernel(state, odd, blocks);
      EXPECT_EQ(Hex(state, 64), Hex(expected, 64));
    }
  }
}

TEST_CASE("SHA kernels read no byte past a buffer that ends at a page end") {
  const long page = sysconf(_SC_PAGESIZE);
  uint8_t* map = static_cast<uint8_t*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  REQUIRE(map != MAP_FAILED);
  REQUIRE(mprotect(map + page, page, PROT_NONE) == 0);
  memset(map, 0x5a, page);
  for (size_t blocks : {1, 3}) {
    const uint8_t* in64 = map + page - 64 * blocks;
    const uint8_t* in128 = map + page - 128 * blocks;
    for (auto variants : {Sha1Variants(), Sha256Variants()}) {
      for (const Variant32& v : variants) {
        if (!v.runnable) continue;
        uint32_t state[8] = {0};
        v.kernel(state, in64, blocks);
      }
    }
    for (const Variant64& v : Sha512Variants()) {
      if (!v.runnable) continue;
      uint64_t state[8] = {0};
      v.kernel(state, in128, blocks);
    }
  }
  munmap(map, 2 * page);
}

TEST_CASE("SHA entries dispatch by capability bits") {
  const uint32_t intel = kTesselCap0Intel, avx = kTesselCap1Avx, ssse3 = kTesselCap1Ssse3,
                 xop = kTesselCap1Xop;
  struct Case {
    uint32_t w0, w1;
    Sha32Kernel sha1, sha256;
    Sha64Kernel sha512;
  };
  const Case cases[] = {
      {0, 0, crypto_internal::sha1_block_data_order_scalar,
       crypto_internal::sha256_block_data_order_scalar,
       crypto_internal::sha512_block_data_order_scalar},
      {intel, ssse3, sha1_block_data_order_ssse3, sha256_block_data_order_ssse3,
       crypto_internal::sha512_block_data_order_scalar},
      {intel, ssse3 | avx, sha1_block_data_order_avx, sha256_block_data_order_avx,
       sha512_block_data_order_avx},
      {0, ssse3 | avx, sha1_block_data_order_ssse3, sha256_block_data_order_ssse3,
       crypto_internal::sha512_block_data_order_scalar},
      {intel, avx, crypto_internal::sha1_block_data_order_scalar,
       crypto_internal::sha256_block_data_order_scalar,
       crypto_internal::sha512_block_data_order_scalar},
      {0, ssse3 | avx | xop, sha1_block_data_order_ssse3, sha256_block_data_order_ssse3,
       sha512_block_data_order_xop},
      {0, xop, crypto_internal::sha1_block_data_order_scalar,
       crypto_internal::sha256_block_data_order_scalar, sha512_block_data_order_xop},
  };
  for (const Case& c : cases) {
    CAPTURE(c.w0);
    CAPTURE(c.w1);
    ScopedCapabilities caps(c.w0, c.w1);
    EXPECT((crypto_internal::ChooseSha1Kernel() == c.sha1));
    EXPECT((crypto_internal::ChooseSha256Kernel() == c.sha256));
    EXPECT((crypto_internal::ChooseSha512Kernel() == c.sha512));
  }
}

TEST_CASE("SHA-256 and SHA-512 agree with libsodium in chunks") {
  REQUIRE(sodium_init() >= 0);
  for (size_t len : {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000, 16384}) {
    CAPTURE(len);
    const std::string msg = testing::RandomBytes(len, static_cast<uint32_t>(len) + 9);
    uint8_t theirs256[32], theirs512[64], ours[64];
    crypto_hash_sha256(theirs256, Bytes(msg), len);
    crypto_hash_sha512(theirs512, Bytes(msg), len);
    for (size_t chunk : {len + 1, size_t{1}, size_t{63}, size_t{129}}) {
      CAPTURE(chunk);
      SHA256_CTX c256;
      SHA512_CTX c512;
      SHA256_Init(&c256);
      SHA512_Init(&c512);
      for (size_t off = 0; off < len; off += chunk) {
        const size_t n = std::min(chunk, len - off);
        SHA256_Update(&c256, msg.data() + off, n);
        SHA512_Update(&c512, msg.data() + off, n);
      }
      SHA256_Final(ours, &c256);
      EXPECT_EQ(Hex(ours, 32), Hex(theirs256, 32));
      SHA512_Final(ours, &c512);
      EXPECT_EQ(Hex(ours, 64), Hex(theirs512, 64));
    }
  }
}

TEST_CASE("SHA Transform compresses one block into the state only") {
  const std::string block = testing::RandomBytes(128, 10);
  SHA256_CTX ctx, ref;
  SHA256_Init(&ctx);
  SHA256_Init(&ref);
  SHA256_Transform(&ctx, Bytes(block));
  crypto_internal::sha256_block_data_order_scalar(ref.h, Bytes(block), 1);
  EXPECT_EQ(memcmp(&ctx, &ref, sizeof(ctx)), 0);
  SHA_CTX s1, r1;
  SHA1_Init(&s1);
  SHA1_Init(&r1);
  SHA1_Transform(&s1, Bytes(block));
  crypto_internal::sha1_block_data_order_scalar(r1.h, Bytes(block), 1);
  EXPECT_EQ(memcmp(&s1, &r1, sizeof(s1)), 0);
  SHA512_CTX s5, r5;
  SHA512_Init(&s5);
  SHA512_Init(&r5);
  SHA512_Transform(&s5, Bytes(block));
  crypto_internal::sha512_block_data_order_scalar(r5.h, Bytes(block), 1);
  EXPECT_EQ(memcmp(&s5, &r5, sizeof(s5)), 0);
}

TEST_CASE("SHA digests of a million 'a', fed whole and byte by byte") {
  const std::string msg(1000000, 'a');
  struct Case {
    const char* name;
    uint8_t* (*one_shot)(const uint8_t*, size_t, uint8_t*);
    std::string (*by_byte)(const std::string&);
    const char* digest;
  };
  const Case cases[] = {
      {"SHA-1", SHA1,
       [](const std::string& m) {
         SHA_CTX c;
         SHA1_Init(&c);
         for (char ch : m) SHA1_Update(&c, &ch, 1);
         uint8_t md[20];
         SHA1_Final(md, &c);
         return Hex(md, 20);
       },
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"SHA-224", SHA224,
       [](const std::string& m) {
         SHA256_CTX c;
         SHA224_Init(&c);
         for (char ch : m) SHA224_Update(&c, &ch, 1);
         uint8_t md[28];
         SHA224_Final(md, &c);
         return Hex(md, 28);
       },
       "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
      {"SHA-256", SHA256,
       [](const std::string& m) {
         SHA256_CTX c;
         SHA256_Init(&c);
         for (char ch : m) SHA256_Update(&c, &ch, 1);
         uint8_t md[32];
         SHA256_Final(md, &c);
         return Hex(md, 32);
       },
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"SHA-384", SHA384,
       [](const std::string& m) {
         SHA512_CTX c;
         SHA384_Init(&c);
         for (char ch : m) SHA384_Update(&c, &ch, 1);
         uint8_t md[48];
         SHA384_Final(md, &c);
         return Hex(md, 48);
       },
       "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d"
       "8985"},
      {"SHA-512", SHA512,
       [](const std::string& m) {
         SHA512_CTX c;
         SHA512_Init(&c);
         for (char ch : m) SHA512_Update(&c, &ch, 1);
         uint8_t md[64];
         SHA512_Final(md, &c);
         return Hex(md, 64);
       },
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577"
       "c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const size_t len = strlen(c.digest) / 2;
    uint8_t out[64];
    EXPECT_EQ(Hex(c.one_shot(Bytes(msg), msg.size(), out), len), c.digest);
    EXPECT_EQ(c.by_byte(msg), c.digest);
  }
}

TEST_CASE("SHA one-shots without an output share one static buffer per function") {
  const std::string abc = "abc", two = kTwoBlock256;
  uint8_t* (*const functions[])(const uint8_t*, size_t, uint8_t*) = {SHA1, SHA224, SHA256, SHA384,
                                                                      SHA512};
  const size_t lengths[] = {20, 28, 32, 48, 64};
  for (size_t i = 0; i < 5; i++) {
    CAPTURE(i);
    uint8_t own[64];
    const std::string want_two = Hex(functions[i](Bytes(two), two.size(), own), lengths[i]);
    uint8_t* first = functions[i](Bytes(abc), abc.size(), nullptr);
    uint8_t* second = functions[i](Bytes(two), two.size(), nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Hex(first, lengths[i]), want_two);
  }
}

TEST_CASE("SHA-224 and SHA-384 finish with their own lengths; foreign lengths fail") {
  uint8_t out[65];
  memset(out, 0xee, sizeof(out));
  SHA256_CTX c256;
  SHA224_Init(&c256);
  EXPECT_EQ(SHA224_Final(out, &c256), 1);
  EXPECT_EQ(Hex(out, 29), "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42fee");
  memset(out, 0xee, sizeof(out));
  SHA512_CTX c512;
  SHA384_Init(&c512);
  EXPECT_EQ(SHA384_Final(out, &c512), 1);
  EXPECT_EQ(Hex(out, 49),
            "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2"
            "f14898b95bee");
  SHA256_Init(&c256);
  c256.md_len = 33;
  EXPECT_EQ(SHA256_Final(out, &c256), 0);
  // Lengths up to 32 that are not whole words write whole words only.
  memset(out, 0xee, sizeof(out));
  SHA256_Init(&c256);
  c256.md_len = 10;
  EXPECT_EQ(SHA256_Final(out, &c256), 1);
  EXPECT_EQ(out[8], 0xee);
  EXPECT_NE(Hex(out, 8), "eeeeeeeeeeeeeeee");
}

TEST_CASE("SHA length counters carry from the low word into the high word") {
  SHA_CTX c1;
  SHA1_Init(&c1);
  // 2^32 - 8 bits counted so far; one more byte crosses 2^32.
  c1.bit_count_low = 0xfffffff8u;
  const uint8_t byte = 'x';
  SHA1_Update(&c1, &byte, 1);
  EXPECT_EQ(c1.bit_count_low, 0u);
  EXPECT_EQ(c1.bit_count_high, 1u);
  // An update of 512 MiB (2^32 bits) after earlier data adds to the high
  // word. Untouched anonymous pages read as zeros and cost no memory.
  SHA1_Init(&c1);
  SHA1_Update(&c1, &byte, 1);
  const size_t big = size_t{1} << 29;
  void* zeros = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  REQUIRE(zeros != MAP_FAILED);
  SHA1_Update(&c1, zeros, big);
  munmap(zeros, big);
  EXPECT_EQ(c1.bit_count_high, 1u);
  EXPECT_EQ(c1.bit_count_low, 8u);
  SHA512_CTX c5;
  SHA512_Init(&c5);
  c5.bit_count_low = ~uint64_t{0} - 7;
  SHA512_Update(&c5, &byte, 1);
  EXPECT_EQ(c5.bit_count_low, 0u);
  EXPECT_EQ(c5.bit_count_high, 1u);
}

}  // namespace
