#include <string.h>

#include "crypto/modes/block_xor.h"
#include "crypto/modes/modes.h"

using crypto_internal::Xor16;

extern "C" {

void CRYPTO_cbc128_encrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], block128_f block) {
  const uint8_t* iv = ivec;
  while (len >= 16) {
    Xor16(out, in, iv);
    block(out, out, key);
    iv = out;
    len -= 16;
    in += 16;
    out += 16;
  }
  // A partial block: its bytes XOR the IV, then the IV's own bytes.
  if (len > 0) {
    size_t n;
    for (n = 0; n < len; ++n) out[n] = in[n] ^ iv[n];
    for (; n < 16; ++n) out[n] = iv[n];
    block(out, out, key);
    iv = out;
  }
  memmove(ivec, iv, 16);
}

void CRYPTO_cbc128_decrypt(const uint8_t* in, uint8_t* out, size_t len, const void* key,
                           uint8_t ivec[16], block128_f block) {
  // out may equal in, or start before it; the straight path needs out at
  // least two blocks before in, or after it.
  const uintptr_t inp = reinterpret_cast<uintptr_t>(in);
  const uintptr_t outp = reinterpret_cast<uintptr_t>(out);
  if (outp + 32 <= inp || inp < outp) {
    const uint8_t* iv = ivec;
    while (len >= 16) {
      block(in, out, key);
      Xor16(out, out, iv);
      iv = in;
      len -= 16;
      in += 16;
      out += 16;
    }
    memcpy(ivec, iv, 16);
    if (len == 0) return;
  } else {
    uint8_t tmp[16];
    while (len >= 16) {
      block(in, tmp, key);
      uint8_t c[16];
      memcpy(c, in, 16);  // in may be out
      Xor16(out, tmp, ivec);
      memcpy(ivec, c, 16);
      len -= 16;
      in += 16;
      out += 16;
    }
    if (len == 0) return;
  }
  // A final partial block: the input holds the whole block; only len bytes
  // of output are written.
  uint8_t tmp[16];
  block(in, tmp, key);
  uint8_t c[16];
  memcpy(c, in, 16);
  for (size_t n = 0; n < len; ++n) out[n] = tmp[n] ^ ivec[n];
  memcpy(ivec, c, 16);
}

}  // extern "C"
