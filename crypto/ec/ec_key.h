// Elliptic-curve keys: a group, a public point and an optional private
// scalar below the group order, with the encoding preferences of the
// private-key format, application data and, for keys held outside the
// library, an ECDSA method of hooks.
//
//   EC_KEY* key = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
//   if (!EC_KEY_generate_key(key)) ...;
//   EC_KEY_free(key);
//
// The reference count is atomic; everything else is unguarded: a fully
// built key may be read (signing, verifying) by many threads at once but
// must not be changed while in use.
#ifndef CRYPTO_EC_EC_KEY_H_
#define CRYPTO_EC_EC_KEY_H_

#include "crypto/bn/bn.h"
#include "crypto/ec/ec.h"
#include "crypto/engine/engine.h"
#include "crypto/ex_data.h"
#include "crypto/refcount.h"

extern "C" {

// Bits of encoding_flags: leave the curve parameters, or the public key,
// out of the private-key encoding.
#define EC_PKEY_NO_PARAMETERS 0x001
#define EC_PKEY_NO_PUBKEY 0x002

struct ec_key_st {
  int version;
  EC_GROUP* group;          // owned
  EC_POINT* public_point;   // owned
  BIGNUM* private_scalar;   // owned, wiped on release; below the group order
  unsigned encoding_flags;  // EC_PKEY_
  point_conversion_form_t conversion_form;
  CRYPTO_refcount_t ref_count;  // atomic
  int flags;
  ECDSA_METHOD* ecdsa_meth;  // referenced, or null
  CRYPTO_EX_DATA ex_data;
};

EC_KEY* EC_KEY_new(void);
EC_KEY* EC_KEY_new_method(const ENGINE* engine);
EC_KEY* EC_KEY_new_by_curve_name(int nid);
void EC_KEY_free(EC_KEY* key);
int EC_KEY_up_ref(EC_KEY* key);
EC_KEY* EC_KEY_copy(EC_KEY* dest, const EC_KEY* src);
EC_KEY* EC_KEY_dup(const EC_KEY* src);
int EC_KEY_is_opaque(const EC_KEY* key);
const EC_GROUP* EC_KEY_get0_group(const EC_KEY* key);
int EC_KEY_set_group(EC_KEY* key, const EC_GROUP* group);
const BIGNUM* EC_KEY_get0_private_key(const EC_KEY* key);
int EC_KEY_set_private_key(EC_KEY* key, const BIGNUM* priv);
const EC_POINT* EC_KEY_get0_public_key(const EC_KEY* key);
int EC_KEY_set_public_key(EC_KEY* key, const EC_POINT* pub);
unsigned EC_KEY_get_enc_flags(const EC_KEY* key);
void EC_KEY_set_enc_flags(EC_KEY* key, unsigned flags);
point_conversion_form_t EC_KEY_get_conv_form(const EC_KEY* key);
void EC_KEY_set_conv_form(EC_KEY* key, point_conversion_form_t form);
void EC_KEY_set_asn1_flag(EC_KEY* key, int flag);
int EC_KEY_check_key(const EC_KEY* key);
int EC_KEY_set_public_key_affine_coordinates(EC_KEY* key, BIGNUM* x, BIGNUM* y);
int EC_KEY_generate_key(EC_KEY* key);
int EC_KEY_get_ex_new_index(long argl, void* argp, CRYPTO_EX_unused* unused,
                            CRYPTO_EX_dup* dup_func, CRYPTO_EX_free* free_func);
int EC_KEY_set_ex_data(EC_KEY* key, int index, void* arg);
void* EC_KEY_get_ex_data(const EC_KEY* key, int index);

}  // extern "C"

#endif  // CRYPTO_EC_EC_KEY_H_
