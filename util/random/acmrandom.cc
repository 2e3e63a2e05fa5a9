#include "util/random/acmrandom.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/strerror.h"
#include "util/hash/mix.h"

namespace {

uint32 Word32At(const char* p) {
  uint32 w;
  memcpy(&w, p, sizeof(w));
  return w;
}

}  // namespace

ACMRandom* ACMRandom::Clone() const {
  return new ACMRandom(static_cast<int32>(GetSeed()));
}

void ACMRandom::Reset(int32 seed) {
  seed_ = static_cast<uint32>(seed) & 0x7FFFFFFFu;
  if (seed_ == 0 || seed_ == 0x7FFFFFFFu) seed_ = 1;
}

int32 ACMRandom::Next() {
  const uint64 product = uint64{seed_} * 16807;
  uint32 next = static_cast<uint32>((product >> 31) + (product & 0x7FFFFFFFu));
  if (next > 0x7FFFFFFFu) next -= 0x7FFFFFFFu;
  seed_ = next;
  return static_cast<int32>(seed_);
}

int64 ACMRandom::Next64() {
  const int64 first = Next() - 1;
  return first * 2147483646 + Next();
}

float ACMRandom::RndFloat() {
  return static_cast<float>(static_cast<double>(Next()) * 4.65661273646e-10);
}

uint8 ACMRandom::Rand8() { return static_cast<uint8>((Next() >> 1) & 0xFF); }

uint16 ACMRandom::Rand16() {
  return static_cast<uint16>((Next() >> 1) & 0xFFFF);
}

uint32 ACMRandom::Rand32() { return static_cast<uint32>(Next() - 1); }

uint64 ACMRandom::Rand64() { return static_cast<uint64>(Next64() - 1); }

int32 ACMRandom::Uniform(int32 n) {
  if (n == 0) {
    Next();
    return 0;
  }
  return Next() % n;
}

int32 ACMRandom::UnbiasedUniform(int32 n) {
  const int32 range = 2147483645;
  CHECK(0 <= n);
  CHECK_LE(n, range);
  if (n == 0) {
    Next();
    return 0;
  }
  const uint32 limit = static_cast<uint32>(range % n);
  uint32 r;
  do {
    r = static_cast<uint32>(Next());
  } while (r <= limit);
  return static_cast<int32>(r % static_cast<uint32>(n));
}

uint64 ACMRandom::UnbiasedUniform64(uint64 n) {
  if (n == 0) {
    Rand64();
    return 0;
  }
  if ((n & (n - 1)) == 0) return Rand64() & (n - 1);
  const uint64 threshold = (~uint64{0} % n) + 1;
  uint64 x;
  do {
    const uint64 c1 = (static_cast<uint64>(Next()) >> 1) & 0xFFFFFF;
    const uint64 c2 = (static_cast<uint64>(Next()) >> 1) & 0xFFFFFF;
    const uint64 c3 = (static_cast<uint64>(Next()) >> 1) & 0xFFFFFF;
    x = c1 | (c2 << 24) | (c3 << 48);
  } while (x < threshold);
  return x % n;
}

uint32 ACMRandom::HostnamePidTimeSeed() {
  char name[PATH_MAX + 12];
  CHECK(gethostname(name, PATH_MAX) == 0) << ": gethostname: " << StrError(errno);
  name[PATH_MAX - 1] = '\0';
  const size_t len = strlen(name);
  memset(name + len, 0, 12);
  uint32 a = static_cast<uint32>(getpid());
  uint32 b = static_cast<uint32>(CycleClock::Now());
  uint32 c = 0;
  for (size_t i = 0; i < len; i += 12) {
    a += Word32At(name + i);
    b += Word32At(name + i + 4);
    c += Word32At(name + i + 8);
    hash_internal::mix(a, b, c);
  }
  c += static_cast<uint32>(len);
  hash_internal::mix(a, b, c);
  return c;
}
