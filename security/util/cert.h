// Holders that release what the crypto library hands out for certificates:
// stacks of certificates, and the one-line text form of a certificate name.
//
//   scoped_ptr_tessel_x509_stack untrusted(sk_X509_new_null());
//   sk_X509_push(untrusted.get(), intermediate);     // borrowed, not owned
//   ... verify with untrusted.get() ...              // stack freed at scope end
//
// A holder belongs to one thread at a time.
#ifndef SECURITY_UTIL_CERT_H_
#define SECURITY_UTIL_CERT_H_

#include "crypto/x509/x509.h"

// Holds a certificate stack and frees it when destroyed: with the
// certificates in it (one reference each) when they belong to the holder,
// else only the stack.
class internal_X509_stack_base {
 public:
  internal_X509_stack_base(stack_st_X509* stack, bool owns_certificates)
      : stack_(stack), owns_certificates_(owns_certificates) {}
  internal_X509_stack_base(const internal_X509_stack_base&) = delete;
  internal_X509_stack_base& operator=(const internal_X509_stack_base&) = delete;
  virtual ~internal_X509_stack_base();

  stack_st_X509* get() const { return stack_; }

 private:
  stack_st_X509* stack_;  // owned; may be null
  bool owns_certificates_;
};

// Owns a stack of borrowed certificates, such as the intermediates handed
// to chain verification: only the stack is freed, the certificates stay
// with their owners.
class scoped_ptr_tessel_x509_stack : public internal_X509_stack_base {
 public:
  explicit scoped_ptr_tessel_x509_stack(stack_st_X509* stack)
      : internal_X509_stack_base(stack, false) {}
};

// Releases a one-line certificate name text that the crypto library
// allocated; null is ignored.
void x509_name_free(char* name);

#endif  // SECURITY_UTIL_CERT_H_
