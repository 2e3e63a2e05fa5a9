// The MPI reader: every accepted input is a value whose written MPI form
// reads back to the same value, at the length the writer announces.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "base/logging.h"
#include "crypto/bn/bn.h"
#include "crypto/err/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BIGNUM* bn = BN_mpi2bn(data, size, nullptr);
  if (bn == nullptr) {
    ERR_clear_error();
    return 0;
  }
  CHECK(!(BN_is_zero(bn) && BN_is_negative(bn)));
  const size_t len = BN_bn2mpi(bn, nullptr);
  CHECK_LE(len, size + 1);  // at most a zero byte added for the sign
  std::vector<uint8_t> out(len);
  CHECK_EQ(BN_bn2mpi(bn, out.data()), len);
  BIGNUM* back = BN_mpi2bn(out.data(), out.size(), nullptr);
  CHECK(back != nullptr);
  CHECK_EQ(BN_cmp(back, bn), 0);
  // The writer's form is canonical: writing again gives the same bytes.
  std::vector<uint8_t> again(BN_bn2mpi(back, nullptr));
  BN_bn2mpi(back, again.data());
  CHECK(again == out);
  BN_free(back);
  BN_free(bn);
  return 0;
}
