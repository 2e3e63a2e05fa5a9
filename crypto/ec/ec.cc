// Groups, points and the built-in curves; every point operation checks that
// its group and points share one method before dispatching.
#include "crypto/ec/ec.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/ec/internal.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"
#include "crypto/thread.h"

namespace {

// A curve of FIPS 186-4: p, a, b, generator x and y, and order, each as
// big-endian hex of param_len bytes.
struct CurveData {
  const char* comment;
  uint8_t param_len;
  uint8_t cofactor;
  const char* data[6];
};

constexpr CurveData kP521 = {
    "NIST P-521", 66, 1,
    {"01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffffff",
     "01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "fffffffffffffffffffffffffffffffffffffffffc",
     "0051953eb9618e1c9a1f929a21a0b68540eea2da725b99b315f3b8b489918ef109e156193951ec7e937b1652c0"
     "bd3bb1bf073573df883d2c34f1ef451fd46b503f00",
     "00c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3dbaa14b5e77efe75928fe1dc1"
     "27a2ffa8de3348b3c1856a429bf97e7e31c2e5bd66",
     "011839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e662c97ee72995ef42640c550b9"
     "013fad0761353c7086a272c24088be94769fd16650",
     "01fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffa51868783bf2f966b7fcc01"
     "48f709a5d03bb5c9b8899c47aebb6fb71e91386409"}};

constexpr CurveData kP384 = {
    "NIST P-384", 48, 1,
    {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000"
     "ffffffff",
     "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000"
     "fffffffc",
     "b3312fa7e23ee7e4988e056be3f82d19181d9c6efe8141120314088f5013875ac656398d8a2ed19d2a85c8ed"
     "d3ec2aef",
     "aa87ca22be8b05378eb1c71ef320ad746e1d3b628ba79b9859f741e082542a385502f25dbf55296c3a545e38"
     "72760ab7",
     "3617de4a96262c6f5d9e98bf9292dc29f8f41dbd289a147ce9da3113b5f0b8c00a60b1ce1d7e819d7a431d7c"
     "90ea0e5f",
     "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196a"
     "ccc52973"}};

constexpr CurveData kP256 = {
    "NIST P-256", 32, 1,
    {"ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
     "ffffffff00000001000000000000000000000000fffffffffffffffffffffffc",
     "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b",
     "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296",
     "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5",
     "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551"}};

constexpr CurveData kP224 = {
    "NIST P-224", 28, 1,
    {"ffffffffffffffffffffffffffffffff000000000000000000000001",
     "fffffffffffffffffffffffffffffffefffffffffffffffffffffffe",
     "b4050a850c04b3abf54132565044b0b7d7bfd8ba270b39432355ffb4",
     "b70e0cbd6bb4bf7f321390b94a03c1d356c21122343280d6115c1d21",
     "bd376388b5f723fb4c22dfe6cd4375a05a07476444d5819985007e34",
     "ffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d"}};

struct BuiltInCurve {
  int nid;
  const CurveData* data;
  const EC_METHOD* (*method)(void);  // null: the Montgomery method
};

const BuiltInCurve kBuiltInCurves[] = {
    {NID_secp521r1, &kP521, nullptr},
    {NID_secp384r1, &kP384, nullptr},
    {NID_X9_62_prime256v1, &kP256, EC_GFp_nistz256_method},
    {NID_secp224r1, &kP224, nullptr},
};
constexpr size_t kNumBuiltInCurves = sizeof(kBuiltInCurves) / sizeof(kBuiltInCurves[0]);

// One Montgomery context per built-in curve modulo its order, built once
// and never freed; null when building failed.
CRYPTO_once_t g_scalar_field_monts_once = CRYPTO_ONCE_INIT;
BN_MONT_CTX** g_scalar_field_monts = nullptr;  // written once under the once-control

bool ReadNumber(const char* hex, BIGNUM** out) { return BN_hex2bn(out, hex) > 0; }

void BuildScalarFieldMonts() {
  BN_MONT_CTX** monts =
      static_cast<BN_MONT_CTX**>(calloc(kNumBuiltInCurves, sizeof(BN_MONT_CTX*)));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* order = nullptr;
  bool ok = monts != nullptr && ctx != nullptr;
  for (size_t i = 0; ok && i < kNumBuiltInCurves; i++) {
    monts[i] = BN_MONT_CTX_new();
    ok = monts[i] != nullptr && ReadNumber(kBuiltInCurves[i].data->data[5], &order) &&
         BN_MONT_CTX_set(monts[i], order, ctx);
  }
  if (!ok && monts != nullptr) {
    for (size_t i = 0; i < kNumBuiltInCurves; i++) BN_MONT_CTX_free(monts[i]);
    free(monts);
    monts = nullptr;
  }
  BN_free(order);
  BN_CTX_free(ctx);
  g_scalar_field_monts = monts;
}

EC_GROUP* BuildCurve(size_t index) {
  const BuiltInCurve& curve = kBuiltInCurves[index];
  const CurveData& data = *curve.data;
  EC_GROUP* group = nullptr;
  EC_POINT* generator = nullptr;
  BIGNUM* p = nullptr;
  BIGNUM* a = nullptr;
  BIGNUM* b = nullptr;
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    goto err;
  }
  if (!ReadNumber(data.data[0], &p) || !ReadNumber(data.data[1], &a) ||
      !ReadNumber(data.data[2], &b)) {
    TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    goto err;
  }
  if (curve.method != nullptr) {
    group = ec_group_new(curve.method());
    if (group == nullptr || !group->method->group_set_curve(group, p, a, b, ctx)) {
      TESSEL_PUT_ERROR(EC, ERR_R_EC_LIB);
      goto err;
    }
  } else if ((group = EC_GROUP_new_curve_GFp(p, a, b, ctx)) == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_EC_LIB);
    goto err;
  }
  generator = EC_POINT_new(group);
  if (generator == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_EC_LIB);
    goto err;
  }
  if (!ReadNumber(data.data[3], &x) || !ReadNumber(data.data[4], &y)) {
    TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
    goto err;
  }
  if (!EC_POINT_set_affine_coordinates_GFp(group, generator, x, y, ctx)) {
    TESSEL_PUT_ERROR(EC, ERR_R_EC_LIB);
    goto err;
  }
  {
    BIGNUM* order = &group->order;
    if (BN_hex2bn(&order, data.data[5]) <= 0 || !BN_set_word(&group->cofactor, data.cofactor)) {
      TESSEL_PUT_ERROR(EC, ERR_R_BN_LIB);
      goto err;
    }
  }
  CRYPTO_once(&g_scalar_field_monts_once, BuildScalarFieldMonts);
  if (g_scalar_field_monts != nullptr) group->scalar_field_mont = g_scalar_field_monts[index];
  group->generator = generator;
  generator = nullptr;
  goto done;
err:
  EC_GROUP_free(group);
  group = nullptr;
done:
  EC_POINT_free(generator);
  BN_CTX_free(ctx);
  BN_free(p);
  BN_free(a);
  BN_free(b);
  BN_free(x);
  BN_free(y);
  return group;
}

bool SameMethod(const EC_GROUP* group, const EC_POINT* point) {
  return group->method == point->method;
}

}  // namespace

extern "C" {

EC_GROUP* ec_group_new(const EC_METHOD* method) {
  if (method == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_SLOT_FULL);
    return nullptr;
  }
  if (method->group_init == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return nullptr;
  }
  EC_GROUP* group = static_cast<EC_GROUP*>(calloc(1, sizeof(EC_GROUP)));
  if (group == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  group->method = method;
  BN_init(&group->order);
  BN_init(&group->cofactor);
  if (!method->group_init(group)) {
    free(group);
    return nullptr;
  }
  return group;
}

EC_GROUP* EC_GROUP_new_curve_GFp(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                 BN_CTX* ctx) {
  const EC_METHOD* method = EC_GFp_mont_method();
  if (method->group_set_curve == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return nullptr;
  }
  EC_GROUP* group = ec_group_new(method);
  if (group == nullptr) return nullptr;
  if (!method->group_set_curve(group, p, a, b, ctx)) {
    EC_GROUP_free(group);
    return nullptr;
  }
  return group;
}

EC_GROUP* EC_GROUP_new_by_curve_name(int nid) {
  EC_GROUP* group = nullptr;
  for (size_t i = 0; i < kNumBuiltInCurves; i++) {
    if (kBuiltInCurves[i].nid == nid) {
      group = BuildCurve(i);
      break;
    }
  }
  if (group == nullptr) {
    TESSEL_PUT_ERROR(EC, EC_R_UNKNOWN_GROUP);
    return nullptr;
  }
  group->curve_name = nid;
  return group;
}

void EC_GROUP_free(EC_GROUP* group) {
  if (group == nullptr) return;
  if (group->method->group_finish != nullptr) group->method->group_finish(group);
  EC_POINT_free(group->generator);
  BN_free(&group->order);
  BN_free(&group->cofactor);
  free(group);
}

int ec_group_copy(EC_GROUP* dest, const EC_GROUP* src) {
  if (dest->method->group_copy == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (dest->method != src->method) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  if (dest == src) return 1;
  dest->scalar_field_mont = src->scalar_field_mont;
  if (src->generator != nullptr) {
    if (dest->generator == nullptr) {
      dest->generator = EC_POINT_new(dest);
      if (dest->generator == nullptr) return 0;
    }
    if (!EC_POINT_copy(dest->generator, src->generator)) return 0;
  } else {
    EC_POINT_clear_free(dest->generator);
    dest->generator = nullptr;
  }
  if (!BN_copy(&dest->order, &src->order) || !BN_copy(&dest->cofactor, &src->cofactor)) {
    return 0;
  }
  dest->curve_name = src->curve_name;
  return dest->method->group_copy(dest, src);
}

EC_GROUP* EC_GROUP_dup(const EC_GROUP* group) {
  if (group == nullptr) return nullptr;
  EC_GROUP* copy = ec_group_new(group->method);
  if (copy != nullptr && !ec_group_copy(copy, group)) {
    EC_GROUP_free(copy);
    return nullptr;
  }
  return copy;
}

int EC_GROUP_cmp(const EC_GROUP* a, const EC_GROUP* b, BN_CTX*) {
  return a->curve_name == 0 || b->curve_name == 0 || a->curve_name != b->curve_name;
}

int EC_GROUP_set_generator(EC_GROUP* group, const EC_POINT* generator, const BIGNUM* order,
                           const BIGNUM* cofactor) {
  if (group->curve_name != 0) return 0;
  if (group->generator == nullptr) {
    group->generator = EC_POINT_new(group);
    if (group->generator == nullptr) return 0;
  }
  if (!EC_POINT_copy(group->generator, generator)) return 0;
  if (order != nullptr) {
    if (!BN_copy(&group->order, order)) return 0;
  } else {
    BN_zero(&group->order);
  }
  if (cofactor != nullptr) {
    if (!BN_copy(&group->cofactor, cofactor)) return 0;
  } else {
    BN_zero(&group->cofactor);
  }
  return 1;
}

const EC_POINT* EC_GROUP_get0_generator(const EC_GROUP* group) { return group->generator; }

const BIGNUM* EC_GROUP_get0_order(const EC_GROUP* group) {
  if (BN_is_zero(&group->order)) {
    __assert_fail("!BN_is_zero(&group->order)", TESSEL_SOURCE_PATH, __LINE__, __PRETTY_FUNCTION__);
  }
  return &group->order;
}

int EC_GROUP_get_order(const EC_GROUP* group, BIGNUM* order, BN_CTX*) {
  return BN_copy(order, EC_GROUP_get0_order(group)) != nullptr;
}

int EC_GROUP_get_cofactor(const EC_GROUP* group, BIGNUM* cofactor, BN_CTX*) {
  return BN_copy(cofactor, &group->cofactor) != nullptr && !BN_is_zero(&group->cofactor);
}

int EC_GROUP_get_curve_GFp(const EC_GROUP* group, BIGNUM* out_p, BIGNUM* out_a, BIGNUM* out_b,
                           BN_CTX* ctx) {
  return ec_GFp_simple_group_get_curve(group, out_p, out_a, out_b, ctx);
}

int EC_GROUP_get_curve_name(const EC_GROUP* group) { return group->curve_name; }

unsigned EC_GROUP_get_degree(const EC_GROUP* group) {
  return ec_GFp_simple_group_get_degree(group);
}

const BN_MONT_CTX* ec_group_get_mont_data(const EC_GROUP* group) {
  return group->scalar_field_mont;
}

void EC_GROUP_set_asn1_flag(EC_GROUP*, int) {}

void EC_GROUP_set_point_conversion_form(EC_GROUP*, point_conversion_form_t form) {
  // Named curves are always written uncompressed; asking for anything else
  // is a programming error.
  if (form != POINT_CONVERSION_UNCOMPRESSED) abort();
}

const EC_METHOD* EC_GROUP_method_of(const EC_GROUP*) { return nullptr; }

int EC_METHOD_get_field_type(const EC_METHOD*) { return NID_X9_62_prime_field; }

size_t EC_get_builtin_curves(EC_builtin_curve* out_curves, size_t max_num_curves) {
  for (size_t i = 0; i < max_num_curves && i < kNumBuiltInCurves; i++) {
    out_curves[i].nid = kBuiltInCurves[i].nid;
    out_curves[i].comment = kBuiltInCurves[i].data->comment;
  }
  return kNumBuiltInCurves;
}

EC_POINT* EC_POINT_new(const EC_GROUP* group) {
  if (group == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  EC_POINT* point = static_cast<EC_POINT*>(malloc(sizeof(EC_POINT)));
  if (point == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  point->method = group->method;
  ec_GFp_simple_point_init(point);
  return point;
}

void EC_POINT_free(EC_POINT* point) {
  if (point == nullptr) return;
  ec_GFp_simple_point_finish(point);
  free(point);
}

void EC_POINT_clear_free(EC_POINT* point) {
  if (point == nullptr) return;
  ec_GFp_simple_point_clear_finish(point);
  TESSEL_cleanse(point, sizeof(EC_POINT));
  free(point);
}

int EC_POINT_copy(EC_POINT* dest, const EC_POINT* src) {
  if (dest->method != src->method) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  if (dest == src) return 1;
  return ec_GFp_simple_point_copy(dest, src);
}

EC_POINT* EC_POINT_dup(const EC_POINT* src, const EC_GROUP* group) {
  if (src == nullptr) return nullptr;
  EC_POINT* copy = EC_POINT_new(group);
  if (copy == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!EC_POINT_copy(copy, src)) {
    EC_POINT_free(copy);
    return nullptr;
  }
  return copy;
}

int EC_POINT_set_to_infinity(const EC_GROUP* group, EC_POINT* point) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_point_set_to_infinity(group, point);
}

int EC_POINT_is_at_infinity(const EC_GROUP* group, const EC_POINT* point) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_is_at_infinity(group, point);
}

int EC_POINT_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_is_on_curve(group, point, ctx);
}

int EC_POINT_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx) {
  if (!SameMethod(group, a) || !SameMethod(group, b)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return -1;
  }
  return ec_GFp_simple_cmp(group, a, b, ctx);
}

int EC_POINT_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_make_affine(group, point, ctx);
}

int EC_POINTs_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[], BN_CTX* ctx) {
  for (size_t i = 0; i < num; i++) {
    if (!SameMethod(group, points[i])) {
      TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
      return 0;
    }
  }
  return ec_GFp_simple_points_make_affine(group, num, points, ctx);
}

int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point,
                                        BIGNUM* x, BIGNUM* y, BN_CTX* ctx) {
  if (group->method->point_get_affine_coordinates == nullptr) {
    TESSEL_PUT_ERROR(EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return group->method->point_get_affine_coordinates(group, point, x, y, ctx);
}

int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                        const BIGNUM* x, const BIGNUM* y, BN_CTX* ctx) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  if (!ec_GFp_simple_point_set_affine_coordinates(group, point, x, y, ctx)) return 0;
  if (EC_POINT_is_on_curve(group, point, ctx) != 1) {
    TESSEL_PUT_ERROR(EC, EC_R_POINT_IS_NOT_ON_CURVE);
    return 0;
  }
  return 1;
}

int ec_point_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x, const BIGNUM* y, const BIGNUM* z,
                                             BN_CTX* ctx) {
  if (!SameMethod(group, point)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_set_Jprojective_coordinates_GFp(group, point, x, y, z, ctx);
}

int EC_POINT_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                 BN_CTX* ctx) {
  if (!SameMethod(group, r) || !SameMethod(group, a) || !SameMethod(group, b)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_add(group, r, a, b, ctx);
}

int EC_POINT_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx) {
  if (!SameMethod(group, r) || !SameMethod(group, a)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_dbl(group, r, a, ctx);
}

int EC_POINT_invert(const EC_GROUP* group, EC_POINT* a, BN_CTX* ctx) {
  if (!SameMethod(group, a)) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return ec_GFp_simple_invert(group, a, ctx);
}

int EC_POINT_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* g_scalar, const EC_POINT* p,
                 const BIGNUM* p_scalar, BN_CTX* ctx) {
  if ((g_scalar == nullptr && p_scalar == nullptr) || (p == nullptr) != (p_scalar == nullptr)) {
    TESSEL_PUT_ERROR(EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (!SameMethod(group, r) || (p != nullptr && !SameMethod(group, p))) {
    TESSEL_PUT_ERROR(EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  return group->method->mul(group, r, g_scalar, p, p_scalar, ctx);
}

}  // extern "C"
