#include "security/util/cert.h"

#include <string.h>

#include <memory>
#include <vector>

#include "testing/test.h"

namespace {

// Three certificates, each with one reference held by the test and one
// extra reference that a stack holder may give back; the counts show
// whether it did.
struct Certificates {
  Certificates() {
    for (X509*& x : certs) {
      x = X509_new();
      REQUIRE(x != nullptr);
      X509_up_ref(x);
    }
  }
  ~Certificates() {
    for (X509* x : certs) {
      while (x->ref_count.load() > 1) X509_free(x);
      X509_free(x);
    }
  }

  // A new stack of the three certificates with a null slot among them.
  stack_st_X509* NewStack() {
    stack_st_X509* stack = sk_X509_new_null();
    REQUIRE(stack != nullptr);
    REQUIRE(sk_X509_push(stack, certs[0]) != 0);
    REQUIRE(sk_X509_push(stack, nullptr) != 0);
    REQUIRE(sk_X509_push(stack, certs[1]) != 0);
    REQUIRE(sk_X509_push(stack, certs[2]) != 0);
    return stack;
  }

  std::vector<uint32_t> Counts() const {
    std::vector<uint32_t> counts;
    for (X509* x : certs) counts.push_back(x->ref_count.load());
    return counts;
  }

  X509* certs[3];
};

TEST_CASE("scoped_ptr_tessel_x509_stack frees the stack and leaves the certificates") {
  Certificates c;
  stack_st_X509* stack = c.NewStack();
  {
    scoped_ptr_tessel_x509_stack holder(stack);
    EXPECT(holder.get() == stack);
  }
  EXPECT_EQ(c.Counts(), (std::vector<uint32_t>{2, 2, 2}));
}

TEST_CASE("deleting through the base runs the derived holder's release") {
  Certificates c;
  std::unique_ptr<internal_X509_stack_base> holder(new scoped_ptr_tessel_x509_stack(c.NewStack()));
  holder.reset();
  EXPECT_EQ(c.Counts(), (std::vector<uint32_t>{2, 2, 2}));
}

TEST_CASE("a holder that owns its certificates gives back one reference of each") {
  Certificates c;
  { internal_X509_stack_base holder(c.NewStack(), true); }
  EXPECT_EQ(c.Counts(), (std::vector<uint32_t>{1, 1, 1}));
}

TEST_CASE("a holder of no stack releases nothing") {
  { scoped_ptr_tessel_x509_stack holder(nullptr); }
  { internal_X509_stack_base holder(nullptr, true); }
}

TEST_CASE("x509_name_free releases library-allocated text and ignores null") {
  x509_name_free(strdup("/C=US/O=Example/CN=host"));
  x509_name_free(nullptr);
}

}  // namespace
