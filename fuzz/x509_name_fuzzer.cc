// Distinguished names over outside bytes. A name that reads writes back
// the very bytes it was read from, its copy writes them too with the same
// canonical encoding (reading it needs a spare byte when it ends in a
// long-form length of an empty element), and once marked modified it
// re-encodes from its entries to DER that reads back to as many entries.
// (The canonical form may change on that pass: an INTEGER-like value with
// redundant leading octets loses one per pass.)
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/err/err.h"
#include "crypto/x509/x_name.h"

namespace {

std::string Der(const X509_NAME* name) {
  unsigned char* out = nullptr;
  const int len = i2d_X509_NAME(name, &out);
  CHECK_GT(len, 0);
  std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(len));
  free(out);
  return der;
}

std::string Canon(const X509_NAME* name) {
  return std::string(reinterpret_cast<const char*>(name->canon_bytes),
                     static_cast<size_t>(name->canon_length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(size));
  if (name == nullptr) {
    CHECK(p == data);
    ERR_clear_error();
    return 0;
  }
  const size_t used = static_cast<size_t>(p - data);
  CHECK_EQ(Der(name), std::string(reinterpret_cast<const char*>(data), used));
  X509_NAME* copy = X509_NAME_dup(name);
  if (copy == nullptr) {
    // The header reader wants a byte after a long-form length, which an
    // encoding ending in an empty element's does not have: with a spare
    // byte it reads.
    ERR_clear_error();
    const std::string spare = Der(name) + '\0';
    const unsigned char* r = reinterpret_cast<const unsigned char*>(spare.data());
    copy = d2i_X509_NAME(nullptr, &r, static_cast<long>(spare.size()));
  }
  CHECK(copy != nullptr);
  CHECK_EQ(Der(copy), Der(name));
  CHECK_EQ(Canon(copy), Canon(name));
  X509_NAME_free(copy);

  name->modified = 1;
  const std::string fresh = Der(name);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(fresh.data());
  X509_NAME* again = d2i_X509_NAME(nullptr, &q, static_cast<long>(fresh.size()));
  CHECK(again != nullptr);
  CHECK_EQ(X509_NAME_entry_count(again), X509_NAME_entry_count(name));
  CHECK_EQ(Der(again), fresh);
  X509_NAME_free(again);
  X509_NAME_free(name);
  ERR_clear_error();
  return 0;
}
