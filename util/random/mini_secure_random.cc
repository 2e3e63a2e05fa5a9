#include "util/random/mini_secure_random.h"

#include "util/random/arc4_random.h"

MiniSecureRandom::MiniSecureRandom(Source source)
    : rng_(source == kDevUrandom ? new ARC4Random(SecureRandom::SeedURandom())
                                 : new ARC4Random(SecureRandom::SeedRandom())) {}

MiniSecureRandom::~MiniSecureRandom() { delete rng_; }

bool MiniSecureRandom::GetRandomBytes(char* buf, int n) {
  for (int i = 0; i < n; ++i) buf[i] = static_cast<char>(rng_->Rand8());
  return true;
}

std::string MiniSecureRandom::RandString(int n) {
  if (n <= 0) return std::string();
  std::string result(n, '\0');
  if (!GetRandomBytes(result.data(), n)) return std::string();
  return result;
}
