// The RC4 cipher record: the key stream continues from call to call.
#include "crypto/cipher/cipher.h"
#include "crypto/rc4/rc4.h"

namespace {

RC4_KEY* StateOf(EVP_CIPHER_CTX* ctx) { return static_cast<RC4_KEY*>(ctx->cipher_state); }

// The context's key length, which set_key_length may have changed.
int rc4_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/, int /*enc*/) {
  RC4_set_key(StateOf(ctx), ctx->key_length, key);
  return 1;
}

int rc4_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  RC4(StateOf(ctx), len, in, out);
  return 1;
}

constexpr EVP_CIPHER MakeRc4() {
  EVP_CIPHER c{};
  c.nid = NID_rc4;
  c.block_size = 1;
  c.key_length = 16;
  c.iv_length = 0;
  c.state_size = sizeof(RC4_KEY);
  c.flags = EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH;
  c.init = rc4_init_key;
  c.cipher = rc4_cipher;
  return c;
}

constexpr EVP_CIPHER kRc4 = MakeRc4();

}  // namespace

extern "C" const EVP_CIPHER* EVP_rc4(void) { return &kRc4; }
