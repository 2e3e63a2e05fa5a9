#include "util/random/global_id.h"

#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/cycleclock.h"
#include "base/mutex.h"
#include "base/per_thread.h"
#include "util/hash/hash64_num.h"
#include "util/hash/string_hash.h"

namespace util {
namespace random {
namespace {

Mutex g_mu(base::LINKER_INITIALIZED);
uint64 g_cur_random_seed = 0;      // guarded by g_mu
bool g_module_initialized = false;  // guarded by g_mu

void InitModule() {
  g_mu.AssertHeld();
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  g_cur_random_seed = Hash64StringWithSeed(
      host, strlen(host), static_cast<uint64>(time(nullptr)) + getpid());
  g_module_initialized = true;
}

uint64 NewRandom() {
  if (!g_module_initialized) InitModule();
  g_cur_random_seed =
      Hash64NumWithSeed(static_cast<uint64>(CycleClock::Now()), g_cur_random_seed);
  return g_cur_random_seed;
}

// One thread's batches of identifiers.
class PerThreadIDGenerator {
 public:
  PerThreadIDGenerator() { Reset(); }

  uint64 NewID() {
    if (remaining_ == 0) Reset();
    --remaining_;
    low_ = (low_ + step_) & 0xFFF;
    return prefix_ | static_cast<uint64>(low_);
  }

  void Reset() {
    MutexLock lock(&g_mu);
    const uint64 r = NewRandom();
    prefix_ = r & ~uint64{0xFFF};
    low_ = static_cast<int32>(r & 0xFFF);
    step_ = static_cast<int32>((NewRandom() & 0xFFF) | 1);
    remaining_ = 4096;
  }

 private:
  uint64 prefix_;   // the batch's high 52 bits
  int32 low_;       // the current low 12 bits
  int32 step_;      // odd, in [1, 4095]
  int32 remaining_; // identifiers left in the batch
};

void DeleteGenerator(void* p) { delete static_cast<PerThreadIDGenerator*>(p); }

PerThreadIDGenerator* ThisThreadGenerator() {
  static const int key = [] {
    int k = PerThread::kInvalid;
    PerThread::Allocate(&k, &DeleteGenerator);
    return k;
  }();
  void** slot = PerThread::Data(key);
  if (*slot == nullptr) *slot = new PerThreadIDGenerator;
  return static_cast<PerThreadIDGenerator*>(*slot);
}

}  // namespace

uint64 NewGlobalID() { return ThisThreadGenerator()->NewID(); }

void ResetPerThreadGlobalIDGenerator() { ThisThreadGenerator()->Reset(); }

}  // namespace random
}  // namespace util
