// Single and triple DES cipher records over the DES core.
#include <string.h>

#include "crypto/cipher/cipher.h"
#include "crypto/des/des.h"

namespace {

struct DesEde3State {
  DES_key_schedule ks[3];
};

DES_key_schedule* Schedule(EVP_CIPHER_CTX* ctx) {
  return static_cast<DES_key_schedule*>(ctx->cipher_state);
}

int des_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/, int /*enc*/) {
  DES_set_key(reinterpret_cast<const DES_cblock*>(key), Schedule(ctx));
  return 1;
}

int des_ecb_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  for (size_t i = 0; i + 8 <= len; i += 8) {
    DES_ecb_encrypt(reinterpret_cast<const DES_cblock*>(in + i),
                    reinterpret_cast<DES_cblock*>(out + i), Schedule(ctx), ctx->encrypting);
  }
  return 1;
}

int des_cbc_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  DES_ncbc_encrypt(in, out, len, Schedule(ctx), reinterpret_cast<DES_cblock*>(ctx->iv),
                   ctx->encrypting);
  return 1;
}

DesEde3State* Ede3(EVP_CIPHER_CTX* ctx) { return static_cast<DesEde3State*>(ctx->cipher_state); }

int des_ede3_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/,
                      int /*enc*/) {
  for (int i = 0; i < 3; ++i) {
    DES_set_key(reinterpret_cast<const DES_cblock*>(key + 8 * i), &Ede3(ctx)->ks[i]);
  }
  return 1;
}

// Two-key triple DES: the third key is the first.
int des_ede_init_key(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t* /*iv*/,
                     int /*enc*/) {
  DES_set_key(reinterpret_cast<const DES_cblock*>(key), &Ede3(ctx)->ks[0]);
  DES_set_key(reinterpret_cast<const DES_cblock*>(key + 8), &Ede3(ctx)->ks[1]);
  DES_set_key(reinterpret_cast<const DES_cblock*>(key), &Ede3(ctx)->ks[2]);
  return 1;
}

int des_ede_ecb_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  const DesEde3State* st = Ede3(ctx);
  for (size_t i = 0; i + 8 <= len; i += 8) {
    DES_ecb3_encrypt(reinterpret_cast<const DES_cblock*>(in + i),
                     reinterpret_cast<DES_cblock*>(out + i), &st->ks[0], &st->ks[1], &st->ks[2],
                     ctx->encrypting);
  }
  return 1;
}

int des_ede3_cbc_cipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  const DesEde3State* st = Ede3(ctx);
  DES_ede3_cbc_encrypt(in, out, len, &st->ks[0], &st->ks[1], &st->ks[2],
                       reinterpret_cast<DES_cblock*>(ctx->iv), ctx->encrypting);
  return 1;
}

constexpr EVP_CIPHER Record(int nid, unsigned key, unsigned iv, unsigned state, uint32_t mode,
                            int (*init)(EVP_CIPHER_CTX*, const uint8_t*, const uint8_t*, int),
                            int (*cipher)(EVP_CIPHER_CTX*, uint8_t*, const uint8_t*, size_t)) {
  EVP_CIPHER c{};
  c.nid = nid;
  c.block_size = 8;
  c.key_length = key;
  c.iv_length = iv;
  c.state_size = state;
  c.flags = mode;
  c.init = init;
  c.cipher = cipher;
  return c;
}

constexpr EVP_CIPHER kDesEcb = Record(NID_des_ecb, 8, 0, sizeof(DES_key_schedule),
                                      EVP_CIPH_ECB_MODE, des_init_key, des_ecb_cipher);
constexpr EVP_CIPHER kDesCbc = Record(NID_des_cbc, 8, 8, sizeof(DES_key_schedule),
                                      EVP_CIPH_CBC_MODE, des_init_key, des_cbc_cipher);
constexpr EVP_CIPHER kDesEde = Record(NID_des_ede_ecb, 16, 0, sizeof(DesEde3State),
                                      EVP_CIPH_ECB_MODE, des_ede_init_key, des_ede_ecb_cipher);
constexpr EVP_CIPHER kDesEdeCbc = Record(NID_des_ede_cbc, 16, 8, sizeof(DesEde3State),
                                         EVP_CIPH_CBC_MODE, des_ede_init_key,
                                         des_ede3_cbc_cipher);
constexpr EVP_CIPHER kDesEde3Cbc = Record(NID_des_ede3_cbc, 24, 8, sizeof(DesEde3State),
                                          EVP_CIPH_CBC_MODE, des_ede3_init_key,
                                          des_ede3_cbc_cipher);

}  // namespace

extern "C" {

const EVP_CIPHER* EVP_des_ecb(void) { return &kDesEcb; }
const EVP_CIPHER* EVP_des_cbc(void) { return &kDesCbc; }
const EVP_CIPHER* EVP_des_ede(void) { return &kDesEde; }
const EVP_CIPHER* EVP_des_ede_cbc(void) { return &kDesEdeCbc; }
const EVP_CIPHER* EVP_des_ede3_cbc(void) { return &kDesEde3Cbc; }

}  // extern "C"
