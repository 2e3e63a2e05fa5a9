// SecureRandomThreadsafeWrapper: shares one SecureRandom between threads.
// Every forwarded operation holds the wrapper's mutex for its whole run, so
// each raw draw and each RandString is atomic; values that RandomBase
// composes of several draws are not (another thread's draw may fall
// between them) but stay correctly distributed.
#ifndef UTIL_RANDOM_SECURE_RANDOM_THREADSAFE_WRAPPER_H_
#define UTIL_RANDOM_SECURE_RANDOM_THREADSAFE_WRAPPER_H_

#include <string>

#include "base/mutex.h"
#include "util/random/secure_random.h"

class SecureRandomThreadsafeWrapper : public SecureRandom {
 public:
  // Takes rng; deletes it on destruction when owned is true.
  SecureRandomThreadsafeWrapper(SecureRandom* rng, bool owned)
      : rng_(rng), owned_(owned) {}
  ~SecureRandomThreadsafeWrapper() override;

  // A wrapper owning a clone of the generator, or null.
  SecureRandomThreadsafeWrapper* Clone() const override;
  uint8 Rand8() override;
  uint16 Rand16() override;
  uint32 Rand32() override;
  uint64 Rand64() override;
  std::string RandString(int desired_len) override;
  const Traits* GetTraits() const override;
  void SeedGenerator(const uint8* seed, int len) override;
  void GetState(uint8* out) const override;
  void SetState(const uint8* in) override;

 private:
  mutable Mutex mu_;
  SecureRandom* rng_;  // guarded by mu_
  bool owned_;         // guarded by mu_
};

#endif  // UTIL_RANDOM_SECURE_RANDOM_THREADSAFE_WRAPPER_H_
