#include "crypto/rand/rand.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "crypto/cpu.h"
#include "crypto/rand/rdrand.h"
#include "crypto/test_util.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/sample_data.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using crypto_test::Bytes;
using crypto_test::Hex;
using crypto_test::ScopedCapabilities;

// Known "system random" bytes: a file the generator reads instead of the
// device. The descriptor shares its offset with the library's duplicate,
// so the offset tells how much the library read.
struct KnownSource {
  testing::TempDir dir;
  std::string bytes = testing::RandomBytes(1 << 16, 77);
  int fd;
  KnownSource() {
    testing::WriteFileOrDie(dir.File("random"), bytes);
    fd = open(dir.File("random").c_str(), O_RDONLY);
    REQUIRE(fd >= 0);
  }
  ~KnownSource() { close(fd); }
  off_t Consumed() const { return lseek(fd, 0, SEEK_CUR); }
};

// RDRAND values 1, 2, 3, ... (each 64-bit word), never failing unless
// g_fail is set.
uint64_t g_next = 0;
bool g_fail = false;
int CountingStep(uint64_t* out) {
  *out = ++g_next;
  return !g_fail;
}

std::string Chacha(const std::string& key, uint64_t nonce_counter, const std::string& in) {
  uint8_t nonce[12] = {0};
  memcpy(nonce + 4, &nonce_counter, 8);
  std::string out(in.size(), 0);
  crypto_stream_chacha20_ietf_xor_ic(reinterpret_cast<unsigned char*>(out.data()), Bytes(in),
                                     in.size(), nonce, 0, Bytes(key));
  return out;
}

// The RDRAND words the counting step gives next, as bytes.
std::string RdrandBytes(uint64_t first, size_t len) {
  std::string out;
  for (uint64_t v = first; out.size() < len; v++) out.append(reinterpret_cast<char*>(&v), 8);
  return out.substr(0, len);
}

TEST_CASE("RAND_bytes is RDRAND XOR the thread's ChaCha20 and rekeys every 1024 calls") {
  if (!testing::RunningInFreshProcess(
          "RAND_bytes is RDRAND XOR the thread's ChaCha20 and rekeys every 1024 calls")) {
    return;
  }
  REQUIRE(sodium_init() >= 0);
  KnownSource source;
  RAND_set_urandom_fd(source.fd);
  crypto_internal::SetRdrandStepForTesting(CountingStep);
  ScopedCapabilities caps(TESSEL_ia32cap_P[0], TESSEL_ia32cap_P[1] | kTesselCap1Rdrand);
  const std::string key1 = source.bytes.substr(0, 32), key2 = source.bytes.substr(32, 32);

  // A large request: its own ChaCha20 run with nonce 0.
  std::string out(100, 0);
  EXPECT_EQ(RAND_bytes(reinterpret_cast<uint8_t*>(out.data()), 100), 1);
  EXPECT_EQ(source.Consumed(), 32);
  EXPECT(out == Chacha(key1, 0, RdrandBytes(1, 100)));

  // Small requests share one block made with nonce 1.
  uint8_t small[10];
  RAND_bytes(small, 10);
  const std::string block = Chacha(key1, 1, std::string(64, 0));
  const std::string rd = RdrandBytes(14, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(small[i], static_cast<uint8_t>(rd[i] ^ block[i]));

  // Calls 3 to 1024 keep the key; the 1025th takes a new one.
  for (int i = 3; i <= 1024; i++) RAND_bytes(small, 1);
  EXPECT_EQ(source.Consumed(), 32);
  g_next = 1000;
  RAND_bytes(reinterpret_cast<uint8_t*>(out.data()), 64);
  EXPECT_EQ(source.Consumed(), 64);
  EXPECT(out.substr(0, 64) == Chacha(key2, 0, RdrandBytes(1001, 64)));

  // 1 MiB also ends a key.
  std::string big(1 << 20, 0);
  RAND_bytes(reinterpret_cast<uint8_t*>(big.data()), big.size());
  EXPECT_EQ(source.Consumed(), 64);
  RAND_bytes(small, 1);
  EXPECT_EQ(source.Consumed(), 96);

  // RDRAND failing: the request comes from the system alone.
  g_fail = true;
  RAND_bytes(reinterpret_cast<uint8_t*>(out.data()), 40);
  EXPECT(out.substr(0, 40) == source.bytes.substr(96, 40));
  EXPECT_EQ(RAND_bytes(nullptr, 0), 1);
  EXPECT_EQ(source.Consumed(), 136);
}

TEST_CASE("buffered system reads: 4095 bytes after 10 copy 4086 then refill and copy 9") {
  if (!testing::RunningInFreshProcess(
          "buffered system reads: 4095 bytes after 10 copy 4086 then refill and copy 9")) {
    return;
  }
  KnownSource source;
  RAND_enable_fork_unsafe_buffering(source.fd);
  std::string a(10, 0), b(4095, 0), c(4096, 0);
  CRYPTO_sysrand(reinterpret_cast<uint8_t*>(a.data()), a.size());
  EXPECT_EQ(source.Consumed(), 4096);
  CRYPTO_sysrand(reinterpret_cast<uint8_t*>(b.data()), b.size());
  EXPECT_EQ(source.Consumed(), 8192);
  EXPECT(a + b == source.bytes.substr(0, 4086 + 10) + source.bytes.substr(4096, 9));
  // 4096 bytes and more bypass the buffer.
  CRYPTO_sysrand(reinterpret_cast<uint8_t*>(c.data()), c.size());
  EXPECT(c == source.bytes.substr(8192, 4096));
  // A new thread starts with an empty buffer of its own.
  std::thread([&] {
    uint8_t one;
    CRYPTO_sysrand(&one, 1);
    EXPECT_EQ(one, static_cast<uint8_t>(source.bytes[12288]));
  }).join();
  EXPECT_EQ(source.Consumed(), 16384);
}

TEST_CASE("the setters abort once random bytes were drawn") {
  struct Case {
    const char* name;
    void (*setter)(int fd);
  };
  const Case cases[] = {{"RAND_set_urandom_fd", RAND_set_urandom_fd},
                        {"RAND_enable_fork_unsafe_buffering", RAND_enable_fork_unsafe_buffering}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const testing::ChildResult r = testing::RunInChild([&] {
      uint8_t b;
      RAND_bytes(&b, 1);
      c.setter(0);
    });
    EXPECT_MESSAGE(r.signal == SIGABRT, r.Describe());
  }
  const testing::ChildResult bad_fd = testing::RunInChild([] { RAND_set_urandom_fd(-1); });
  EXPECT_MESSAGE(bad_fd.signal == SIGABRT, bad_fd.Describe());
}

TEST_CASE("RAND_bytes differs between calls and between threads") {
  uint8_t a[32], b[32], c[32];
  RAND_bytes(a, 32);
  RAND_bytes(b, 32);
  std::thread([&] { RAND_bytes(c, 32); }).join();
  EXPECT_NE(memcmp(a, b, 32), 0);
  EXPECT_NE(memcmp(a, c, 32), 0);
  uint8_t untouched = 0xAB;
  EXPECT_EQ(RAND_bytes(&untouched, 0), 1);
  EXPECT_EQ(untouched, 0xAB);
  for (int i = 0; i < 1100; i++) RAND_pseudo_bytes(a, 3);
}

TEST_CASE("RAND compatibility entry points") {
  EXPECT_EQ(RAND_load_file("/nonexistent", -5), 1);
  EXPECT_EQ(RAND_load_file("/nonexistent", 12), 12);
  EXPECT_EQ(RAND_load_file("/nonexistent", 1l << 40), 2147483647);
  EXPECT_EQ(RAND_egd("/nonexistent"), 255);
  EXPECT_EQ(RAND_poll(), 1);
  EXPECT_EQ(RAND_status(), 1);
  RAND_seed(nullptr, 0);
  RAND_add(nullptr, 0, 0);
  RAND_cleanup();
  RAND_set_rand_method(nullptr);
  RAND_METHOD* method = RAND_TesselLegacy();
  EXPECT_EQ(method, RAND_TesselLegacy());
  EXPECT((method->bytes == RAND_bytes));
  EXPECT((method->seed == RAND_seed));
  EXPECT((method->status == RAND_status));
  EXPECT((method->pseudorand == RAND_pseudo_bytes));
}

}  // namespace
