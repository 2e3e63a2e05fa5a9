#include "util/hash/hmacer.h"

#include <string.h>

#include "crypto/mem.h"

HMACer::HMACer(const void* key, unsigned int key_length)
    : key_(new unsigned char[key_length]), key_length_(key_length) {
  if (key_length > 0) memcpy(key_, key, key_length);
  HMAC_CTX_init(&ctx_);
  Init();
}

HMACer::~HMACer() {
  HMAC_CTX_cleanup(&ctx_);
  TESSEL_cleanse(key_, key_length_);
  delete[] key_;
  key_ = nullptr;
  key_length_ = 0;
  // Stores into an ending object are otherwise dropped by the compiler; the
  // memory must not keep the key's address and length.
  __asm__ __volatile__("" : : "r"(this) : "memory");
}

void HMACer::Init() { HMAC_Init_ex(&ctx_, key_, key_length_, EVP_sha1(), nullptr); }

void HMACer::AddAllData(const void* data, unsigned int length) {
  HMAC_Update(&ctx_, static_cast<const uint8_t*>(data), length);
}

const unsigned char* HMACer::GetSig(unsigned int* length) {
  HMAC_Final(&ctx_, signature_, &signature_length_);
  *length = signature_length_;
  return signature_;
}
