#include "security/util/cert.h"

#include <stdlib.h>

namespace {

void FreeCertificate(void* x) { X509_free(static_cast<X509*>(x)); }

}  // namespace

internal_X509_stack_base::~internal_X509_stack_base() {
  if (stack_ == nullptr) return;
  _STACK* stack = &stack_->stack;
  if (owns_certificates_) {
    sk_pop_free(stack, FreeCertificate);
  } else {
    sk_free(stack);
  }
}

void x509_name_free(char* name) { free(name); }
