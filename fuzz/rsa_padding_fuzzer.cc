// RSA padding checks of outside blocks: the constant-time type 2 check
// agrees with a plain reading of the format, the type 1 check agrees with
// its own encoder, and whatever OAEP or PSS accepts stays within the block.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "crypto/err/err.h"
#include "crypto/rsa/padding.h"

namespace {

// 00 02, at least eight non-zero bytes, 00, the message: its offset or -1.
int PlainType2(const uint8_t* from, size_t flen) {
  if (flen < 11 || from[0] != 0 || from[1] != 2) return -1;
  for (size_t i = 2; i < flen; i++) {
    if (from[i] == 0) return i >= 10 ? static_cast<int>(i + 1) : -1;
  }
  return -1;
}

void CheckType2(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(size + 1);
  const int n = RSA_padding_check_PKCS1_type_2(out.data(), size, data, size);
  const int offset = PlainType2(data, size);
  if (offset < 0) {
    CHECK_EQ(n, -1);
    return;
  }
  CHECK_EQ(n, static_cast<int>(size) - offset);
  CHECK_EQ(memcmp(out.data(), data + offset, n), 0);
}

void CheckType1(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(size + 1);
  const int n = RSA_padding_check_PKCS1_type_1(out.data(), size, data, size);
  if (n < 0) return;
  // An accepted block is exactly what the encoder makes of its message.
  std::vector<uint8_t> again(size);
  CHECK_EQ(RSA_padding_add_PKCS1_type_1(again.data(), size, out.data(), n), 1);
  CHECK_EQ(memcmp(again.data(), data, size), 0);
}

void CheckOaep(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(size + 1);
  const int n = RSA_padding_check_PKCS1_OAEP_mgf1(out.data(), size, data, size, nullptr, 0,
                                                  nullptr, nullptr);
  if (n >= 0) CHECK_LE(static_cast<size_t>(n), size - 2 * 20 - 2);
}

void CheckPss(const uint8_t* data, size_t size) {
  if (size < 2) return;
  // The block is a signature under a modulus of its own size whose top
  // bits come from the first byte, so both the 1024- and 1025-bit layouts
  // are reached.
  RSA* rsa = RSA_new();
  CHECK(rsa != nullptr);
  rsa->n = BN_new();
  CHECK(BN_set_bit(rsa->n, static_cast<int>(8 * (size - 1) - (data[0] & 7))));
  const unsigned k = RSA_size(rsa);
  std::vector<uint8_t> em(k, 0);
  const size_t copy = std::min<size_t>(size - 1, k);
  memcpy(em.data() + k - copy, data + 1, copy);
  uint8_t m_hash[32] = {0};
  RSA_verify_PKCS1_PSS_mgf1(rsa, m_hash, EVP_sha256(), nullptr, em.data(), -2);
  RSA_free(rsa);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  CheckType2(data, size);
  CheckType1(data, size);
  CheckOaep(data, size);
  CheckPss(data, size);
  ERR_clear_error();
  return 0;
}
