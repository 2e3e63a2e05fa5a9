#include "util/random/secure_random.h"

#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "base/logging.h"
#include "util/random/rand_file.h"
#include "util/random/memory_wipe.h"

namespace random_internal {

void __attribute__((noinline)) WipeStack() {
  volatile uint8 stack[8192];
  for (size_t i = 0; i < sizeof(stack); ++i) stack[i] = 0;
}

}  // namespace random_internal

SecureRandom::~SecureRandom() = default;

bool SecureRandom::SeedWithURandom() {
  bool ok;
  {
    RandFile file("/dev/urandom");
    ok = SeedFromRandFile(&file);
    random_internal::WipeStack();
  }
  return ok;
}

bool SecureRandom::SeedWithRandom() {
  bool ok;
  {
    RandFile file("/dev/random");
    ok = SeedFromRandFile(&file);
    random_internal::WipeStack();
  }
  return ok;
}

bool SecureRandom::SeedFromRandFile(RandFile* file) {
  const uint32 s = SeedSize();
  const uint32 m = MaxSeedSize();
  uint8* seed_material = static_cast<uint8*>(malloc(m == 0 ? 1 : m));
  CHECK(seed_material != NULL);
  memset(seed_material, 0, m);
  bool ok = true;
  if (!file->Usable()) {
    LOG(WARNING) << "Random file not usable.";
    ok = false;
  } else {
    size_t count = s < 16 ? m : s;
    if (count > m) count = m;
    size_t total = 0;
    while (count > 0) {
      const ssize_t n = file->Read(seed_material + total, count);
      if (n <= 0) break;
      const size_t got = static_cast<size_t>(n);
      CHECK(got <= count);
      total += got;
      count -= got;
    }
    if (total < 8) {
      LOG(WARNING) << "Seeding with only " << total * 8 << " bits of entropy.";
      ok = false;
    }
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  uint8 tv_bytes[16] = {};
  memcpy(tv_bytes, &tv, sizeof(tv) < 16 ? sizeof(tv) : 16);
  for (uint32 i = 0; i < m; ++i) seed_material[i] ^= tv_bytes[i % 16];
  uint8* hostname = static_cast<uint8*>(calloc(m == 0 ? 1 : m, 1));
  CHECK(hostname != NULL);
  if (m > 0 && gethostname(reinterpret_cast<char*>(hostname), m) != 0) {
    memset(hostname, 0, m);
  }
  for (uint32 i = 0; i < m; ++i) seed_material[i] ^= hostname[i];
  const uint32 pid = static_cast<uint32>(getpid());
  uint8 pid_bytes[4];
  memcpy(pid_bytes, &pid, 4);
  for (uint32 i = 0; i < m; ++i) seed_material[i] ^= pid_bytes[i % 4];
  SeedGenerator(seed_material, static_cast<int>(m));
  random_internal::memory_wipe(seed_material, m);
  random_internal::memory_wipe(hostname, m);
  random_internal::memory_wipe(&tv, sizeof(tv));
  free(seed_material);
  free(hostname);
  return ok;
}

void SecureRandom::SeedWithWeakRandomSources() {
  LOG(WARNING) << "Seeding generator with weak random sources.  This should "
               << "only be used in cases where stronger seeds (ex. urandom) "
               << "are unavailable.";
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const uint64 seconds = static_cast<uint64>(time(nullptr));
  const uint64 seed = (seconds << 32) +
                      (static_cast<uint64>(tv.tv_usec) << 16) +
                      static_cast<uint64>(getpid());
  const size_t seed_size = SeedSize();
  CHECK(seed_size >= sizeof(seed));
  uint8* buffer = static_cast<uint8*>(calloc(seed_size, 1));
  CHECK(buffer != NULL);
  for (size_t p = 0; p < seed_size; p += sizeof(seed)) {
    const size_t n = seed_size - p < sizeof(seed) ? seed_size - p : sizeof(seed);
    memcpy(buffer + p, &seed, n);
  }
  SeedGenerator(buffer, static_cast<int>(seed_size));
  random_internal::memory_wipe(buffer, seed_size);
  free(buffer);
  random_internal::WipeStack();
}
