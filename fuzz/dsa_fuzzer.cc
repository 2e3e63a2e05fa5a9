// DSA's DER readers from outside bytes. The first byte picks the form
// (signature, private key, parameters, public key). A value read writes
// back in a form that reads to the same value, so writing is a fixed point
// after one pass; a signature also goes through the strict verifier, which
// accepts only inputs equal to their own re-encoding and gives no error
// verdict for them under a valid key.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "base/logging.h"
#include "crypto/dsa/dsa.h"
#include "crypto/err/err.h"

namespace {

// The key of the example of FIPS 186-2, Appendix 5.
DSA* ExampleKey() {
  DSA* dsa = DSA_new();
  CHECK(dsa != nullptr);
  CHECK(BN_hex2bn(&dsa->p,
                  "8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7"
                  "210eafc2e9adac32ab7aac49693dfbf83724c2ec0736ee31c80291") > 0);
  CHECK(BN_hex2bn(&dsa->q, "c773218c737ec8ee993b4f2ded30f48edace915f") > 0);
  CHECK(BN_hex2bn(&dsa->g,
                  "626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa"
                  "24babf58e5b79521925c9cc42e9f6f464b088cc572af53e6d78802") > 0);
  CHECK(BN_hex2bn(&dsa->pub_key,
                  "19131871d75b1612a819f29d78d1b0d7346f7aa77bb62a859bfd6c5675da9d212d3a36ef16"
                  "72ef660b8c7c255cc0ec74858fba33f44c06699630a76b030ee333") > 0);
  return dsa;
}

template <typename T>
struct Form {
  T* (*read)(T**, const uint8_t**, long);
  int (*write)(const T*, uint8_t**);
  void (*release)(T*);
};

template <typename T>
std::string Write(const Form<T>& form, const T* value) {
  uint8_t* der = nullptr;
  const int len = form.write(value, &der);
  CHECK_GT(len, 0);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(len));
  free(der);
  return out;
}

// Reads in; returns its first writing, which must read again to a value
// that writes the same, or "" when in does not read.
template <typename T>
std::string CheckFixedPoint(const Form<T>& form, const std::string& in,
                            bool (*writable)(const T*)) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
  T* value = form.read(nullptr, &p, static_cast<long>(in.size()));
  if (value == nullptr) return "";
  CHECK(p <= reinterpret_cast<const uint8_t*>(in.data()) + in.size());
  if (!writable(value)) {
    form.release(value);
    return "";
  }
  const std::string once = Write(form, value);
  form.release(value);
  p = reinterpret_cast<const uint8_t*>(once.data());
  T* again = form.read(nullptr, &p, static_cast<long>(once.size()));
  CHECK(again != nullptr);
  CHECK(p == reinterpret_cast<const uint8_t*>(once.data()) + once.size());
  CHECK(Write(form, again) == once);
  form.release(again);
  return once;
}

bool Always(const DSA_SIG*) { return true; }
// The version 0x7fffffff stands for an absent field and is not written,
// so such a key cannot be read back.
bool HasVersion(const DSA* dsa) { return dsa->version != 0x7fffffff; }
bool AlwaysDsa(const DSA*) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DSA* const key = ExampleKey();
  if (size == 0) return 0;
  const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      const Form<DSA_SIG> form = {d2i_DSA_SIG, i2d_DSA_SIG, DSA_SIG_free};
      const std::string der = CheckFixedPoint(form, in, Always);
      const uint8_t digest[20] = {1, 2, 3};
      const int verdict = DSA_verify(0, digest, sizeof(digest),
                                     reinterpret_cast<const uint8_t*>(in.data()), in.size(), key);
      // Anything but the exact DER form is refused before the check.
      if (der.empty() || der != in) CHECK_EQ(verdict, -1);
      if (!der.empty() && der == in) CHECK(verdict == 0 || verdict == 1);
      break;
    }
    case 1:
      CheckFixedPoint(Form<DSA>{d2i_DSAPrivateKey, i2d_DSAPrivateKey, DSA_free}, in, HasVersion);
      break;
    case 2:
      CheckFixedPoint(Form<DSA>{d2i_DSAparams, i2d_DSAparams, DSA_free}, in, AlwaysDsa);
      break;
    default:
      CheckFixedPoint(Form<DSA>{d2i_DSAPublicKey, i2d_DSAPublicKey, DSA_free}, in, AlwaysDsa);
      break;
  }
  ERR_clear_error();
  return 0;
}
