#include "crypto/rsa/rsa_asn1.h"

#include <assert.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "crypto/asn1/tasn_alloc.h"
#include "crypto/asn1/tasn_dec.h"
#include "crypto/asn1/tasn_enc.h"
#include "crypto/bn/ctx.h"
#include "crypto/err/err.h"
#include "crypto/mem.h"

namespace {

constexpr uint64_t kVersionTwoPrime = 0;
constexpr uint64_t kVersionMulti = 1;

int ParseInteger(CBS* cbs, BIGNUM** out, bool lenient) {
  assert(*out == nullptr);
  *out = BN_new();
  if (*out == nullptr) return 0;
  return lenient ? BN_cbs2unsigned_buggy(cbs, *out) : BN_cbs2unsigned(cbs, *out);
}

int MarshalInteger(CBB* cbb, const BIGNUM* bn) {
  if (bn == nullptr) {
    TESSEL_PUT_ERROR(RSA, RSA_R_VALUE_MISSING);
    return 0;
  }
  return BN_bn2cbb(cbb, bn);
}

RSA* ParsePublicKey(CBS* cbs, bool lenient_modulus) {
  RSA* ret = RSA_new();
  if (ret == nullptr) return nullptr;
  CBS child;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_SEQUENCE) ||
      !ParseInteger(&child, &ret->n, lenient_modulus) ||
      !ParseInteger(&child, &ret->e, false) || CBS_len(&child) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    RSA_free(ret);
    return nullptr;
  }
  if (!BN_is_odd(ret->e) || BN_num_bits(ret->e) < 2) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_RSA_PARAMETERS);
    RSA_free(ret);
    return nullptr;
  }
  return ret;
}

// One OtherPrimeInfo, or null (error queued).
RSA_additional_prime* ParseAdditionalPrime(CBS* cbs) {
  auto* ret = static_cast<RSA_additional_prime*>(calloc(1, sizeof(RSA_additional_prime)));
  if (ret == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  CBS child;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_SEQUENCE) ||
      !ParseInteger(&child, &ret->prime, false) || !ParseInteger(&child, &ret->exp, false) ||
      !ParseInteger(&child, &ret->coeff, false) || CBS_len(&child) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    RSA_additional_prime_free(ret);
    return nullptr;
  }
  return ret;
}

// The otherPrimeInfos into rsa->additional_primes, each with r the
// product of the primes before it: 1 or 0 (error queued).
int ParseAdditionalPrimes(CBS* child, RSA* ret) {
  CBS other_prime_infos;
  if (!CBS_get_asn1(child, &other_prime_infos, CBS_ASN1_SEQUENCE) ||
      CBS_len(&other_prime_infos) == 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    return 0;
  }
  ret->additional_primes = sk_RSA_additional_prime_new_null();
  if (ret->additional_primes == nullptr) {
    TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* product_of_primes_so_far = BN_new();
  int ok = 0;
  if (ctx == nullptr || product_of_primes_so_far == nullptr ||
      !BN_mul(product_of_primes_so_far, ret->p, ret->q, ctx)) {
    goto err;
  }
  while (CBS_len(&other_prime_infos) > 0) {
    RSA_additional_prime* ap = ParseAdditionalPrime(&other_prime_infos);
    if (ap == nullptr) goto err;
    if (!sk_RSA_additional_prime_push(ret->additional_primes, ap)) {
      TESSEL_PUT_ERROR(RSA, ERR_R_MALLOC_FAILURE);
      RSA_additional_prime_free(ap);
      goto err;
    }
    ap->r = BN_dup(product_of_primes_so_far);
    if (ap->r == nullptr || !BN_mul(product_of_primes_so_far, product_of_primes_so_far,
                                    ap->prime, ctx)) {
      goto err;
    }
  }
  ok = 1;
err:
  BN_CTX_free(ctx);
  BN_free(product_of_primes_so_far);
  return ok;
}

// The classic writing convention over a to-bytes function.
int I2d(int (*to_bytes)(uint8_t**, size_t*, const RSA*), const RSA* in, uint8_t** outp) {
  uint8_t* der;
  size_t der_len;
  if (!to_bytes(&der, &der_len, in)) return -1;
  if (der_len > INT_MAX) {
    TESSEL_PUT_ERROR(RSA, ERR_R_OVERFLOW);
    free(der);
    return -1;
  }
  if (outp != nullptr) {
    if (*outp == nullptr) {
      *outp = der;
      der = nullptr;
    } else {
      memcpy(*outp, der, der_len);
      *outp += der_len;
    }
  }
  free(der);
  return static_cast<int>(der_len);
}

RSA* D2i(RSA* (*parse)(CBS*), RSA** out, const uint8_t** inp, long len) {
  if (len < 0) return nullptr;
  CBS cbs;
  CBS_init(&cbs, *inp, static_cast<size_t>(len));
  RSA* ret = parse(&cbs);
  if (ret == nullptr) return nullptr;
  if (out != nullptr) {
    RSA_free(*out);
    *out = ret;
  }
  *inp = CBS_data(&cbs);
  return ret;
}

// A to-bytes function over a marshaller.
int ToBytes(int (*marshal)(CBB*, const RSA*), uint8_t** out_bytes, size_t* out_len,
            const RSA* rsa) {
  CBB cbb;
  CBB_zero(&cbb);
  // A failing marshaller has reported the encoding error itself.
  if (!CBB_init(&cbb, 0) || !marshal(&cbb, rsa)) {
    CBB_cleanup(&cbb);
    return 0;
  }
  if (!CBB_finish(&cbb, out_bytes, out_len)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
    CBB_cleanup(&cbb);
    return 0;
  }
  return 1;
}

// A reader over a whole buffer.
RSA* FromBytes(RSA* (*parse)(CBS*), const uint8_t* in, size_t in_len) {
  CBS cbs;
  CBS_init(&cbs, in, in_len);
  RSA* ret = parse(&cbs);
  if (ret == nullptr) return nullptr;
  if (CBS_len(&cbs) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    RSA_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

extern "C" {

RSA* RSA_parse_public_key(CBS* cbs) { return ParsePublicKey(cbs, false); }

RSA* RSA_parse_public_key_buggy(CBS* cbs) { return ParsePublicKey(cbs, true); }

RSA* RSA_public_key_from_bytes(const uint8_t* in, size_t in_len) {
  return FromBytes(RSA_parse_public_key, in, in_len);
}

int RSA_marshal_public_key(CBB* cbb, const RSA* rsa) {
  CBB child;
  if (!CBB_add_asn1(cbb, &child, CBS_ASN1_SEQUENCE) || !MarshalInteger(&child, rsa->n) ||
      !MarshalInteger(&child, rsa->e) || !CBB_flush(cbb)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
    return 0;
  }
  return 1;
}

int RSA_public_key_to_bytes(uint8_t** out_bytes, size_t* out_len, const RSA* rsa) {
  return ToBytes(RSA_marshal_public_key, out_bytes, out_len, rsa);
}

RSA* RSA_parse_private_key(CBS* cbs) {
  RSA* ret = RSA_new();
  if (ret == nullptr) return nullptr;
  CBS child;
  uint64_t version;
  if (!CBS_get_asn1(cbs, &child, CBS_ASN1_SEQUENCE) || !CBS_get_asn1_uint64(&child, &version)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    goto err;
  }
  if (version != kVersionTwoPrime && version != kVersionMulti) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_VERSION);
    goto err;
  }
  if (!ParseInteger(&child, &ret->n, false) || !ParseInteger(&child, &ret->e, false) ||
      !ParseInteger(&child, &ret->d, false) || !ParseInteger(&child, &ret->p, false) ||
      !ParseInteger(&child, &ret->q, false) || !ParseInteger(&child, &ret->dmp1, false) ||
      !ParseInteger(&child, &ret->dmq1, false) || !ParseInteger(&child, &ret->iqmp, false)) {
    goto err;
  }
  if (version == kVersionMulti && CBS_peek_asn1_tag(&child, CBS_ASN1_SEQUENCE) &&
      !ParseAdditionalPrimes(&child, ret)) {
    goto err;
  }
  if (CBS_len(&child) != 0) {
    TESSEL_PUT_ERROR(RSA, RSA_R_BAD_ENCODING);
    goto err;
  }
  return ret;
err:
  RSA_free(ret);
  return nullptr;
}

RSA* RSA_private_key_from_bytes(const uint8_t* in, size_t in_len) {
  return FromBytes(RSA_parse_private_key, in, in_len);
}

int RSA_marshal_private_key(CBB* cbb, const RSA* rsa) {
  const size_t num_primes = sk_RSA_additional_prime_num(rsa->additional_primes);
  const uint64_t version = num_primes > 0 ? kVersionMulti : kVersionTwoPrime;
  // Child builders stay in use until the final flush: they live here.
  CBB child, other_prime_infos, other_prime_info;
  if (!CBB_add_asn1(cbb, &child, CBS_ASN1_SEQUENCE) || !CBB_add_asn1_uint64(&child, version) ||
      !MarshalInteger(&child, rsa->n) || !MarshalInteger(&child, rsa->e) ||
      !MarshalInteger(&child, rsa->d) || !MarshalInteger(&child, rsa->p) ||
      !MarshalInteger(&child, rsa->q) || !MarshalInteger(&child, rsa->dmp1) ||
      !MarshalInteger(&child, rsa->dmq1) || !MarshalInteger(&child, rsa->iqmp)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
    return 0;
  }
  if (version == kVersionMulti) {
    if (!CBB_add_asn1(&child, &other_prime_infos, CBS_ASN1_SEQUENCE)) {
      TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
      return 0;
    }
    for (size_t i = 0; i < num_primes; i++) {
      const RSA_additional_prime* ap = sk_RSA_additional_prime_value(rsa->additional_primes, i);
      if (!CBB_add_asn1(&other_prime_infos, &other_prime_info, CBS_ASN1_SEQUENCE) ||
          !MarshalInteger(&other_prime_info, ap->prime) ||
          !MarshalInteger(&other_prime_info, ap->exp) ||
          !MarshalInteger(&other_prime_info, ap->coeff)) {
        TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
        return 0;
      }
    }
  }
  if (!CBB_flush(cbb)) {
    TESSEL_PUT_ERROR(RSA, RSA_R_ENCODE_ERROR);
    return 0;
  }
  return 1;
}

int RSA_private_key_to_bytes(uint8_t** out_bytes, size_t* out_len, const RSA* rsa) {
  return ToBytes(RSA_marshal_private_key, out_bytes, out_len, rsa);
}

RSA* d2i_RSAPublicKey(RSA** out, const uint8_t** inp, long len) {
  return D2i(RSA_parse_public_key, out, inp, len);
}

RSA* d2i_RSAPrivateKey(RSA** out, const uint8_t** inp, long len) {
  return D2i(RSA_parse_private_key, out, inp, len);
}

int i2d_RSAPublicKey(const RSA* in, uint8_t** outp) {
  return I2d(RSA_public_key_to_bytes, in, outp);
}

int i2d_RSAPrivateKey(const RSA* in, uint8_t** outp) {
  return I2d(RSA_private_key_to_bytes, in, outp);
}

RSA* RSAPublicKey_dup(const RSA* rsa) {
  uint8_t* der;
  size_t der_len;
  if (!RSA_public_key_to_bytes(&der, &der_len, rsa)) return nullptr;
  RSA* ret = RSA_public_key_from_bytes(der, der_len);
  free(der);
  return ret;
}

RSA* RSAPrivateKey_dup(const RSA* rsa) {
  uint8_t* der;
  size_t der_len;
  if (!RSA_private_key_to_bytes(&der, &der_len, rsa)) return nullptr;
  RSA* ret = RSA_private_key_from_bytes(der, der_len);
  TESSEL_cleanse(der, der_len);
  free(der);
  return ret;
}

}  // extern "C"

namespace {

constexpr unsigned long kExplicitOptional =
    ASN1_TPL_EXPLICIT | ASN1_TPL_OPTIONAL | V_ASN1_CONTEXT_SPECIFIC;

const ASN1_TEMPLATE kPssParamsFields[] = {
    {kExplicitOptional, 0, offsetof(RSA_PSS_PARAMS, hashAlgorithm), "hashAlgorithm",
     &X509_ALGOR_it},
    {kExplicitOptional, 1, offsetof(RSA_PSS_PARAMS, maskGenAlgorithm), "maskGenAlgorithm",
     &X509_ALGOR_it},
    {kExplicitOptional, 2, offsetof(RSA_PSS_PARAMS, saltLength), "saltLength", &ASN1_INTEGER_it},
    {kExplicitOptional, 3, offsetof(RSA_PSS_PARAMS, trailerField), "trailerField",
     &ASN1_INTEGER_it},
};

}  // namespace

extern "C" {

const ASN1_ITEM RSA_PSS_PARAMS_it = {ASN1_ITYPE_SEQUENCE,    V_ASN1_SEQUENCE, kPssParamsFields, 4,
                                     nullptr, sizeof(RSA_PSS_PARAMS), "RSA_PSS_PARAMS"};

ASN1_DEFINE_ITEM_FUNCTIONS(RSA_PSS_PARAMS, RSA_PSS_PARAMS_it)

}  // extern "C"
