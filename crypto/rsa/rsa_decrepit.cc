// RSA key generation with the exponent as a plain number, for older
// callers.
#include "crypto/bn/bn.h"
#include "crypto/rsa/rsa.h"

extern "C" {

RSA* RSA_generate_key(int bits, unsigned long e_value, void* callback, void* cb_arg) {
  if (callback != nullptr || cb_arg != nullptr) return nullptr;
  RSA* rsa = RSA_new();
  BIGNUM* e = BN_new();
  if (rsa == nullptr || e == nullptr || !BN_set_word(e, e_value) ||
      !RSA_generate_key_ex(rsa, bits, e, nullptr)) {
    BN_free(e);
    RSA_free(rsa);
    return nullptr;
  }
  BN_free(e);
  return rsa;
}

}  // extern "C"
