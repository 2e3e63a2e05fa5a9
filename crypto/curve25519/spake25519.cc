#include "crypto/curve25519/spake25519.h"

#include <stdlib.h>
#include <string.h>

#include "crypto/bytestring/bytestring.h"
#include "crypto/curve25519/internal.h"
#include "crypto/mem.h"
#include "crypto/rand/rand.h"
#include "crypto/sha/sha.h"

namespace {

#include "crypto/curve25519/spake25519_tables.inc"

enum State {
  kFresh = 0,
  kMessageGenerated = 1,
  kKeyDerived = 2,
};

}  // namespace

struct spake2_ctx_st {
  uint8_t private_key[32];
  uint8_t my_msg[32];
  uint8_t password_scalar[32];
  uint8_t password_hash[64];
  uint8_t* my_name;
  size_t my_name_len;
  uint8_t* their_name;
  size_t their_name_len;
  int my_role;
  int state;
};

namespace {

// n = 8 n for a 32-byte little-endian n; the carry out of the top is
// dropped.
void left_shift_3(uint8_t n[32]) {
  uint8_t carry = 0;
  for (int i = 0; i < 32; i++) {
    const uint8_t next = static_cast<uint8_t>(n[i] >> 5);
    n[i] = static_cast<uint8_t>((n[i] << 3) | carry);
    carry = next;
  }
}

// One transcript item: its length as 8 bytes little-endian, then it.
void update_with_length_prefix(SHA512_CTX* sha, const uint8_t* data, size_t len) {
  uint8_t len_le[8];
  uint64_t l = len;
  for (int i = 0; i < 8; i++) {
    len_le[i] = static_cast<uint8_t>(l & 0xff);
    l >>= 8;
  }
  SHA512_Update(sha, len_le, sizeof(len_le));
  SHA512_Update(sha, data, len);
}

}  // namespace

extern "C" {

SPAKE2_CTX* SPAKE2_CTX_new(enum spake2_role_t my_role, const uint8_t* my_name,
                           size_t my_name_len, const uint8_t* their_name,
                           size_t their_name_len) {
  SPAKE2_CTX* ctx = static_cast<SPAKE2_CTX*>(malloc(sizeof(SPAKE2_CTX)));
  if (ctx == nullptr) return nullptr;
  memset(ctx, 0, sizeof(*ctx));
  ctx->my_role = my_role;
  CBS my_name_cbs, their_name_cbs;
  CBS_init(&my_name_cbs, my_name, my_name_len);
  CBS_init(&their_name_cbs, their_name, their_name_len);
  if (!CBS_stow(&my_name_cbs, &ctx->my_name, &ctx->my_name_len) ||
      !CBS_stow(&their_name_cbs, &ctx->their_name, &ctx->their_name_len)) {
    SPAKE2_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

void SPAKE2_CTX_free(SPAKE2_CTX* ctx) {
  if (ctx == nullptr) return;
  free(ctx->my_name);
  free(ctx->their_name);
  TESSEL_cleanse(ctx, sizeof(*ctx));
  free(ctx);
}

int SPAKE2_generate_msg(SPAKE2_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                        const uint8_t* password, size_t password_len) {
  if (ctx->state != kFresh || max_out_len < sizeof(ctx->my_msg)) return 0;

  uint8_t private_tmp[64];
  RAND_bytes(private_tmp, sizeof(private_tmp));
  x25519_sc_reduce(private_tmp);
  // Multiplying by the cofactor keeps the peer's small-order components
  // out of the shared point.
  left_shift_3(private_tmp);
  memcpy(ctx->private_key, private_tmp, sizeof(ctx->private_key));
  TESSEL_cleanse(private_tmp, sizeof(private_tmp));

  ge_p3 P;
  x25519_ge_scalarmult_base(&P, ctx->private_key);

  uint8_t password_tmp[SHA512_DIGEST_LENGTH];
  SHA512(password, password_len, password_tmp);
  memcpy(ctx->password_hash, password_tmp, sizeof(ctx->password_hash));
  x25519_sc_reduce(password_tmp);
  memcpy(ctx->password_scalar, password_tmp, sizeof(ctx->password_scalar));
  TESSEL_cleanse(password_tmp, sizeof(password_tmp));

  ge_p3 mask;
  x25519_ge_scalarmult_small_precomp(&mask, ctx->password_scalar,
                                     ctx->my_role == spake2_role_first ? kSpakeMSmallPrecomp : kSpakeNSmallPrecomp);

  ge_cached mask_cached;
  ge_p1p1 Pstar;
  ge_p2 Pstar_proj;
  x25519_ge_p3_to_cached(&mask_cached, &mask);
  x25519_ge_add(&Pstar, &P, &mask_cached);
  x25519_ge_p1p1_to_p2(&Pstar_proj, &Pstar);
  x25519_ge_tobytes(ctx->my_msg, &Pstar_proj);

  memcpy(out, ctx->my_msg, sizeof(ctx->my_msg));
  *out_len = sizeof(ctx->my_msg);
  ctx->state = kMessageGenerated;
  return 1;
}

int SPAKE2_process_msg(SPAKE2_CTX* ctx, uint8_t* out_key, size_t* out_key_len,
                       size_t max_out_key_len, const uint8_t* their_msg, size_t their_msg_len) {
  if (ctx->state != kMessageGenerated || their_msg_len != 32) return 0;

  ge_p3 Qstar;
  if (x25519_ge_frombytes_vartime(&Qstar, their_msg) != 0) return 0;

  ge_p3 peers_mask;
  x25519_ge_scalarmult_small_precomp(&peers_mask, ctx->password_scalar,
                                     ctx->my_role == spake2_role_first ? kSpakeNSmallPrecomp : kSpakeMSmallPrecomp);

  ge_cached peers_mask_cached;
  ge_p1p1 Q_compl;
  ge_p3 Q_ext;
  x25519_ge_p3_to_cached(&peers_mask_cached, &peers_mask);
  x25519_ge_sub(&Q_compl, &Qstar, &peers_mask_cached);
  x25519_ge_p1p1_to_p3(&Q_ext, &Q_compl);

  ge_p2 dh_shared;
  x25519_ge_scalarmult(&dh_shared, ctx->private_key, &Q_ext);
  uint8_t dh_shared_encoded[32];
  x25519_ge_tobytes(dh_shared_encoded, &dh_shared);

  SHA512_CTX sha;
  SHA512_Init(&sha);
  if (ctx->my_role == spake2_role_first) {
    update_with_length_prefix(&sha, ctx->my_name, ctx->my_name_len);
    update_with_length_prefix(&sha, ctx->their_name, ctx->their_name_len);
    update_with_length_prefix(&sha, ctx->my_msg, sizeof(ctx->my_msg));
    update_with_length_prefix(&sha, their_msg, 32);
  } else {
    update_with_length_prefix(&sha, ctx->their_name, ctx->their_name_len);
    update_with_length_prefix(&sha, ctx->my_name, ctx->my_name_len);
    update_with_length_prefix(&sha, their_msg, 32);
    update_with_length_prefix(&sha, ctx->my_msg, sizeof(ctx->my_msg));
  }
  update_with_length_prefix(&sha, dh_shared_encoded, sizeof(dh_shared_encoded));
  update_with_length_prefix(&sha, ctx->password_hash, sizeof(ctx->password_hash));

  uint8_t key[SHA512_DIGEST_LENGTH];
  SHA512_Final(key, &sha);
  const size_t to_copy = max_out_key_len < sizeof(key) ? max_out_key_len : sizeof(key);
  memcpy(out_key, key, to_copy);
  *out_key_len = to_copy;
  ctx->state = kKeyDerived;
  TESSEL_cleanse(key, sizeof(key));
  TESSEL_cleanse(dh_shared_encoded, sizeof(dh_shared_encoded));
  return 1;
}

}  // extern "C"
