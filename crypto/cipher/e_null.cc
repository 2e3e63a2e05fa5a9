// The null cipher: the output is the input.
#include <string.h>

#include "crypto/cipher/cipher.h"

namespace {

int null_init_key(EVP_CIPHER_CTX* /*ctx*/, const uint8_t* /*key*/, const uint8_t* /*iv*/,
                  int /*enc*/) {
  return 1;
}

int null_cipher(EVP_CIPHER_CTX* /*ctx*/, uint8_t* out, const uint8_t* in, size_t len) {
  if (in != out && len != 0) memmove(out, in, len);
  return 1;
}

constexpr EVP_CIPHER MakeNull() {
  EVP_CIPHER c{};
  c.nid = 0;
  c.block_size = 1;
  c.flags = EVP_CIPH_STREAM_CIPHER;
  c.init = null_init_key;
  c.cipher = null_cipher;
  return c;
}

constexpr EVP_CIPHER kNull = MakeNull();

}  // namespace

extern "C" const EVP_CIPHER* EVP_enc_null(void) { return &kNull; }
