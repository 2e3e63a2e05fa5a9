// Generic scalar multiplication g_scalar*G + p_scalar*P over the modified
// width-w non-adjacent forms of both scalars, sharing one doubling chain.
// Variable-time; the tables are made affine first so additions take the
// mixed case.
#include "crypto/ec/internal.h"

#include <stdlib.h>

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"

namespace {

int WindowBits(int bits) {
  if (bits >= 2000) return 6;
  if (bits >= 800) return 5;
  if (bits >= 300) return 4;
  if (bits >= 70) return 3;
  if (bits >= 20) return 2;
  return 1;
}

}  // namespace

extern "C" {

int8_t* compute_wNAF(const BIGNUM* scalar, int w, size_t* out_len) {
  if (BN_is_zero(scalar)) {
    int8_t* r = static_cast<int8_t*>(malloc(1));
    if (r == nullptr) {
      TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
    r[0] = 0;
    *out_len = 1;
    return r;
  }
  if (w <= 0 || w > 7 || scalar->used == 0) {
    TESSEL_PUT_ERROR(EC, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  const int bit = 1 << w;
  const int next_bit = bit << 1;
  const int mask = next_bit - 1;
  const int sign = BN_is_negative(scalar) ? -1 : 1;
  const size_t len = BN_num_bits(scalar);
  int8_t* r = static_cast<int8_t*>(malloc(len + 1));
  if (r == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  int window_val = static_cast<int>(scalar->words[0] & mask);
  size_t j = 0;
  while (window_val != 0 || j + w + 1 < len) {
    int digit = 0;
    if (window_val & 1) {
      if (window_val & bit) {
        digit = window_val - next_bit;
        // No further bits enter the window: keep the form from growing a
        // digit.
        if (j + w + 1 >= len) digit = window_val & (mask >> 1);
      } else {
        digit = window_val;
      }
      if (digit <= -bit || digit >= bit || !(digit & 1)) goto internal_error;
      window_val -= digit;
      if (window_val != 0 && window_val != next_bit && window_val != bit) goto internal_error;
    }
    r[j++] = static_cast<int8_t>(sign * digit);
    window_val >>= 1;
    window_val += bit * BN_is_bit_set(scalar, static_cast<int>(j + w));
    if (window_val > next_bit) goto internal_error;
  }
  if (j > len + 1) goto internal_error;
  *out_len = j;
  return r;
internal_error:
  TESSEL_PUT_ERROR(EC, ERR_R_INTERNAL_ERROR);
  free(r);
  return nullptr;
}

int ec_wNAF_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* g_scalar, const EC_POINT* p,
                const BIGNUM* p_scalar, BN_CTX* ctx) {
  BN_CTX* new_ctx = nullptr;
  if (ctx == nullptr) {
    ctx = new_ctx = BN_CTX_new();
    if (ctx == nullptr) return 0;
  }
  const EC_POINT* bases[2];
  const BIGNUM* scalars[2];
  size_t num = 0;
  if (p_scalar != nullptr) {
    bases[num] = p;
    scalars[num++] = p_scalar;
  }
  if (g_scalar != nullptr) {
    if (group->generator == nullptr) {
      TESSEL_PUT_ERROR(EC, EC_R_UNDEFINED_GENERATOR);
      BN_CTX_free(new_ctx);
      return 0;
    }
    bases[num] = group->generator;
    scalars[num++] = g_scalar;
  }
  int ok = 0;
  int wsize[2] = {0, 0};
  int8_t* wNAF[2] = {nullptr, nullptr};
  size_t wNAF_len[2] = {0, 0};
  size_t table_start[2] = {0, 0};
  size_t max_len = 0;
  size_t total = 0;
  EC_POINT** table = nullptr;
  EC_POINT* tmp = nullptr;
  bool r_is_at_infinity = true;
  bool r_is_inverted = false;
  for (size_t i = 0; i < num; i++) {
    wsize[i] = WindowBits(BN_num_bits(scalars[i]));
    wNAF[i] = compute_wNAF(scalars[i], wsize[i], &wNAF_len[i]);
    if (wNAF[i] == nullptr) goto err;
    if (wNAF_len[i] > max_len) max_len = wNAF_len[i];
    table_start[i] = total;
    total += size_t{1} << (wsize[i] - 1);
  }
  table = static_cast<EC_POINT**>(calloc(total, sizeof(EC_POINT*)));
  if (table == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  for (size_t i = 0; i < total; i++) {
    table[i] = EC_POINT_new(group);
    if (table[i] == nullptr) goto err;
  }
  tmp = EC_POINT_new(group);
  if (tmp == nullptr) goto err;
  // Each term's table: B, 3B, 5B, ..., (2^w - 1)B.
  for (size_t i = 0; i < num; i++) {
    EC_POINT** entries = table + table_start[i];
    if (!EC_POINT_copy(entries[0], bases[i])) goto err;
    if (wsize[i] > 1) {
      if (!EC_POINT_dbl(group, tmp, bases[i], ctx)) goto err;
      for (size_t j = 1; j < (size_t{1} << (wsize[i] - 1)); j++) {
        if (!EC_POINT_add(group, entries[j], entries[j - 1], tmp, ctx)) goto err;
      }
    }
  }
  if (!EC_POINTs_make_affine(group, total, table, ctx)) goto err;
  for (size_t k = max_len; k-- > 0;) {
    if (!r_is_at_infinity && !EC_POINT_dbl(group, r, r, ctx)) goto err;
    for (size_t i = 0; i < num; i++) {
      if (wNAF_len[i] <= k) continue;
      int digit = wNAF[i][k];
      if (digit == 0) continue;
      bool is_neg = digit < 0;
      if (is_neg) digit = -digit;
      if (is_neg != r_is_inverted) {
        if (!r_is_at_infinity && !EC_POINT_invert(group, r, ctx)) goto err;
        r_is_inverted = !r_is_inverted;
      }
      const EC_POINT* entry = table[table_start[i] + (digit >> 1)];
      if (r_is_at_infinity) {
        if (!EC_POINT_copy(r, entry)) goto err;
        r_is_at_infinity = false;
      } else if (!EC_POINT_add(group, r, r, entry, ctx)) {
        goto err;
      }
    }
  }
  if (r_is_at_infinity) {
    if (!EC_POINT_set_to_infinity(group, r)) goto err;
  } else if (r_is_inverted && !EC_POINT_invert(group, r, ctx)) {
    goto err;
  }
  ok = 1;
err:
  BN_CTX_free(new_ctx);
  EC_POINT_free(tmp);
  for (size_t i = 0; i < 2; i++) free(wNAF[i]);
  if (table != nullptr) {
    for (size_t i = 0; i < total; i++) EC_POINT_clear_free(table[i]);
    free(table);
  }
  return ok;
}

}  // extern "C"
