// The P-256 method on the 256-bit Montgomery kernels: group set-up and
// field arithmetic are the Montgomery method's (R = 2^256, so an EC_POINT's
// coordinates are already in the kernels' form), while scalar
// multiplication and the conversion to affine coordinates run on the
// kernels in constant time: fixed window positions, table reads that scan
// every entry, signs applied with masks.
#include <assert.h>
#include <string.h>

#include "crypto/bn/ctx.h"
#include "crypto/bn/internal.h"
#include "crypto/ec/internal.h"
#include "crypto/ec/p256_kernels.h"
#include "crypto/ec/p256_table.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// 2^256 mod p: the Montgomery form of 1.
constexpr BN_ULONG kOne[P256_LIMBS] = {0x0000000000000001, 0xffffffff00000000,
                                       0xffffffffffffffff, 0x00000000fffffffe};

// Scalar bits, least significant byte first, with a zero byte past the
// end so that a two-byte window read never runs over.
constexpr size_t kScalarBytes = 33;

}  // namespace

extern "C" {

unsigned booth_recode_w5(unsigned in) {
  unsigned s = ~((in >> 5) - 1);
  unsigned d = (1 << 6) - in - 1;
  d = (d & s) | (in & ~s);
  d = (d >> 1) + (d & 1);
  return (d << 1) + (s & 1);
}

unsigned booth_recode_w7(unsigned in) {
  unsigned s = ~((in >> 7) - 1);
  unsigned d = (1 << 8) - in - 1;
  d = (d & s) | (in & ~s);
  d = (d >> 1) + (d & 1);
  return (d << 1) + (s & 1);
}

void copy_conditional(BN_ULONG dst[P256_LIMBS], const BN_ULONG src[P256_LIMBS], BN_ULONG move) {
  BN_ULONG mask1 = 0 - move;
  BN_ULONG mask2 = ~mask1;
  for (int i = 0; i < P256_LIMBS; i++) dst[i] = (src[i] & mask1) ^ (dst[i] & mask2);
}

void ecp_nistz256_mod_inverse(BN_ULONG r[P256_LIMBS], const BN_ULONG in[P256_LIMBS]) {
  BN_ULONG p2[P256_LIMBS], p4[P256_LIMBS], p8[P256_LIMBS], p16[P256_LIMBS], p32[P256_LIMBS];
  BN_ULONG res[P256_LIMBS];
  auto sqr_n = [](BN_ULONG out[P256_LIMBS], const BN_ULONG a[P256_LIMBS], int n) {
    ecp_nistz256_sqr_mont(out, a);
    for (int i = 1; i < n; i++) ecp_nistz256_sqr_mont(out, out);
  };
  ecp_nistz256_sqr_mont(res, in);
  ecp_nistz256_mul_mont(p2, res, in);  // x^(2^2 - 1)
  sqr_n(res, p2, 2);
  ecp_nistz256_mul_mont(p4, res, p2);
  sqr_n(res, p4, 4);
  ecp_nistz256_mul_mont(p8, res, p4);
  sqr_n(res, p8, 8);
  ecp_nistz256_mul_mont(p16, res, p8);
  sqr_n(res, p16, 16);
  ecp_nistz256_mul_mont(p32, res, p16);
  sqr_n(res, p32, 32);
  ecp_nistz256_mul_mont(res, res, in);
  sqr_n(res, res, 128);
  ecp_nistz256_mul_mont(res, res, p32);
  sqr_n(res, res, 32);
  ecp_nistz256_mul_mont(res, res, p32);
  sqr_n(res, res, 16);
  ecp_nistz256_mul_mont(res, res, p16);
  sqr_n(res, res, 8);
  ecp_nistz256_mul_mont(res, res, p8);
  sqr_n(res, res, 4);
  ecp_nistz256_mul_mont(res, res, p4);
  sqr_n(res, res, 2);
  ecp_nistz256_mul_mont(res, res, p2);
  sqr_n(res, res, 2);
  ecp_nistz256_mul_mont(r, res, in);
}

int ecp_nistz256_bignum_to_field_elem(BN_ULONG out[P256_LIMBS], const BIGNUM* in) {
  if (in->used > P256_LIMBS) return 0;
  memset(out, 0, P256_LIMBS * sizeof(BN_ULONG));
  if (in->used > 0) memcpy(out, in->words, in->used * sizeof(BN_ULONG));
  return 1;
}

}  // extern "C"

namespace {

// The scalar reduced modulo the order when negative or longer than 256
// bits, as the 33-byte string.
bool ScalarBytes(const EC_GROUP* group, const BIGNUM* scalar, BN_CTX* ctx,
                 uint8_t out[kScalarBytes]) {
  BIGNUM* reduced = nullptr;
  if (BN_num_bits(scalar) > 256 || BN_is_negative(scalar)) {
    BN_CTX* own_ctx = ctx == nullptr ? BN_CTX_new() : nullptr;
    reduced = BN_new();
    if (reduced == nullptr || (ctx == nullptr && own_ctx == nullptr)) {
      TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
      BN_free(reduced);
      return false;
    }
    const int ok = BN_nnmod(reduced, scalar, &group->order, ctx != nullptr ? ctx : own_ctx);
    BN_CTX_free(own_ctx);
    if (!ok) {
      TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
      BN_free(reduced);
      return false;
    }
    scalar = reduced;
  }
  memset(out, 0, kScalarBytes);
  for (int i = 0; i < scalar->used; i++) {
    for (int j = 0; j < 8; j++) out[8 * i + j] = static_cast<uint8_t>(scalar->words[i] >> (8 * j));
  }
  BN_clear_free(reduced);
  return true;
}

// Four words of value into bn, its word count corrected.
bool StoreWords(BIGNUM* bn, const BN_ULONG value[P256_LIMBS]) {
  if (bn_wexpand(bn, P256_LIMBS) == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return false;
  }
  memcpy(bn->words, value, P256_LIMBS * sizeof(BN_ULONG));
  int used = P256_LIMBS;
  while (used > 0 && bn->words[used - 1] == 0) used--;
  bn->used = used;
  bn->negative = 0;
  return true;
}

bool LoadPoint(const EC_POINT* point, P256_POINT* out) {
  if (!ecp_nistz256_bignum_to_field_elem(out->X, &point->X) ||
      !ecp_nistz256_bignum_to_field_elem(out->Y, &point->Y) ||
      !ecp_nistz256_bignum_to_field_elem(out->Z, &point->Z)) {
    TESSEL_PUT_ERROR(EC, EC_R_COORDINATES_OUT_OF_RANGE);
    return false;
  }
  return true;
}

// Selects entry |digit| of the table with the sign of the recoded window
// applied to y, without branching on either.
void SelectSigned(P256_POINT* out, const P256_POINT table[16], unsigned window) {
  const unsigned code = booth_recode_w5(window);
  ecp_nistz256_select_w5(out, table, static_cast<int>(code >> 1));
  BN_ULONG neg_y[P256_LIMBS];
  ecp_nistz256_neg(neg_y, out->Y);
  copy_conditional(out->Y, neg_y, code & 1);
}

unsigned Window(const uint8_t p_str[kScalarBytes], unsigned index) {
  const unsigned off = (index - 1) / 8;
  unsigned wvalue = p_str[off] | static_cast<unsigned>(p_str[off + 1]) << 8;
  return (wvalue >> ((index - 1) % 8)) & 63;
}

}  // namespace

extern "C" {

int ecp_nistz256_windowed_mul(const EC_GROUP* group, P256_POINT* r, const EC_POINT* p,
                              const BIGNUM* p_scalar, BN_CTX* ctx) {
  assert(p != nullptr);
  assert(p_scalar != nullptr);
  uint8_t p_str[kScalarBytes];
  P256_POINT table[16];
  P256_POINT h;
  if (!ScalarBytes(group, p_scalar, ctx, p_str) || !LoadPoint(p, &table[0])) return 0;
  // The kernels read X = Y = 0 as infinity.
  if (ec_GFp_simple_is_at_infinity(group, p)) memset(&table[0], 0, sizeof(table[0]));
  // table[k] = (k + 1) P.
  ecp_nistz256_point_double(&table[1], &table[0]);
  ecp_nistz256_point_add(&table[2], &table[1], &table[0]);
  ecp_nistz256_point_double(&table[3], &table[1]);
  ecp_nistz256_point_double(&table[5], &table[2]);
  ecp_nistz256_point_double(&table[7], &table[3]);
  ecp_nistz256_point_double(&table[11], &table[5]);
  ecp_nistz256_point_add(&table[4], &table[3], &table[0]);
  ecp_nistz256_point_add(&table[6], &table[5], &table[0]);
  ecp_nistz256_point_add(&table[8], &table[7], &table[0]);
  ecp_nistz256_point_add(&table[12], &table[11], &table[0]);
  ecp_nistz256_point_double(&table[13], &table[6]);
  ecp_nistz256_point_double(&table[9], &table[4]);
  ecp_nistz256_point_add(&table[14], &table[13], &table[0]);
  ecp_nistz256_point_add(&table[10], &table[9], &table[0]);
  ecp_nistz256_point_add(&table[15], &table[14], &table[0]);

  // Top window: bits 254 and 255; its sign is always 0.
  ecp_nistz256_select_w5(r, table, static_cast<int>(booth_recode_w5(p_str[31] >> 6) >> 1));
  unsigned index = 255;
  while (index >= 5) {
    if (index != 255) {
      SelectSigned(&h, table, Window(p_str, index));
      ecp_nistz256_point_add(r, r, &h);
    }
    index -= 5;
    for (int i = 0; i < 5; i++) ecp_nistz256_point_double(r, r);
  }
  SelectSigned(&h, table, (p_str[0] << 1) & 63);
  ecp_nistz256_point_add(r, r, &h);
  TESSEL_cleanse(p_str, sizeof(p_str));
  return 1;
}

}  // extern "C"

namespace {

// acc = scalar G by the comb over the built-in table: window i holds scalar
// bits 7i - 1 .. 7i + 6 and picks a signed multiple of 2^(7i) G.
bool GeneratorMul(const EC_GROUP* group, P256_POINT* acc, const BIGNUM* scalar, BN_CTX* ctx) {
  uint8_t p_str[kScalarBytes];
  if (!ScalarBytes(group, scalar, ctx, p_str)) return false;
  P256_POINT_AFFINE t;
  BN_ULONG neg_y[P256_LIMBS];
  unsigned code = booth_recode_w7((p_str[0] << 1) & 0xff);
  ecp_nistz256_select_w7(&t, ecp_nistz256_precomputed[0], static_cast<int>(code >> 1));
  ecp_nistz256_neg(neg_y, t.Y);
  copy_conditional(t.Y, neg_y, code & 1);
  memcpy(acc->X, t.X, sizeof(t.X));
  memcpy(acc->Y, t.Y, sizeof(t.Y));
  memcpy(acc->Z, kOne, sizeof(kOne));
  // A zero digit selected (0, 0): the accumulator is infinity, which the
  // kernels read from X and Y alone.
  for (unsigned i = 1; i < 37; i++) {
    const unsigned b = 7 * i - 1;
    const unsigned wvalue = (p_str[b / 8] | static_cast<unsigned>(p_str[b / 8 + 1]) << 8) >> (b % 8);
    code = booth_recode_w7(wvalue & 0xff);
    ecp_nistz256_select_w7(&t, ecp_nistz256_precomputed[i], static_cast<int>(code >> 1));
    ecp_nistz256_neg(neg_y, t.Y);
    copy_conditional(t.Y, neg_y, code & 1);
    ecp_nistz256_point_add_affine(acc, acc, &t);
  }
  TESSEL_cleanse(p_str, sizeof(p_str));
  return true;
}

}  // namespace

extern "C" {

int ecp_nistz256_points_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* g_scalar,
                            const EC_POINT* p, const BIGNUM* p_scalar, BN_CTX* ctx) {
  assert((p != nullptr) == (p_scalar != nullptr));
  P256_POINT acc, other;
  bool have_acc = false;
  if (g_scalar != nullptr) {
    if (group->generator == nullptr) {
      TESSEL_PUT_ERROR(EC, EC_R_UNDEFINED_GENERATOR);
      return 0;
    }
    if (!GeneratorMul(group, &acc, g_scalar, ctx)) return 0;
    have_acc = true;
  }
  if (p_scalar != nullptr) {
    if (!ecp_nistz256_windowed_mul(group, have_acc ? &other : &acc, p, p_scalar, ctx)) return 0;
    if (have_acc) ecp_nistz256_point_add(&acc, &acc, &other);
  }
  // The kernels mark infinity by X = Y = 0, the generic layout by Z = 0.
  BN_ULONG xy = 0;
  for (int i = 0; i < P256_LIMBS; i++) xy |= acc.X[i] | acc.Y[i];
  if (xy == 0) return EC_POINT_set_to_infinity(group, r);
  if (!StoreWords(&r->X, acc.X) || !StoreWords(&r->Y, acc.Y) || !StoreWords(&r->Z, acc.Z)) {
    return 0;
  }
  r->Z_is_one = memcmp(acc.Z, kOne, sizeof(kOne)) == 0;
  return 1;
}

int ecp_nistz256_get_affine(const EC_GROUP* group, const EC_POINT* point, BIGNUM* x, BIGNUM* y,
                            BN_CTX*) {
  if (EC_POINT_is_at_infinity(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  P256_POINT in;
  if (!LoadPoint(point, &in)) return 0;
  BN_ULONG z_inv2[P256_LIMBS], z_inv3[P256_LIMBS], out[P256_LIMBS];
  ecp_nistz256_mod_inverse(z_inv3, in.Z);
  ecp_nistz256_sqr_mont(z_inv2, z_inv3);
  if (x != nullptr) {
    ecp_nistz256_mul_mont(out, in.X, z_inv2);
    ecp_nistz256_from_mont(out, out);
    if (!StoreWords(x, out)) return 0;
  }
  if (y != nullptr) {
    ecp_nistz256_mul_mont(z_inv3, z_inv3, z_inv2);
    ecp_nistz256_mul_mont(out, in.Y, z_inv3);
    ecp_nistz256_from_mont(out, out);
    if (!StoreWords(y, out)) return 0;
  }
  return 1;
}

const EC_METHOD* EC_GFp_nistz256_method(void) {
  static const EC_METHOD kMethod = {
      ec_GFp_mont_group_init,         ec_GFp_mont_group_finish,
      ec_GFp_mont_group_clear_finish, ec_GFp_mont_group_copy,
      ec_GFp_mont_group_set_curve,    ecp_nistz256_get_affine,
      ecp_nistz256_points_mul,        nullptr,
      ec_GFp_mont_field_mul,          ec_GFp_mont_field_sqr,
      ec_GFp_mont_field_encode,       ec_GFp_mont_field_decode,
      ec_GFp_mont_field_set_to_one,
  };
  return &kMethod;
}

}  // extern "C"
