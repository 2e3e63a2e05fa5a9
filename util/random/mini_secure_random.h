// MiniSecureRandom: a small owner of an ARC4Random seeded from a kernel
// random device, handing out random bytes. Seeding failure stops the
// process in the constructor. Not thread-safe.
#ifndef UTIL_RANDOM_MINI_SECURE_RANDOM_H_
#define UTIL_RANDOM_MINI_SECURE_RANDOM_H_

#include <string>

class ARC4Random;

class MiniSecureRandom {
 public:
  enum Source { kDevRandom = 0, kDevUrandom = 1 };

  // kDevUrandom seeds from /dev/urandom; any other value from /dev/random.
  explicit MiniSecureRandom(Source source);
  MiniSecureRandom(const MiniSecureRandom&) = delete;
  MiniSecureRandom& operator=(const MiniSecureRandom&) = delete;
  ~MiniSecureRandom();

  bool IsGood() const { return rng_ != nullptr; }
  // Writes n bytes; returns true.
  bool GetRandomBytes(char* buf, int n);
  std::string RandString(int n);

 private:
  ARC4Random* rng_;  // owned
};

#endif  // UTIL_RANDOM_MINI_SECURE_RANDOM_H_
