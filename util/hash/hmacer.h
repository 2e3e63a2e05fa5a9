// HMACer: HMAC-SHA1 (RFC 2104) over data fed in chunks, with a key fixed
// at construction, on the crypto library's HMAC.
//
//   HMACer hmacer(key, key_length);
//   hmacer.AddAllData(part1, n1);
//   hmacer.AddAllData(part2, n2);
//   unsigned int length;
//   const unsigned char* mac = hmacer.GetSig(&length);   // 20 bytes
//   hmacer.Init();                                         // the next MAC
//
// One object serves one thread at a time; distinct objects are
// independent. The key copy is wiped when the object goes.
#ifndef UTIL_HASH_HMACER_H_
#define UTIL_HASH_HMACER_H_

#include "crypto/hmac/hmac.h"

class HMACer {
 public:
  HMACer(const void* key, unsigned int key_length);
  ~HMACer();

  HMACer(const HMACer&) = delete;
  HMACer& operator=(const HMACer&) = delete;

  // Starts a new MAC under the key.
  void Init();
  void AddAllData(const void* data, unsigned int length);
  // Finishes the MAC; the result stays valid and unchanged until the next
  // GetSig or the object's end.
  const unsigned char* GetSig(unsigned int* length);

 private:
  unsigned char signature_[EVP_MAX_MD_SIZE];
  unsigned int signature_length_ = 0;
  unsigned char* key_;
  unsigned int key_length_;
  HMAC_CTX ctx_;
};

#endif  // UTIL_HASH_HMACER_H_
