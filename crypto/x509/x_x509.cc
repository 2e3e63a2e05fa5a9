#include "crypto/x509/x509.h"

#include <new>

X509* X509_new() { return new (std::nothrow) X509{1}; }

X509* X509_up_ref(X509* x) {
  x->ref_count.fetch_add(1, std::memory_order_relaxed);
  return x;
}

void X509_free(X509* x) {
  if (x == nullptr) return;
  // The release/acquire pair makes every holder's writes visible to the
  // thread that frees.
  if (x->ref_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete x;
}
