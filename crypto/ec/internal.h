// The records behind EC_GROUP and EC_POINT, the method table through which
// a group's field arithmetic and scalar multiplication are dispatched, and
// the generic Jacobian arithmetic every method shares. For the EC code and
// its tests only.
#ifndef CRYPTO_EC_INTERNAL_H_
#define CRYPTO_EC_INTERNAL_H_

#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/montgomery.h"
#include "crypto/ec/ec.h"

extern "C" {

struct ec_method_st {
  int (*group_init)(EC_GROUP*);
  void (*group_finish)(EC_GROUP*);
  void (*group_clear_finish)(EC_GROUP*);
  int (*group_copy)(EC_GROUP*, const EC_GROUP*);
  int (*group_set_curve)(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
  int (*point_get_affine_coordinates)(const EC_GROUP*, const EC_POINT*, BIGNUM* x, BIGNUM* y,
                                      BN_CTX*);
  int (*mul)(const EC_GROUP*, EC_POINT* r, const BIGNUM* g_scalar, const EC_POINT* p,
             const BIGNUM* p_scalar, BN_CTX*);
  // Absent (null) for curves of prime order.
  int (*check_pub_key_order)(const EC_GROUP*, const EC_POINT*, BN_CTX*);
  int (*field_mul)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
  int (*field_sqr)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  // Absent when elements are kept in standard form.
  int (*field_encode)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  int (*field_decode)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  int (*field_set_to_one)(const EC_GROUP*, BIGNUM* r, BN_CTX*);
};

struct ec_group_st {
  const EC_METHOD* method;
  EC_POINT* generator;  // owned, or null
  BIGNUM order;         // 0 until set
  BIGNUM cofactor;      // 0 when unknown
  int curve_name;       // NID, 0 for explicit parameters
  // Shared with every group of the same built-in curve; never freed.
  const BN_MONT_CTX* scalar_field_mont;
  BIGNUM field;   // p
  BIGNUM a, b;    // in the method's field representation
  int a_is_minus3;
  BN_MONT_CTX* mont;  // modulo p, Montgomery methods only (owned)
  BIGNUM* one;        // 1 in Montgomery form (owned)
};

struct ec_point_st {
  const EC_METHOD* method;
  // Jacobian (X, Y, Z) for the affine (X/Z^2, Y/Z^3), in the field
  // representation; the point at infinity has Z = 0 and Z_is_one = 0.
  BIGNUM X, Y, Z;
  int Z_is_one;
};

const EC_METHOD* EC_GFp_mont_method(void);
const EC_METHOD* EC_GFp_nistz256_method(void);

EC_GROUP* ec_group_new(const EC_METHOD* method);
int ec_group_copy(EC_GROUP* dest, const EC_GROUP* src);
const BN_MONT_CTX* ec_group_get_mont_data(const EC_GROUP* group);
int ec_point_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                             const BIGNUM* x, const BIGNUM* y, const BIGNUM* z,
                                             BN_CTX* ctx);

// Generic arithmetic (simple.cc).
int ec_GFp_simple_group_init(EC_GROUP*);
void ec_GFp_simple_group_finish(EC_GROUP*);
void ec_GFp_simple_group_clear_finish(EC_GROUP*);
int ec_GFp_simple_group_copy(EC_GROUP*, const EC_GROUP*);
int ec_GFp_simple_group_set_curve(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                  BN_CTX*);
int ec_GFp_simple_group_get_curve(const EC_GROUP*, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX*);
unsigned ec_GFp_simple_group_get_degree(const EC_GROUP*);
int ec_GFp_simple_group_check_discriminant(const EC_GROUP*, BN_CTX*);
int ec_GFp_simple_point_init(EC_POINT*);
void ec_GFp_simple_point_finish(EC_POINT*);
void ec_GFp_simple_point_clear_finish(EC_POINT*);
int ec_GFp_simple_point_copy(EC_POINT*, const EC_POINT*);
int ec_GFp_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT*);
int ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                                  const BIGNUM* y, const BIGNUM* z, BN_CTX*);
int ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP*, const EC_POINT*, BIGNUM* x,
                                                  BIGNUM* y, BIGNUM* z, BN_CTX*);
int ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                               const BIGNUM* y, BN_CTX*);
int ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP*, const EC_POINT*, BIGNUM* x,
                                               BIGNUM* y, BN_CTX*);
int ec_GFp_simple_add(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                      BN_CTX*);
int ec_GFp_simple_dbl(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, BN_CTX*);
int ec_GFp_simple_invert(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GFp_simple_is_at_infinity(const EC_GROUP*, const EC_POINT*);
int ec_GFp_simple_is_on_curve(const EC_GROUP*, const EC_POINT*, BN_CTX*);
int ec_GFp_simple_cmp(const EC_GROUP*, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
int ec_GFp_simple_make_affine(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GFp_simple_points_make_affine(const EC_GROUP*, size_t num, EC_POINT* points[], BN_CTX*);
int ec_GFp_simple_field_mul(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX*);
int ec_GFp_simple_field_sqr(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);

// Montgomery method (ec_montgomery.cc).
int ec_GFp_mont_group_init(EC_GROUP*);
void ec_GFp_mont_group_finish(EC_GROUP*);
void ec_GFp_mont_group_clear_finish(EC_GROUP*);
int ec_GFp_mont_group_copy(EC_GROUP*, const EC_GROUP*);
int ec_GFp_mont_group_set_curve(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                BN_CTX*);
int ec_GFp_mont_check_pub_key_order(const EC_GROUP*, const EC_POINT*, BN_CTX*);
int ec_GFp_mont_field_mul(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
int ec_GFp_mont_field_sqr(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GFp_mont_field_encode(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GFp_mont_field_decode(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GFp_mont_field_set_to_one(const EC_GROUP*, BIGNUM* r, BN_CTX*);

// Windowed-NAF multiplication (wnaf.cc). compute_wNAF returns a new digit
// array (free with free()) and its length, or null.
int ec_wNAF_mul(const EC_GROUP*, EC_POINT* r, const BIGNUM* g_scalar, const EC_POINT* p,
                const BIGNUM* p_scalar, BN_CTX*);
int8_t* compute_wNAF(const BIGNUM* scalar, int w, size_t* out_len);

// The P-256 kernel method (p256_vector.cc). booth_recode_w5/w7 return
// twice the digit plus the sign bit.
unsigned booth_recode_w5(unsigned in);
unsigned booth_recode_w7(unsigned in);

// Point encoding (oct.cc).
size_t ec_GFp_simple_point2oct(const EC_GROUP*, const EC_POINT*, point_conversion_form_t,
                               uint8_t* buf, size_t len, BN_CTX*);
int ec_GFp_simple_oct2point(const EC_GROUP*, EC_POINT*, const uint8_t* buf, size_t len,
                            BN_CTX*);
int ec_GFp_simple_set_compressed_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                             int y_bit, BN_CTX*);

}  // extern "C"

#endif  // CRYPTO_EC_INTERNAL_H_
