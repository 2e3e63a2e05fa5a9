// RSA key readers over outside DER: a public key the strict reader accepts
// writes back to exactly the bytes it consumed, the lenient reader accepts
// all that the strict one does with the same numbers, and a private key
// writes to an encoding that reads back to the same numbers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/logging.h"
#include "crypto/err/err.h"
#include "crypto/rsa/rsa_asn1.h"

namespace {

void CheckPublic(const uint8_t* data, size_t size) {
  CBS cbs;
  CBS_init(&cbs, data, size);
  RSA* strict = RSA_parse_public_key(&cbs);
  const size_t consumed = size - CBS_len(&cbs);
  CBS_init(&cbs, data, size);
  RSA* lenient = RSA_parse_public_key_buggy(&cbs);
  if (strict != nullptr) {
    CHECK(lenient != nullptr);
    CHECK_EQ(BN_cmp(strict->n, lenient->n), 0);
    CHECK_EQ(BN_cmp(strict->e, lenient->e), 0);
    uint8_t* der;
    size_t der_len;
    CHECK(RSA_public_key_to_bytes(&der, &der_len, strict));
    CHECK_EQ(der_len, consumed);
    CHECK_EQ(memcmp(der, data, der_len), 0);
    free(der);
  }
  RSA_free(strict);
  RSA_free(lenient);
}

void CheckPrivate(const uint8_t* data, size_t size) {
  CBS cbs;
  CBS_init(&cbs, data, size);
  RSA* rsa = RSA_parse_private_key(&cbs);
  if (rsa == nullptr) return;
  uint8_t* der;
  size_t der_len;
  CHECK(RSA_private_key_to_bytes(&der, &der_len, rsa));
  RSA* back = RSA_private_key_from_bytes(der, der_len);
  CHECK(back != nullptr);
  for (auto field : {&RSA::n, &RSA::e, &RSA::d, &RSA::p, &RSA::q, &RSA::dmp1, &RSA::dmq1,
                     &RSA::iqmp}) {
    CHECK_EQ(BN_cmp(rsa->*field, back->*field), 0);
  }
  const size_t primes = sk_RSA_additional_prime_num(rsa->additional_primes);
  CHECK_EQ(sk_RSA_additional_prime_num(back->additional_primes), primes);
  for (size_t i = 0; i < primes; i++) {
    const RSA_additional_prime* a = sk_RSA_additional_prime_value(rsa->additional_primes, i);
    const RSA_additional_prime* b = sk_RSA_additional_prime_value(back->additional_primes, i);
    CHECK_EQ(BN_cmp(a->prime, b->prime), 0);
    CHECK_EQ(BN_cmp(a->r, b->r), 0);
  }
  free(der);
  RSA_free(back);
  RSA_free(rsa);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckPublic(data, size);
  CheckPrivate(data, size);
  ERR_clear_error();
  return 0;
}
