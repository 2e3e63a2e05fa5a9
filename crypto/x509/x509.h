// X509: one certificate of the crypto library, shared by reference. A
// certificate is born with one reference (X509_new); every further holder
// takes one with X509_up_ref and gives it back with X509_free, from any
// thread; the last X509_free releases the certificate.
//
// The record holds its reference count only so far: the certificate's
// fields and their encodings wait for the certificate code.
#ifndef CRYPTO_X509_X509_H_
#define CRYPTO_X509_X509_H_

#include <stdint.h>

#include <atomic>

#include "crypto/stack/stack.h"

struct x509_st {
  std::atomic<uint32_t> ref_count;  // 1 at creation; updated atomically
};
typedef x509_st X509;

// A certificate with one reference, or null when memory runs out.
X509* X509_new();
// Adds a reference and returns x.
X509* X509_up_ref(X509* x);
// Drops a reference; the last one releases the certificate. Null is ignored.
void X509_free(X509* x);

DEFINE_STACK_OF(X509)

#endif  // CRYPTO_X509_X509_H_
