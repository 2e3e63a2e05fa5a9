// Elliptic curves over prime fields: curve groups (short Weierstrass
// y^2 = x^3 + ax + b with generator, order and cofactor), points, and the
// point operations of key exchange and signatures.
//
//   EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
//   EC_POINT* q = EC_POINT_new(group);
//   EC_POINT_mul(group, q, k, nullptr, nullptr, ctx);      // q = k*G
//   EC_POINT_point2oct(group, q, POINT_CONVERSION_UNCOMPRESSED, buf, 65, ctx);
//
// Groups and points carry no lock: one object must not be changed by two
// threads at once, but a group may be read by many. The scalar-field
// Montgomery contexts of the built-in curves are built once per process
// and shared read-only. Errors go to the calling thread's queue (ERR_LIB_EC).
#ifndef CRYPTO_EC_EC_H_
#define CRYPTO_EC_EC_H_

#include <stddef.h>
#include <stdint.h>

#include "crypto/bn/bn.h"
#include "crypto/bn/ctx.h"

extern "C" {

#define EC_R_BUFFER_TOO_SMALL 100
#define EC_R_COORDINATES_OUT_OF_RANGE 101
#define EC_R_D2I_ECPKPARAMETERS_FAILURE 102
#define EC_R_EC_GROUP_NEW_BY_NAME_FAILURE 103
#define EC_R_GROUP2PKPARAMETERS_FAILURE 104
#define EC_R_I2D_ECPKPARAMETERS_FAILURE 105
#define EC_R_INCOMPATIBLE_OBJECTS 106
#define EC_R_INVALID_COMPRESSED_POINT 107
#define EC_R_INVALID_COMPRESSION_BIT 108
#define EC_R_INVALID_ENCODING 109
#define EC_R_INVALID_FIELD 110
#define EC_R_INVALID_FORM 111
#define EC_R_INVALID_GROUP_ORDER 112
#define EC_R_INVALID_PRIVATE_KEY 113
#define EC_R_MISSING_PARAMETERS 114
#define EC_R_MISSING_PRIVATE_KEY 115
#define EC_R_NON_NAMED_CURVE 116
#define EC_R_NOT_INITIALIZED 117
#define EC_R_PKPARAMETERS2GROUP_FAILURE 118
#define EC_R_POINT_AT_INFINITY 119
#define EC_R_POINT_IS_NOT_ON_CURVE 120
#define EC_R_SLOT_FULL 121
#define EC_R_UNDEFINED_GENERATOR 122
#define EC_R_UNKNOWN_GROUP 123
#define EC_R_UNKNOWN_ORDER 124
#define EC_R_WRONG_ORDER 125
#define EC_R_BIGNUM_OUT_OF_RANGE 126
#define EC_R_WRONG_CURVE_PARAMETERS 127

// Curve identifiers of the built-in curves (object registry numbers).
#define NID_X9_62_prime256v1 415
#define NID_secp224r1 713
#define NID_secp384r1 715
#define NID_secp521r1 716
#define NID_X9_62_prime_field 406

typedef enum {
  POINT_CONVERSION_COMPRESSED = 2,
  POINT_CONVERSION_UNCOMPRESSED = 4,
} point_conversion_form_t;

typedef struct ec_method_st EC_METHOD;
typedef struct ec_group_st EC_GROUP;
typedef struct ec_point_st EC_POINT;

typedef struct {
  int nid;
  const char* comment;
} EC_builtin_curve;

// Groups.
EC_GROUP* EC_GROUP_new_curve_GFp(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
EC_GROUP* EC_GROUP_new_by_curve_name(int nid);
void EC_GROUP_free(EC_GROUP* group);
EC_GROUP* EC_GROUP_dup(const EC_GROUP* group);
// 0 when both are the same named curve, 1 otherwise.
int EC_GROUP_cmp(const EC_GROUP* a, const EC_GROUP* b, BN_CTX* ignored);
int EC_GROUP_set_generator(EC_GROUP* group, const EC_POINT* generator, const BIGNUM* order,
                           const BIGNUM* cofactor);
const EC_POINT* EC_GROUP_get0_generator(const EC_GROUP* group);
const BIGNUM* EC_GROUP_get0_order(const EC_GROUP* group);
int EC_GROUP_get_order(const EC_GROUP* group, BIGNUM* order, BN_CTX* ctx);
int EC_GROUP_get_cofactor(const EC_GROUP* group, BIGNUM* cofactor, BN_CTX* ctx);
int EC_GROUP_get_curve_GFp(const EC_GROUP* group, BIGNUM* out_p, BIGNUM* out_a, BIGNUM* out_b,
                           BN_CTX* ctx);
int EC_GROUP_get_curve_name(const EC_GROUP* group);
unsigned EC_GROUP_get_degree(const EC_GROUP* group);
void EC_GROUP_set_asn1_flag(EC_GROUP* group, int flag);
// Only the uncompressed form exists; any other form ends the process.
void EC_GROUP_set_point_conversion_form(EC_GROUP* group, point_conversion_form_t form);
const EC_METHOD* EC_GROUP_method_of(const EC_GROUP* group);
int EC_METHOD_get_field_type(const EC_METHOD* method);
size_t EC_get_builtin_curves(EC_builtin_curve* out_curves, size_t max_num_curves);

// Points.
EC_POINT* EC_POINT_new(const EC_GROUP* group);
void EC_POINT_free(EC_POINT* point);
void EC_POINT_clear_free(EC_POINT* point);
int EC_POINT_copy(EC_POINT* dest, const EC_POINT* src);
EC_POINT* EC_POINT_dup(const EC_POINT* src, const EC_GROUP* group);
int EC_POINT_set_to_infinity(const EC_GROUP* group, EC_POINT* point);
int EC_POINT_is_at_infinity(const EC_GROUP* group, const EC_POINT* point);
// 1 on the curve, 0 not, -1 when the test failed.
int EC_POINT_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx);
// 0 equal, 1 different, -1 on error.
int EC_POINT_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx);
int EC_POINT_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx);
int EC_POINTs_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[], BN_CTX* ctx);
int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP* group, const EC_POINT* point,
                                        BIGNUM* x, BIGNUM* y, BN_CTX* ctx);
int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                        const BIGNUM* x, const BIGNUM* y, BN_CTX* ctx);
int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP* group, EC_POINT* point,
                                            const BIGNUM* x, int y_bit, BN_CTX* ctx);
size_t EC_POINT_point2oct(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, uint8_t* buf, size_t len, BN_CTX* ctx);
int EC_POINT_oct2point(const EC_GROUP* group, EC_POINT* point, const uint8_t* buf, size_t len,
                       BN_CTX* ctx);
int EC_POINT_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                 BN_CTX* ctx);
int EC_POINT_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx);
int EC_POINT_invert(const EC_GROUP* group, EC_POINT* a, BN_CTX* ctx);
// r = g_scalar*G + p_scalar*p; a missing term is left out.
int EC_POINT_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* g_scalar, const EC_POINT* p,
                 const BIGNUM* p_scalar, BN_CTX* ctx);

}  // extern "C"

#endif  // CRYPTO_EC_EC_H_
