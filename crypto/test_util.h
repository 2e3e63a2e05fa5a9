// Helpers of the crypto tests: hexadecimal fixtures, and forcing kernel
// variants by editing the capability vector for the length of a scope.
#ifndef CRYPTO_TEST_UTIL_H_
#define CRYPTO_TEST_UTIL_H_

#include <string.h>

#include <string>
#include <vector>

#include "crypto/bio/bio.h"
#include "crypto/cpu.h"
#include "crypto/err/err.h"
#include "crypto/rsa/rsa.h"
#include "strings/hex.h"

namespace crypto_test {

inline std::string Unhex(const std::string& hex) { return strings::a2b_hex(hex); }

inline std::string Hex(const void* data, size_t len) {
  return strings::b2a_hex(static_cast<const char*>(data), static_cast<ptrdiff_t>(len));
}

inline const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The unread bytes of a memory BIO as a string.
inline std::string MemText(const BIO* bio) {
  const uint8_t* data = nullptr;
  size_t len = 0;
  BIO_mem_contents(bio, &data, &len);
  return std::string(reinterpret_cast<const char*>(data), len);
}

// Drains the calling thread's error queue: "library:reason" per error,
// oldest first.
inline std::vector<std::string> ErrorCodes() {
  std::vector<std::string> out;
  for (uint32_t e; (e = ERR_get_error()) != 0;) {
    out.push_back(std::to_string(ERR_GET_LIB(e)) + ":" + std::to_string(ERR_GET_REASON(e)));
  }
  return out;
}

// The same joined by spaces: "12:121 12:103".
inline std::string JoinedErrorCodes() {
  std::string out;
  for (const std::string& e : ErrorCodes()) out += (out.empty() ? "" : " ") + e;
  return out;
}

// A fresh key of bits bits over primes primes with e = 65537; null when
// generation failed.
inline RSA* NewRsaKey(int bits, int primes = 2) {
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  const bool made = rsa != nullptr && e != nullptr && BN_set_word(e, 65537) &&
                    RSA_generate_multi_prime_key(rsa, bits, primes, e, nullptr) == 1;
  BN_free(e);
  if (!made) {
    RSA_free(rsa);
    return nullptr;
  }
  return rsa;
}

// Sets capability words for the life of the object and puts the detected
// ones back after. A variant needs hardware this machine may lack:
// HasCapabilities tells whether the bits it needs are really there.
class ScopedCapabilities {
 public:
  ScopedCapabilities(uint32_t word0, uint32_t word1, uint32_t word2 = TESSEL_ia32cap_P[2]) {
    memcpy(saved_, TESSEL_ia32cap_P, sizeof(saved_));
    TESSEL_ia32cap_P[0] = word0;
    TESSEL_ia32cap_P[1] = word1;
    TESSEL_ia32cap_P[2] = word2;
  }
  ~ScopedCapabilities() { memcpy(TESSEL_ia32cap_P, saved_, sizeof(saved_)); }
  ScopedCapabilities(const ScopedCapabilities&) = delete;
  ScopedCapabilities& operator=(const ScopedCapabilities&) = delete;

 private:
  uint32_t saved_[4];
};

// Whether the detected vector has every bit of word0, word1 and word2.
inline bool HasCapabilities(uint32_t word0, uint32_t word1, uint32_t word2 = 0) {
  return (TESSEL_ia32cap_P[0] & word0) == word0 && (TESSEL_ia32cap_P[1] & word1) == word1 &&
         (TESSEL_ia32cap_P[2] & word2) == word2;
}

}  // namespace crypto_test

#endif  // CRYPTO_TEST_UTIL_H_
