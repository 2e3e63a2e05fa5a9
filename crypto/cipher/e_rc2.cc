// RC2 (RFC 2268) in CBC mode: the key expansion with its effective key
// bits, the block functions and the cipher records.
#include <stdint.h>
#include <string.h>

#include "crypto/cipher/cipher.h"
#include "crypto/cipher/rc2.h"
#include "crypto/mem.h"

namespace {

// RFC 2268's PITABLE: a permutation of 0-255 from the digits of pi.
constexpr uint8_t key_table[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad,
};

constexpr int kRotations[4] = {1, 2, 3, 5};

inline uint16_t Rotl16(uint16_t x, int n) {
  return static_cast<uint16_t>((x << n) | (x >> (16 - n)));
}
inline uint16_t Rotr16(uint16_t x, int n) {
  return static_cast<uint16_t>((x >> n) | (x << (16 - n)));
}

void Split(const uint32_t block[2], uint16_t r[4]) {
  r[0] = static_cast<uint16_t>(block[0]);
  r[1] = static_cast<uint16_t>(block[0] >> 16);
  r[2] = static_cast<uint16_t>(block[1]);
  r[3] = static_cast<uint16_t>(block[1] >> 16);
}

void Join(const uint16_t r[4], uint32_t block[2]) {
  block[0] = r[0] | static_cast<uint32_t>(r[1]) << 16;
  block[1] = r[2] | static_cast<uint32_t>(r[3]) << 16;
}

struct Rc2State {
  int key_bits;  // effective key bits
  RC2_KEY key;
};

Rc2State* StateOf(EVP_CIPHER_CTX* ctx) { return static_cast<Rc2State*>(ctx->cipher_state); }

int rc2_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/, int /*enc*/) {
  Rc2State* st = StateOf(ctx);
  RC2_set_key(&st->key, static_cast<int>(ctx->key_length), key, st->key_bits);
  return 1;
}

int rc2_cbc_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  constexpr size_t kChunkSize = 0x10000;
  Rc2State* st = StateOf(ctx);
  while (len > 0) {
    const size_t n = len < kChunkSize ? len : kChunkSize;
    RC2_cbc_encrypt(in, out, n, &st->key, ctx->iv, ctx->encrypting);
    in += n;
    out += n;
    len -= n;
  }
  return 1;
}

int rc2_ctrl(EVP_CIPHER_CTX* ctx, int command, int arg, void* /*ptr*/) {
  switch (command) {
    case EVP_CTRL_INIT:
      StateOf(ctx)->key_bits = static_cast<int>(ctx->key_length * 8);
      return 1;
    case EVP_CTRL_SET_RC2_KEY_BITS:
      StateOf(ctx)->key_bits = arg;
      return 1;
    default:
      return -1;
  }
}

constexpr EVP_CIPHER Record(int nid, unsigned key_length) {
  EVP_CIPHER c{};
  c.nid = nid;
  c.block_size = 8;
  c.key_length = key_length;
  c.iv_length = 8;
  c.state_size = sizeof(Rc2State);
  c.flags = EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH | EVP_CIPH_CTRL_INIT;
  c.init = rc2_init_key;
  c.cipher = rc2_cbc_cipher;
  c.ctrl = rc2_ctrl;
  return c;
}

constexpr EVP_CIPHER kRc2Cbc = Record(NID_rc2_cbc, 16);
constexpr EVP_CIPHER kRc240Cbc = Record(NID_rc2_40_cbc, 5);

}  // namespace

extern "C" {

void RC2_set_key(RC2_KEY* key, int len, const uint8_t* data, int bits) {
  uint8_t l[128];
  if (len > 128) len = 128;
  if (bits <= 0 || bits > 1024) bits = 1024;
  memcpy(l, data, static_cast<size_t>(len));
  for (int i = len; i < 128; ++i) l[i] = key_table[(l[i - 1] + l[i - len]) & 0xff];
  const int t8 = (bits + 7) / 8;
  const unsigned tm = 0xffu >> ((8 - bits % 8) % 8);
  l[128 - t8] = key_table[l[128 - t8] & tm];
  for (int i = 127 - t8; i >= 0; --i) l[i] = key_table[l[i + 1] ^ l[i + t8]];
  for (int i = 0; i < 64; ++i) {
    key->data[i] = static_cast<uint16_t>(l[2 * i] | l[2 * i + 1] << 8);
  }
  TESSEL_cleanse(l, sizeof(l));
}

void RC2_encrypt(uint32_t block[2], const RC2_KEY* key) {
  const uint16_t* k = key->data;
  uint16_t r[4];
  Split(block, r);
  int j = 0;
  auto mix = [&] {
    for (int i = 0; i < 4; ++i) {
      r[i] = static_cast<uint16_t>(r[i] + k[j++] + (r[(i + 3) & 3] & r[(i + 2) & 3]) +
                                   (~r[(i + 3) & 3] & r[(i + 1) & 3]));
      r[i] = Rotl16(r[i], kRotations[i]);
    }
  };
  auto mash = [&] {
    for (int i = 0; i < 4; ++i) r[i] = static_cast<uint16_t>(r[i] + k[r[(i + 3) & 3] & 63]);
  };
  for (int n = 0; n < 5; ++n) mix();
  mash();
  for (int n = 0; n < 6; ++n) mix();
  mash();
  for (int n = 0; n < 5; ++n) mix();
  Join(r, block);
}

void RC2_decrypt(uint32_t block[2], const RC2_KEY* key) {
  const uint16_t* k = key->data;
  uint16_t r[4];
  Split(block, r);
  int j = 63;
  auto unmix = [&] {
    for (int i = 3; i >= 0; --i) {
      r[i] = Rotr16(r[i], kRotations[i]);
      r[i] = static_cast<uint16_t>(r[i] - k[j--] - (r[(i + 3) & 3] & r[(i + 2) & 3]) -
                                   (~r[(i + 3) & 3] & r[(i + 1) & 3]));
    }
  };
  auto unmash = [&] {
    for (int i = 3; i >= 0; --i) r[i] = static_cast<uint16_t>(r[i] - k[r[(i + 3) & 3] & 63]);
  };
  for (int n = 0; n < 5; ++n) unmix();
  unmash();
  for (int n = 0; n < 6; ++n) unmix();
  unmash();
  for (int n = 0; n < 5; ++n) unmix();
  Join(r, block);
}

void RC2_cbc_encrypt(const uint8_t* in, uint8_t* out, size_t length, const RC2_KEY* key,
                     uint8_t iv[8], int enc) {
  uint32_t chain[2], block[2];
  memcpy(chain, iv, 8);
  for (size_t at = 0; at + 8 <= length; at += 8) {
    memcpy(block, in + at, 8);
    if (enc) {
      block[0] ^= chain[0];
      block[1] ^= chain[1];
      RC2_encrypt(block, key);
      memcpy(chain, block, 8);
    } else {
      const uint32_t cipher[2] = {block[0], block[1]};
      RC2_decrypt(block, key);
      block[0] ^= chain[0];
      block[1] ^= chain[1];
      chain[0] = cipher[0];
      chain[1] = cipher[1];
    }
    memcpy(out + at, block, 8);
  }
  memcpy(iv, chain, 8);
  TESSEL_cleanse(block, sizeof(block));
}

const EVP_CIPHER* EVP_rc2_cbc(void) { return &kRc2Cbc; }
const EVP_CIPHER* EVP_rc2_40_cbc(void) { return &kRc240Cbc; }

}  // extern "C"
