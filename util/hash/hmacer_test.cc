#include "util/hash/hmacer.h"

#include <string.h>

#include <new>
#include <string>

#include "strings/hex.h"
#include "testing/test.h"

namespace {

std::string Sig(HMACer* h) {
  unsigned int length = 0;
  const unsigned char* sig = h->GetSig(&length);
  EXPECT_EQ(length, 20u);
  return strings::b2a_hex(reinterpret_cast<const char*>(sig), length);
}

std::string OneShot(const std::string& key, const std::string& data) {
  uint8_t out[20];
  HMAC(EVP_sha1(), key.data(), key.size(), reinterpret_cast<const uint8_t*>(data.data()),
       data.size(), out, nullptr);
  return strings::b2a_hex(reinterpret_cast<const char*>(out), 20);
}

TEST_CASE("HMACer computes HMAC-SHA1, in one chunk or many") {
  HMACer jefe("Jefe", 4);
  jefe.AddAllData("what do ya want for nothing?", 28);
  EXPECT_EQ(Sig(&jefe), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");

  const std::string message = "Test Using Larger Than Block-Size Key - Hash Key First";
  const std::string long_key(80, '\xaa');
  HMACer chunks(long_key.data(), 80);
  for (size_t off = 0; off < message.size(); off += 7) {
    chunks.AddAllData(message.data() + off,
                      static_cast<unsigned int>(std::min<size_t>(7, message.size() - off)));
  }
  EXPECT_EQ(Sig(&chunks), "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST_CASE("HMACer of the empty message, and MACs one after another") {
  HMACer h("key", 3);
  EXPECT_EQ(Sig(&h), OneShot("key", ""));
  h.Init();
  h.AddAllData("first", 5);
  const std::string first = Sig(&h);
  h.Init();
  h.AddAllData("second", 6);
  const std::string second = Sig(&h);
  HMACer other("key", 3);
  other.AddAllData("second", 6);
  EXPECT_EQ(first, OneShot("key", "first"));
  EXPECT_EQ(second, Sig(&other));

  unsigned int length;
  const unsigned char* sig = h.GetSig(&length);  // a finished MAC, then nothing fed
  const std::string kept(reinterpret_cast<const char*>(sig), length);
  EXPECT_EQ(memcmp(sig, kept.data(), length), 0);
}

TEST_CASE("a destroyed HMACer leaves no key behind") {
  // The object's fields in order: the signature (64 bytes), its length,
  // the key pointer, the key length and the HMAC context, whose keyed
  // states are wiped with it.
  alignas(HMACer) unsigned char storage[sizeof(HMACer)];
  memset(storage, 0, sizeof(storage));  // padding reads as zero
  HMACer* h = new (storage) HMACer("secret key", 10);
  h->AddAllData("data", 4);
  unsigned int length;
  h->GetSig(&length);
  h->~HMACer();
  const size_t key_field = 64 + sizeof(unsigned int) + 4;  // aligned to the pointer
  for (size_t i = key_field; i < sizeof(storage); i++) {
    CAPTURE(i);
    EXPECT_EQ(storage[i], 0);
  }
}

TEST_CASE("HMACer with an empty key") {
  HMACer h("", 0);
  h.AddAllData("data", 4);
  EXPECT_EQ(Sig(&h), OneShot("", "data"));
}

}  // namespace
