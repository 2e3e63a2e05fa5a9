// Generic point arithmetic in Jacobian coordinates over a prime field,
// through the group method's field_mul/field_sqr and, where present, its
// encode/decode. Variable-time: the fast methods do their own scalar
// multiplication.
#include "crypto/ec/internal.h"

#include <stdlib.h>

#include <utility>

#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

// Uses the caller's context or makes one that the destructor frees.
class ContextHolder {
 public:
  explicit ContextHolder(BN_CTX* ctx) : ctx_(ctx) {
    if (ctx_ == nullptr) ctx_ = owned_ = BN_CTX_new();
  }
  ~ContextHolder() { BN_CTX_free(owned_); }
  BN_CTX* get() const { return ctx_; }

 private:
  BN_CTX* ctx_;
  BN_CTX* owned_ = nullptr;
};

// The start/end bracket of one function's temporaries.
class Frame {
 public:
  explicit Frame(BN_CTX* ctx) : ctx_(ctx) { BN_CTX_start(ctx_); }
  ~Frame() { BN_CTX_end(ctx_); }

 private:
  BN_CTX* ctx_;
};

}  // namespace

extern "C" {

int ec_GFp_simple_group_init(EC_GROUP* group) {
  BN_init(&group->field);
  BN_init(&group->a);
  BN_init(&group->b);
  group->a_is_minus3 = 0;
  return 1;
}

void ec_GFp_simple_group_finish(EC_GROUP* group) {
  BN_free(&group->field);
  BN_free(&group->a);
  BN_free(&group->b);
}

void ec_GFp_simple_group_clear_finish(EC_GROUP* group) {
  BN_clear_free(&group->field);
  BN_clear_free(&group->a);
  BN_clear_free(&group->b);
}

int ec_GFp_simple_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  if (!BN_copy(&dest->field, &src->field) || !BN_copy(&dest->a, &src->a) ||
      !BN_copy(&dest->b, &src->b)) {
    return 0;
  }
  dest->a_is_minus3 = src->a_is_minus3;
  return 1;
}

int ec_GFp_simple_group_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a,
                                  const BIGNUM* b, BN_CTX* ctx) {
  if (BN_num_bits(p) <= 2 || !BN_is_odd(p)) {
    TESSEL_PUT_ERROR(EC, EC_R_INVALID_FIELD);
    return 0;
  }
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* tmp_a = BN_CTX_get(ctx);
  if (tmp_a == nullptr || !BN_copy(&group->field, p)) return 0;
  BN_set_negative(&group->field, 0);
  if (!BN_nnmod(tmp_a, a, p, ctx)) return 0;
  if (group->method->field_encode != nullptr) {
    if (!group->method->field_encode(group, &group->a, tmp_a, ctx)) return 0;
  } else if (!BN_copy(&group->a, tmp_a)) {
    return 0;
  }
  if (!BN_nnmod(&group->b, b, p, ctx)) return 0;
  if (group->method->field_encode != nullptr &&
      !group->method->field_encode(group, &group->b, &group->b, ctx)) {
    return 0;
  }
  if (!BN_add_word(tmp_a, 3)) return 0;
  group->a_is_minus3 = BN_cmp(tmp_a, &group->field) == 0;
  return 1;
}

int ec_GFp_simple_group_get_curve(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b,
                                  BN_CTX* ctx) {
  if (p != nullptr && !BN_copy(p, &group->field)) return 0;
  if (a == nullptr && b == nullptr) return 1;
  if (group->method->field_decode == nullptr) {
    return (a == nullptr || BN_copy(a, &group->a)) && (b == nullptr || BN_copy(b, &group->b));
  }
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  return (a == nullptr || group->method->field_decode(group, a, &group->a, holder.get())) &&
         (b == nullptr || group->method->field_decode(group, b, &group->b, holder.get()));
}

unsigned ec_GFp_simple_group_get_degree(const EC_GROUP* group) {
  return BN_num_bits(&group->field);
}

int ec_GFp_simple_group_check_discriminant(const EC_GROUP* group, BN_CTX* ctx) {
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  ctx = holder.get();
  Frame frame(ctx);
  const BIGNUM* p = &group->field;
  BIGNUM* a = BN_CTX_get(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  BIGNUM* t1 = BN_CTX_get(ctx);
  BIGNUM* t2 = BN_CTX_get(ctx);
  if (t2 == nullptr || !ec_GFp_simple_group_get_curve(group, nullptr, a, b, ctx)) return 0;
  if (BN_is_zero(a)) return !BN_is_zero(b);
  if (BN_is_zero(b)) return 1;
  // 4a^3 + 27b^2 mod p.
  if (!BN_mod_sqr(t1, a, p, ctx) || !BN_mod_mul(t2, t1, a, p, ctx) ||
      !BN_lshift(t1, t2, 2) || !BN_mod_sqr(t2, b, p, ctx) || !BN_mul_word(t2, 27) ||
      !BN_mod_add(a, t1, t2, p, ctx)) {
    return 0;
  }
  return !BN_is_zero(a);
}

int ec_GFp_simple_field_mul(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX* ctx) {
  return BN_mod_mul(r, a, b, &group->field, ctx);
}

int ec_GFp_simple_field_sqr(const EC_GROUP* group, BIGNUM* r, const BIGNUM* a, BN_CTX* ctx) {
  return BN_mod_sqr(r, a, &group->field, ctx);
}

int ec_GFp_simple_point_init(EC_POINT* point) {
  BN_init(&point->X);
  BN_init(&point->Y);
  BN_init(&point->Z);
  point->Z_is_one = 0;
  return 1;
}

void ec_GFp_simple_point_finish(EC_POINT* point) {
  BN_free(&point->X);
  BN_free(&point->Y);
  BN_free(&point->Z);
}

void ec_GFp_simple_point_clear_finish(EC_POINT* point) {
  BN_clear_free(&point->X);
  BN_clear_free(&point->Y);
  BN_clear_free(&point->Z);
  point->Z_is_one = 0;
}

int ec_GFp_simple_point_copy(EC_POINT* dest, const EC_POINT* src) {
  if (!BN_copy(&dest->X, &src->X) || !BN_copy(&dest->Y, &src->Y) ||
      !BN_copy(&dest->Z, &src->Z)) {
    return 0;
  }
  dest->Z_is_one = src->Z_is_one;
  return 1;
}

int ec_GFp_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT* point) {
  point->Z_is_one = 0;
  BN_zero(&point->Z);
  return 1;
}

int ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                                  const BIGNUM* x, const BIGNUM* y,
                                                  const BIGNUM* z, BN_CTX* ctx) {
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  const EC_METHOD* meth = group->method;
  for (auto [in, out] : {std::pair{x, &point->X}, std::pair{y, &point->Y}}) {
    if (in == nullptr) continue;
    if (!BN_nnmod(out, in, &group->field, ctx) ||
        (meth->field_encode != nullptr && !meth->field_encode(group, out, out, ctx))) {
      return 0;
    }
  }
  if (z != nullptr) {
    if (!BN_nnmod(&point->Z, z, &group->field, ctx)) return 0;
    int z_is_one = BN_is_one(&point->Z);
    if (meth->field_encode != nullptr) {
      if (z_is_one && meth->field_set_to_one != nullptr) {
        if (!meth->field_set_to_one(group, &point->Z, ctx)) return 0;
      } else if (!meth->field_encode(group, &point->Z, &point->Z, ctx)) {
        return 0;
      }
    }
    point->Z_is_one = z_is_one;
  }
  return 1;
}

int ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point,
                                                  BIGNUM* x, BIGNUM* y, BIGNUM* z,
                                                  BN_CTX* ctx) {
  const EC_METHOD* meth = group->method;
  if (meth->field_decode == nullptr) {
    return (x == nullptr || BN_copy(x, &point->X)) && (y == nullptr || BN_copy(y, &point->Y)) &&
           (z == nullptr || BN_copy(z, &point->Z));
  }
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  return (x == nullptr || meth->field_decode(group, x, &point->X, ctx)) &&
         (y == nullptr || meth->field_decode(group, y, &point->Y, ctx)) &&
         (z == nullptr || meth->field_decode(group, z, &point->Z, ctx));
}

int ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP* group, EC_POINT* point,
                                               const BIGNUM* x, const BIGNUM* y, BN_CTX* ctx) {
  if (x == nullptr || y == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  return ec_point_set_Jprojective_coordinates_GFp(group, point, x, y, BN_value_one(), ctx);
}

int ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP* group, const EC_POINT* point,
                                               BIGNUM* x, BIGNUM* y, BN_CTX* ctx) {
  if (ec_GFp_simple_is_at_infinity(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  const EC_METHOD* meth = group->method;
  BIGNUM* Z = BN_CTX_get(ctx);
  BIGNUM* Z_1 = BN_CTX_get(ctx);
  BIGNUM* Z_2 = BN_CTX_get(ctx);
  BIGNUM* Z_3 = BN_CTX_get(ctx);
  if (Z_3 == nullptr) return 0;
  const BIGNUM* Z_std = &point->Z;
  if (meth->field_decode != nullptr) {
    if (!meth->field_decode(group, Z, &point->Z, ctx)) return 0;
    Z_std = Z;
  }
  if (BN_is_one(Z_std)) {
    if (meth->field_decode != nullptr) {
      return (x == nullptr || meth->field_decode(group, x, &point->X, ctx)) &&
             (y == nullptr || meth->field_decode(group, y, &point->Y, ctx));
    }
    return (x == nullptr || BN_copy(x, &point->X)) && (y == nullptr || BN_copy(y, &point->Y));
  }
  if (!BN_mod_inverse(Z_1, Z_std, &group->field, ctx)) {
    TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    return 0;
  }
  // With Montgomery methods, field_mul of a Montgomery value by a standard
  // one gives the standard product, so Z^-2 and Z^-3 stay standard.
  if (meth->field_encode != nullptr) {
    if (!BN_mod_sqr(Z_2, Z_1, &group->field, ctx)) return 0;
  } else if (!meth->field_sqr(group, Z_2, Z_1, ctx)) {
    return 0;
  }
  if (x != nullptr && !meth->field_mul(group, x, &point->X, Z_2, ctx)) return 0;
  if (y != nullptr) {
    if (meth->field_encode != nullptr) {
      if (!BN_mod_mul(Z_3, Z_2, Z_1, &group->field, ctx)) return 0;
    } else if (!meth->field_mul(group, Z_3, Z_2, Z_1, ctx)) {
      return 0;
    }
    if (!meth->field_mul(group, y, &point->Y, Z_3, ctx)) return 0;
  }
  return 1;
}

int ec_GFp_simple_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                      BN_CTX* ctx) {
  if (a == b) return EC_POINT_dbl(group, r, a, ctx);
  if (ec_GFp_simple_is_at_infinity(group, a)) return EC_POINT_copy(r, b);
  if (ec_GFp_simple_is_at_infinity(group, b)) return EC_POINT_copy(r, a);
  auto field_mul = group->method->field_mul;
  auto field_sqr = group->method->field_sqr;
  const BIGNUM* p = &group->field;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* n0 = BN_CTX_get(ctx);
  BIGNUM* n1 = BN_CTX_get(ctx);
  BIGNUM* n2 = BN_CTX_get(ctx);
  BIGNUM* n3 = BN_CTX_get(ctx);
  BIGNUM* n4 = BN_CTX_get(ctx);
  BIGNUM* n5 = BN_CTX_get(ctx);
  BIGNUM* n6 = BN_CTX_get(ctx);
  if (n6 == nullptr) return 0;
  // U1 = n1, S1 = n2.
  if (b->Z_is_one) {
    if (!BN_copy(n1, &a->X) || !BN_copy(n2, &a->Y)) return 0;
  } else if (!field_sqr(group, n0, &b->Z, ctx) || !field_mul(group, n1, &a->X, n0, ctx) ||
             !field_mul(group, n0, n0, &b->Z, ctx) || !field_mul(group, n2, &a->Y, n0, ctx)) {
    return 0;
  }
  // U2 = n3, S2 = n4.
  if (a->Z_is_one) {
    if (!BN_copy(n3, &b->X) || !BN_copy(n4, &b->Y)) return 0;
  } else if (!field_sqr(group, n0, &a->Z, ctx) || !field_mul(group, n3, &b->X, n0, ctx) ||
             !field_mul(group, n0, n0, &a->Z, ctx) || !field_mul(group, n4, &b->Y, n0, ctx)) {
    return 0;
  }
  // W = n5, R = n6.
  if (!BN_mod_sub_quick(n5, n1, n3, p) || !BN_mod_sub_quick(n6, n2, n4, p)) return 0;
  if (BN_is_zero(n5)) {
    if (BN_is_zero(n6)) return EC_POINT_dbl(group, r, a, ctx);
    BN_zero(&r->Z);
    r->Z_is_one = 0;
    return 1;
  }
  // T = n1, M = n2.
  if (!BN_mod_add_quick(n1, n1, n3, p) || !BN_mod_add_quick(n2, n2, n4, p)) return 0;
  // Z_r = Z_a Z_b W.
  if (a->Z_is_one && b->Z_is_one) {
    if (!BN_copy(&r->Z, n5)) return 0;
  } else {
    if (a->Z_is_one) {
      if (!BN_copy(n0, &b->Z)) return 0;
    } else if (b->Z_is_one) {
      if (!BN_copy(n0, &a->Z)) return 0;
    } else if (!field_mul(group, n0, &a->Z, &b->Z, ctx)) {
      return 0;
    }
    if (!field_mul(group, &r->Z, n0, n5, ctx)) return 0;
  }
  r->Z_is_one = 0;
  // X_r = R^2 - T W^2.
  if (!field_sqr(group, n0, n6, ctx) || !field_sqr(group, n4, n5, ctx) ||
      !field_mul(group, n3, n1, n4, ctx) || !BN_mod_sub_quick(&r->X, n0, n3, p)) {
    return 0;
  }
  // V = T W^2 - 2 X_r; Y_r = (V R - M W^3) / 2.
  if (!BN_mod_lshift1_quick(n0, &r->X, p) || !BN_mod_sub_quick(n0, n3, n0, p) ||
      !field_mul(group, n0, n0, n6, ctx) || !field_mul(group, n5, n4, n5, ctx) ||
      !field_mul(group, n1, n2, n5, ctx) || !BN_mod_sub_quick(n0, n0, n1, p)) {
    return 0;
  }
  if (BN_is_odd(n0) && !BN_add(n0, n0, p)) return 0;
  return BN_rshift1(&r->Y, n0);
}

int ec_GFp_simple_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx) {
  if (ec_GFp_simple_is_at_infinity(group, a)) {
    BN_zero(&r->Z);
    r->Z_is_one = 0;
    return 1;
  }
  auto field_mul = group->method->field_mul;
  auto field_sqr = group->method->field_sqr;
  const BIGNUM* p = &group->field;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* n0 = BN_CTX_get(ctx);
  BIGNUM* n1 = BN_CTX_get(ctx);
  BIGNUM* n2 = BN_CTX_get(ctx);
  BIGNUM* n3 = BN_CTX_get(ctx);
  if (n3 == nullptr) return 0;
  // M = n1.
  if (a->Z_is_one) {
    if (!field_sqr(group, n0, &a->X, ctx) || !BN_mod_lshift1_quick(n1, n0, p) ||
        !BN_mod_add_quick(n0, n0, n1, p) || !BN_mod_add_quick(n1, n0, &group->a, p)) {
      return 0;
    }
  } else if (group->a_is_minus3) {
    if (!field_sqr(group, n1, &a->Z, ctx) || !BN_mod_add_quick(n0, &a->X, n1, p) ||
        !BN_mod_sub_quick(n2, &a->X, n1, p) || !field_mul(group, n1, n0, n2, ctx) ||
        !BN_mod_lshift1_quick(n0, n1, p) || !BN_mod_add_quick(n1, n0, n1, p)) {
      return 0;
    }
  } else {
    if (!field_sqr(group, n0, &a->X, ctx) || !BN_mod_lshift1_quick(n1, n0, p) ||
        !BN_mod_add_quick(n0, n0, n1, p) || !field_sqr(group, n1, &a->Z, ctx) ||
        !field_sqr(group, n1, n1, ctx) || !field_mul(group, n1, n1, &group->a, ctx) ||
        !BN_mod_add_quick(n1, n1, n0, p)) {
      return 0;
    }
  }
  // Z_r = 2 Y Z.
  if (a->Z_is_one) {
    if (!BN_copy(n0, &a->Y)) return 0;
  } else if (!field_mul(group, n0, &a->Y, &a->Z, ctx)) {
    return 0;
  }
  if (!BN_mod_lshift1_quick(&r->Z, n0, p)) return 0;
  r->Z_is_one = 0;
  // S = 4 X Y^2 = n2.
  if (!field_sqr(group, n3, &a->Y, ctx) || !field_mul(group, n2, &a->X, n3, ctx) ||
      !BN_mod_lshift_quick(n2, n2, 2, p)) {
    return 0;
  }
  // X_r = M^2 - 2S.
  if (!BN_mod_lshift1_quick(n0, n2, p) || !field_sqr(group, &r->X, n1, ctx) ||
      !BN_mod_sub_quick(&r->X, &r->X, n0, p)) {
    return 0;
  }
  // T = 8 Y^4 = n3.
  if (!field_sqr(group, n0, n3, ctx) || !BN_mod_lshift_quick(n3, n0, 3, p)) return 0;
  // Y_r = M (S - X_r) - T.
  return BN_mod_sub_quick(n0, n2, &r->X, p) && field_mul(group, n0, n1, n0, ctx) &&
         BN_mod_sub_quick(&r->Y, n0, n3, p);
}

int ec_GFp_simple_invert(const EC_GROUP* group, EC_POINT* point, BN_CTX*) {
  if (ec_GFp_simple_is_at_infinity(group, point) || BN_is_zero(&point->Y)) return 1;
  return BN_usub(&point->Y, &group->field, &point->Y);
}

int ec_GFp_simple_is_at_infinity(const EC_GROUP*, const EC_POINT* point) {
  return !point->Z_is_one && BN_is_zero(&point->Z);
}

int ec_GFp_simple_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  if (ec_GFp_simple_is_at_infinity(group, point)) return 1;
  auto field_mul = group->method->field_mul;
  auto field_sqr = group->method->field_sqr;
  const BIGNUM* p = &group->field;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return -1;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* rh = BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  BIGNUM* Z4 = BN_CTX_get(ctx);
  BIGNUM* Z6 = BN_CTX_get(ctx);
  if (Z6 == nullptr) return -1;
  // rh = X^2, then the right side of the curve equation.
  if (!field_sqr(group, rh, &point->X, ctx)) return -1;
  if (!point->Z_is_one) {
    if (!field_sqr(group, tmp, &point->Z, ctx) || !field_sqr(group, Z4, tmp, ctx) ||
        !field_mul(group, Z6, Z4, tmp, ctx)) {
      return -1;
    }
    if (group->a_is_minus3) {
      if (!BN_mod_lshift1_quick(tmp, Z4, p) || !BN_mod_add_quick(tmp, tmp, Z4, p) ||
          !BN_mod_sub_quick(rh, rh, tmp, p) || !field_mul(group, rh, rh, &point->X, ctx)) {
        return -1;
      }
    } else if (!field_mul(group, tmp, Z4, &group->a, ctx) || !BN_mod_add_quick(rh, rh, tmp, p) ||
               !field_mul(group, rh, rh, &point->X, ctx)) {
      return -1;
    }
    if (!field_mul(group, tmp, &group->b, Z6, ctx) || !BN_mod_add_quick(rh, rh, tmp, p)) {
      return -1;
    }
  } else if (!BN_mod_add_quick(rh, rh, &group->a, p) ||
             !field_mul(group, rh, rh, &point->X, ctx) ||
             !BN_mod_add_quick(rh, rh, &group->b, p)) {
    return -1;
  }
  if (!field_sqr(group, tmp, &point->Y, ctx)) return -1;
  return BN_ucmp(tmp, rh) == 0;
}

int ec_GFp_simple_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b,
                      BN_CTX* ctx) {
  if (ec_GFp_simple_is_at_infinity(group, a)) return !ec_GFp_simple_is_at_infinity(group, b);
  if (ec_GFp_simple_is_at_infinity(group, b)) return 1;
  if (a->Z_is_one && b->Z_is_one) {
    return BN_cmp(&a->X, &b->X) != 0 || BN_cmp(&a->Y, &b->Y) != 0;
  }
  auto field_mul = group->method->field_mul;
  auto field_sqr = group->method->field_sqr;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return -1;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* tmp1 = BN_CTX_get(ctx);
  BIGNUM* tmp2 = BN_CTX_get(ctx);
  BIGNUM* Za23 = BN_CTX_get(ctx);
  BIGNUM* Zb23 = BN_CTX_get(ctx);
  if (Zb23 == nullptr) return -1;
  // X_a Z_b^2 against X_b Z_a^2.
  const BIGNUM* tmp1_ = &a->X;
  const BIGNUM* tmp2_ = &b->X;
  if (!b->Z_is_one) {
    if (!field_sqr(group, Zb23, &b->Z, ctx) || !field_mul(group, tmp1, &a->X, Zb23, ctx)) {
      return -1;
    }
    tmp1_ = tmp1;
  }
  if (!a->Z_is_one) {
    if (!field_sqr(group, Za23, &a->Z, ctx) || !field_mul(group, tmp2, &b->X, Za23, ctx)) {
      return -1;
    }
    tmp2_ = tmp2;
  }
  if (BN_cmp(tmp1_, tmp2_) != 0) return 1;
  // Y_a Z_b^3 against Y_b Z_a^3.
  tmp1_ = &a->Y;
  tmp2_ = &b->Y;
  if (!b->Z_is_one) {
    if (!field_mul(group, Zb23, Zb23, &b->Z, ctx) || !field_mul(group, tmp1, &a->Y, Zb23, ctx)) {
      return -1;
    }
    tmp1_ = tmp1;
  }
  if (!a->Z_is_one) {
    if (!field_mul(group, Za23, Za23, &a->Z, ctx) || !field_mul(group, tmp2, &b->Y, Za23, ctx)) {
      return -1;
    }
    tmp2_ = tmp2;
  }
  return BN_cmp(tmp1_, tmp2_) != 0;
}

int ec_GFp_simple_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  if (point->Z_is_one || ec_GFp_simple_is_at_infinity(group, point)) return 1;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  BIGNUM* x = BN_CTX_get(ctx);
  BIGNUM* y = BN_CTX_get(ctx);
  if (y == nullptr || !EC_POINT_get_affine_coordinates_GFp(group, point, x, y, ctx) ||
      !EC_POINT_set_affine_coordinates_GFp(group, point, x, y, ctx)) {
    return 0;
  }
  if (!point->Z_is_one) {
    TESSEL_PUT_ERROR(EC, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int ec_GFp_simple_points_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[],
                                     BN_CTX* ctx) {
  if (num == 0) return 1;
  ContextHolder holder(ctx);
  if (holder.get() == nullptr) return 0;
  ctx = holder.get();
  Frame frame(ctx);
  const EC_METHOD* meth = group->method;
  BIGNUM* tmp = BN_CTX_get(ctx);
  BIGNUM* tmp_Z = BN_CTX_get(ctx);
  if (tmp_Z == nullptr) return 0;
  BIGNUM** prod_Z = static_cast<BIGNUM**>(calloc(num, sizeof(BIGNUM*)));
  if (prod_Z == nullptr) return 0;
  int ok = 0;
  for (size_t i = 0; i < num; i++) {
    prod_Z[i] = BN_new();
    if (prod_Z[i] == nullptr) goto err;
  }
  // prod_Z[i] = Z_0 ... Z_i, skipping points at infinity.
  if (!BN_is_zero(&points[0]->Z)) {
    if (!BN_copy(prod_Z[0], &points[0]->Z)) goto err;
  } else if (meth->field_set_to_one != nullptr) {
    if (!meth->field_set_to_one(group, prod_Z[0], ctx)) goto err;
  } else if (!BN_one(prod_Z[0])) {
    goto err;
  }
  for (size_t i = 1; i < num; i++) {
    if (!BN_is_zero(&points[i]->Z)) {
      if (!meth->field_mul(group, prod_Z[i], prod_Z[i - 1], &points[i]->Z, ctx)) goto err;
    } else if (!BN_copy(prod_Z[i], prod_Z[i - 1])) {
      goto err;
    }
  }
  if (!BN_mod_inverse(tmp, prod_Z[num - 1], &group->field, ctx)) {
    TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    goto err;
  }
  // The inverse of x R is x^-1 R^-1; two encodings give x^-1 R.
  if (meth->field_encode != nullptr && (!meth->field_encode(group, tmp, tmp, ctx) ||
                                        !meth->field_encode(group, tmp, tmp, ctx))) {
    goto err;
  }
  for (size_t i = num - 1; i > 0; --i) {
    if (BN_is_zero(&points[i]->Z)) continue;
    if (!meth->field_mul(group, tmp_Z, prod_Z[i - 1], tmp, ctx) ||
        !meth->field_mul(group, tmp, tmp, &points[i]->Z, ctx) || !BN_copy(&points[i]->Z, tmp_Z)) {
      goto err;
    }
  }
  if (!BN_is_zero(&points[0]->Z) && !BN_copy(&points[0]->Z, tmp)) goto err;
  for (size_t i = 0; i < num; i++) {
    EC_POINT* p = points[i];
    if (BN_is_zero(&p->Z)) continue;
    if (!meth->field_sqr(group, tmp, &p->Z, ctx) || !meth->field_mul(group, &p->X, &p->X, tmp, ctx) ||
        !meth->field_mul(group, tmp, tmp, &p->Z, ctx) ||
        !meth->field_mul(group, &p->Y, &p->Y, tmp, ctx)) {
      goto err;
    }
    if (meth->field_set_to_one != nullptr) {
      if (!meth->field_set_to_one(group, &p->Z, ctx)) goto err;
    } else if (!BN_one(&p->Z)) {
      goto err;
    }
    p->Z_is_one = 1;
  }
  ok = 1;
err:
  for (size_t i = 0; i < num; i++) BN_clear_free(prod_Z[i]);
  free(prod_Z);
  return ok;
}

}  // extern "C"
