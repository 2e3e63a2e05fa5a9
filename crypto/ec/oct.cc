// Points to and from the octet strings of SEC 1: a form byte (2 or 3
// compressed with the parity of y, 4 uncompressed), then x and, when
// uncompressed, y, each padded to the byte length of p.
#include "crypto/ec/internal.h"

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"

namespace {

size_t FieldLength(const EC_GROUP* group) { return BN_num_bytes(&group->field); }

}  // namespace

extern "C" {

size_t ec_GFp_simple_point2oct(const EC_GROUP* group, const EC_POINT* point,
                               point_conversion_form_t form, uint8_t* buf, size_t len,
                               BN_CTX* ctx) {
  if (form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED) {
    TESSEL_PUT_ERROR(EC, EC_R_INVALID_FORM);
    return 0;
  }
  if (ec_GFp_simple_is_at_infinity(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  const size_t field_len = FieldLength(group);
  const size_t out_len =
      form == POINT_CONVERSION_COMPRESSED ? 1 + field_len : 1 + 2 * field_len;
  if (buf == nullptr) return out_len;
  if (len < out_len) {
    TESSEL_PUT_ERROR(EC, EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  BN_CTX* new_ctx = nullptr;
  if (ctx == nullptr) {
    ctx = new_ctx = BN_CTX_new();
    if (ctx == nullptr) return 0;
  }
  size_t ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  if (y != nullptr && EC_POINT_get_affine_coordinates_GFp(group, point, x, y, ctx)) {
    buf[0] = form == POINT_CONVERSION_COMPRESSED ? (BN_is_odd(y) ? 3 : 2) : 4;
    if (!BN_bn2bin_padded(buf + 1, field_len, x) ||
        (form == POINT_CONVERSION_UNCOMPRESSED &&
         !BN_bn2bin_padded(buf + 1 + field_len, field_len, y))) {
      TESSEL_PUT_ERROR(EC, ERR_R_INTERNAL_ERROR);
    } else {
      ret = out_len;
    }
  }
  BN_CTX_end(ctx);
  BN_CTX_free(new_ctx);
  return ret;
}

int ec_GFp_simple_oct2point(const EC_GROUP* group, EC_POINT* point, const uint8_t* buf,
                            size_t len, BN_CTX* ctx) {
  if (len == 0) {
    TESSEL_PUT_ERROR(EC, EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  const int form = buf[0] & ~1;
  const int y_bit = buf[0] & 1;
  const size_t field_len = FieldLength(group);
  if ((form != POINT_CONVERSION_COMPRESSED && form != POINT_CONVERSION_UNCOMPRESSED) ||
      (form == POINT_CONVERSION_UNCOMPRESSED && y_bit) ||
      len != (form == POINT_CONVERSION_COMPRESSED ? 1 + field_len : 1 + 2 * field_len)) {
    TESSEL_PUT_ERROR(EC, EC_R_INVALID_ENCODING);
    return 0;
  }
  BN_CTX* new_ctx = nullptr;
  if (ctx == nullptr) {
    ctx = new_ctx = BN_CTX_new();
    if (ctx == nullptr) return 0;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  if (y == nullptr || !BN_bin2bn(buf + 1, field_len, x)) goto done;
  if (BN_ucmp(x, &group->field) >= 0) {
    TESSEL_PUT_ERROR(EC, EC_R_INVALID_ENCODING);
    goto done;
  }
  if (form == POINT_CONVERSION_COMPRESSED) {
    ret = EC_POINT_set_compressed_coordinates_GFp(group, point, x, y_bit, ctx);
    goto done;
  }
  if (!BN_bin2bn(buf + 1 + field_len, field_len, y)) goto done;
  if (BN_ucmp(y, &group->field) >= 0) {
    TESSEL_PUT_ERROR(EC, EC_R_INVALID_ENCODING);
    goto done;
  }
  ret = EC_POINT_set_affine_coordinates_GFp(group, point, x, y, ctx);
done:
  BN_CTX_end(ctx);
  BN_CTX_free(new_ctx);
  return ret;
}

int ec_GFp_simple_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x_in, int y_bit, BN_CTX* ctx) {
  ERR_clear_error();
  BN_CTX* new_ctx = nullptr;
  if (ctx == nullptr) {
    ctx = new_ctx = BN_CTX_new();
    if (ctx == nullptr) return 0;
  }
  y_bit = y_bit != 0;
  int ret = 0;
  const BIGNUM* p = &group->field;
  const EC_METHOD* meth = group->method;
  BN_CTX_start(ctx);
  BIGNUM* tmp1 = BN_CTX_get(ctx);
  BIGNUM* tmp2 = BN_CTX_get(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  if (y == nullptr || !BN_nnmod(x, x_in, p, ctx)) goto err;
  // tmp1 = x^3 + a x + b, in standard form.
  if (meth->field_decode != nullptr) {
    if (!BN_mod_sqr(tmp2, x, p, ctx) || !BN_mod_mul(tmp1, tmp2, x, p, ctx)) goto err;
  } else if (!meth->field_sqr(group, tmp2, x, ctx) || !meth->field_mul(group, tmp1, tmp2, x, ctx)) {
    goto err;
  }
  if (group->a_is_minus3) {
    if (!BN_mod_lshift1_quick(tmp2, x, p) || !BN_mod_add_quick(tmp2, tmp2, x, p) ||
        !BN_mod_sub_quick(tmp1, tmp1, tmp2, p)) {
      goto err;
    }
  } else if (meth->field_decode != nullptr) {
    if (!meth->field_decode(group, tmp2, &group->a, ctx) || !BN_mod_mul(tmp2, tmp2, x, p, ctx) ||
        !BN_mod_add_quick(tmp1, tmp1, tmp2, p)) {
      goto err;
    }
  } else if (!meth->field_mul(group, tmp2, &group->a, x, ctx) ||
             !BN_mod_add_quick(tmp1, tmp1, tmp2, p)) {
    goto err;
  }
  if (meth->field_decode != nullptr) {
    if (!meth->field_decode(group, tmp2, &group->b, ctx) ||
        !BN_mod_add_quick(tmp1, tmp1, tmp2, p)) {
      goto err;
    }
  } else if (!BN_mod_add_quick(tmp1, tmp1, &group->b, p)) {
    goto err;
  }
  if (!BN_mod_sqrt(y, tmp1, p, ctx)) {
    uint32_t error = ERR_peek_last_error();
    if (ERR_GET_LIB(error) == ERR_LIB_BN && ERR_GET_REASON(error) == BN_R_NOT_A_SQUARE) {
      ERR_clear_error();
      TESSEL_PUT_ERROR(EC, EC_R_INVALID_COMPRESSED_POINT);
    } else {
      TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    }
    goto err;
  }
  if (y_bit != BN_is_odd(y)) {
    if (BN_is_zero(y)) {
      int kron = BN_kronecker(x, p, ctx);
      if (kron == -2) goto err;
      if (kron == 1) {
        TESSEL_PUT_ERROR(EC, EC_R_INVALID_COMPRESSION_BIT);
      } else {
        TESSEL_PUT_ERROR(EC, EC_R_INVALID_COMPRESSED_POINT);
      }
      goto err;
    }
    if (!BN_usub(y, p, y)) goto err;
  }
  if (y_bit != BN_is_odd(y)) {
    TESSEL_PUT_ERROR(EC, ERR_R_INTERNAL_ERROR);
    goto err;
  }
  ret = EC_POINT_set_affine_coordinates_GFp(group, point, x, y, ctx);
err:
  BN_CTX_end(ctx);
  BN_CTX_free(new_ctx);
  return ret;
}

size_t EC_POINT_point2oct(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, uint8_t* buf, size_t len, BN_CTX* ctx) {
  if (group->method != point->method) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_point2oct(group, point, form, buf, len, ctx);
}

int EC_POINT_oct2point(const EC_GROUP* group, EC_POINT* point, const uint8_t* buf, size_t len,
                       BN_CTX* ctx) {
  if (group->method != point->method) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_oct2point(group, point, buf, len, ctx);
}

int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                            const BIGNUM* x, int y_bit, BN_CTX* ctx) {
  if (group->method != point->method) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_set_compressed_coordinates(group, point, x, y_bit, ctx);
}

}  // extern "C"
