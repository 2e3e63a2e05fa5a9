#include "util/random/random_base.h"

#include <assert.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>

#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/sequence_number.h"
#include "util/hash/mix.h"

namespace {

base::SequenceNumber weak_seed_sequence;

uint32 Word32At(const uint8* p) {
  uint32 w;
  memcpy(&w, p, sizeof(w));
  return w;
}

}  // namespace

RandomBase::~RandomBase() = default;

std::string RandomBase::RandString(int desired_len) {
  CHECK(desired_len >= 0);
  std::string result(desired_len, '\0');
  for (int i = 0; i < desired_len; ++i) result[i] = static_cast<char>(Rand8());
  return result;
}

int32 RandomBase::UnbiasedUniform(int32 n) {
  CHECK(0 <= n);
  const uint32 un = static_cast<uint32>(n);
  if (un == 0) {
    Rand32();
    return 0;
  }
  if ((un & (un - 1)) == 0) return static_cast<int32>(Rand32() & (un - 1));
  const uint32 threshold = (4294967295u % un) + 1;
  uint32 r;
  do {
    r = Rand32();
  } while (r < threshold);
  return static_cast<int32>(r % un);
}

uint64 RandomBase::UnbiasedUniform64(uint64 n) {
  if (n == 0) {
    Rand64();
    return 0;
  }
  if ((n & (n - 1)) == 0) return Rand64() & (n - 1);
  const uint64 threshold = (~uint64{0} % n) + 1;
  uint64 r;
  do {
    r = Rand64();
  } while (r < threshold);
  return r % n;
}

float RandomBase::RandFloat() {
  const uint32 bits = 0x3F800000u | (Rand32() & 0x7FFFFFu);
  float f;
  memcpy(&f, &bits, sizeof(f));
  return f - 1.0f;
}

double RandomBase::RandDouble() {
  const uint64 hi = Rand32() & 0xFFFFFu;
  const uint64 lo = Rand32();
  const uint64 bits = (uint64{1023} << 52) | (hi << 32) | lo;
  double d;
  memcpy(&d, &bits, sizeof(d));
  return d - 1.0;
}

int32 RandomBase::Uniform(int32 n) {
  assert(n >= 0);
  if (n == 0) {
    Rand32();
    return 0;
  }
  return static_cast<int32>(Rand32() % static_cast<uint32>(n));
}

int RandomBase::PlusOrMinus(int value, float fraction) {
  const int r = static_cast<int>(static_cast<float>(value) * fraction);
  return value - r + Uniform(2 * r);
}

float RandomBase::PlusOrMinusFloat(float value, float fraction) {
  const float r = value * fraction;
  return value - r + RandFloat() * r * 2.0f;
}

double RandomBase::RandExponential() { return -std::log1p(-RandDouble()); }

int RandomBase::WeakSeed(uint8* buf, int len) {
  int p = 0;
  if (len >= p + 2) {
    const uint16 seq = static_cast<uint16>(weak_seed_sequence.GetNext());
    memcpy(buf + p, &seq, sizeof(seq));
    p += 2;
  }
  if (len >= p + 8) {
    const int64 cycles = CycleClock::Now();
    memcpy(buf + p, &cycles, sizeof(cycles));
    p += 8;
  }
  if (len >= p + 4) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const uint32 usec = static_cast<uint32>(tv.tv_usec);
    memcpy(buf + p, &usec, sizeof(usec));
    p += 4;
    if (len >= p + 4) {
      const uint32 sec = static_cast<uint32>(tv.tv_sec);
      memcpy(buf + p, &sec, sizeof(sec));
      p += 4;
    }
  }
  if (p < len) {
    const size_t room = static_cast<size_t>(len - p);
    char* name = reinterpret_cast<char*>(buf + p);
    if (gethostname(name, room) == 0) p += static_cast<int>(strnlen(name, room));
  }
  return p;
}

std::string RandomBase::WeakSeed(int len) {
  CHECK(len >= 0);
  std::string buf(len, '\0');
  const int n = WeakSeed(reinterpret_cast<uint8*>(buf.data()), len);
  buf.resize(n);
  return buf;
}

uint32 RandomBase::WeakSeed32() {
  uint8 buf[4096 + 12];
  const int n = WeakSeed(buf, 4096);
  const size_t remaining = sizeof(buf) - static_cast<size_t>(n);
  CHECK(remaining > 3 * sizeof(uint32));
  memset(buf + n, 0, 12);
  uint32 a = Word32At(buf);
  uint32 b = Word32At(buf + 4);
  uint32 c = 0;
  for (int p = 8; p < n; p += 12) {
    hash_internal::mix(a, b, c);
    a += Word32At(buf + p);
    b += Word32At(buf + p + 4);
    c += Word32At(buf + p + 8);
  }
  c += static_cast<uint32>(n);
  hash_internal::mix(a, b, c);
  return c;
}
