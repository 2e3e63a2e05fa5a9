// The digest list of older callers, fixed at build time.
#include "crypto/digest/digest.h"

extern "C" {

void EVP_MD_do_all_sorted(void (*callback)(const EVP_MD* md, const char* name,
                                           const char* alias, void* arg),
                          void* arg) {
  struct Row {
    const EVP_MD* (*md)(void);
    const char* upper;
    const char* lower;
  };
  static const Row kRows[] = {
      {EVP_md4, "MD4", "md4"},          {EVP_md5, "MD5", "md5"},
      {EVP_sha1, "SHA1", "sha1"},       {EVP_sha224, "SHA224", "sha224"},
      {EVP_sha256, "SHA256", "sha256"}, {EVP_sha384, "SHA384", "sha384"},
      {EVP_sha512, "SHA512", "sha512"},
  };
  for (const Row& row : kRows) callback(row.md(), row.upper, nullptr, arg);
  for (const Row& row : kRows) callback(row.md(), row.lower, nullptr, arg);
}

}  // extern "C"
