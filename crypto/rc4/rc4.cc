#include "crypto/rc4/rc4.h"

extern "C" {

void RC4_set_key(RC4_KEY* key, unsigned len, const uint8_t* key_bytes) {
  asm_RC4_set_key(key, len, key_bytes);
}

void RC4(RC4_KEY* key, size_t len, const uint8_t* in, uint8_t* out) {
  asm_RC4(key, len, in, out);
}

}  // extern "C"
