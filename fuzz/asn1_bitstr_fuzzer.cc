// BIT STRING contents and BOOLEAN elements from outside bytes. Contents
// write back as the input with the unused bits cleared (and the count
// dropped when no bits are left); named bits set and
// cleared from the input match a plain set of bit numbers, and their DER
// contents read back to the same bits; a BOOLEAN read returns its content
// byte, which writes back as 01 01 and that byte.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>

#include "base/logging.h"
#include "crypto/asn1/a_bitstr.h"
#include "crypto/asn1/a_bool.h"
#include "crypto/err/err.h"

namespace {

std::string Contents(const ASN1_BIT_STRING* str) {
  const int len = i2c_ASN1_BIT_STRING(str, nullptr);
  std::string out(static_cast<size_t>(len), '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(&out[0]);
  CHECK_EQ(i2c_ASN1_BIT_STRING(str, &p), len);
  return out;
}

void CheckContents(const std::string& in) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  ASN1_BIT_STRING* str = c2i_ASN1_BIT_STRING(nullptr, &p, static_cast<long>(in.size()));
  if (str == nullptr) {
    CHECK(in.empty() || static_cast<uint8_t>(in[0]) > 7);
    return;
  }
  CHECK_EQ(p, reinterpret_cast<const unsigned char*>(in.data()) + in.size());
  // An empty string has no unused bits to keep: it writes as 00.
  std::string expect = in.size() == 1 ? std::string(1, '\0') : in;
  if (expect.size() > 1) {
    expect.back() = static_cast<char>(expect.back() & (0xff << static_cast<uint8_t>(in[0])));
  }
  CHECK(Contents(str) == expect);
  ASN1_STRING_free(str);
}

void CheckNamedBits(FuzzedDataProvider& provider) {
  ASN1_BIT_STRING* str = ASN1_STRING_type_new(V_ASN1_BIT_STRING);
  CHECK(str != nullptr);
  std::set<int> model;
  for (int i = 0; i < 64 && provider.remaining_bytes() > 0; ++i) {
    const int bit = provider.ConsumeIntegralInRange<int>(0, 200);
    const bool value = provider.ConsumeBool();
    CHECK_EQ(ASN1_BIT_STRING_set_bit(str, bit, value), 1);
    if (value) {
      model.insert(bit);
    } else {
      model.erase(bit);
    }
  }
  for (int bit = 0; bit <= 208; ++bit) {
    CHECK_EQ(ASN1_BIT_STRING_get_bit(str, bit), model.count(bit) ? 1 : 0);
  }
  // No trailing zero bytes are kept.
  CHECK(str->length == 0 || str->data[str->length - 1] != 0);
  const std::string der = Contents(str);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  ASN1_BIT_STRING* back = c2i_ASN1_BIT_STRING(nullptr, &p, static_cast<long>(der.size()));
  CHECK(back != nullptr);
  for (int bit = 0; bit <= 208; ++bit) {
    CHECK_EQ(ASN1_BIT_STRING_get_bit(back, bit), model.count(bit) ? 1 : 0);
  }
  ASN1_STRING_free(back);
  ASN1_STRING_free(str);
}

void CheckBoolean(const std::string& in) {
  const unsigned char* start = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* p = start;
  int out = -7;
  const int value = d2i_ASN1_BOOLEAN(&out, &p, static_cast<long>(in.size()));
  if (value < 0) {
    CHECK(p == start);
    CHECK_EQ(out, -7);
    return;
  }
  CHECK_EQ(out, value);
  CHECK(p > start && p <= start + in.size());
  CHECK_EQ(p[-1], value);
  unsigned char buf[3];
  unsigned char* w = buf;
  CHECK_EQ(i2d_ASN1_BOOLEAN(value, &w), 3);
  CHECK(buf[0] == 1 && buf[1] == 1 && buf[2] == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string whole(reinterpret_cast<const char*>(data), size);
  CheckContents(whole);
  CheckBoolean(whole);
  FuzzedDataProvider provider(data, size);
  CheckNamedBits(provider);
  ERR_clear_error();
  return 0;
}
