// Object identifier readers over outside bytes. The input is tried three
// ways: as a BER element, which writes back to the same content under the
// shortest header (the bytes read, when their header was already that);
// as content octets, whose dotted text encodes back to the same octets;
// and as dotted text, whose object prints as text that is a fixed point of
// the round trip and equals the input whenever the input was already
// canonical.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/a_object.h"
#include "crypto/err/err.h"
#include "crypto/obj/obj.h"

namespace {

std::string Numeric(const ASN1_OBJECT* obj) {
  const int len = OBJ_obj2txt(nullptr, 0, obj, 1);
  CHECK_GT(len, 0);
  std::string text(static_cast<size_t>(len) + 1, '\0');
  CHECK_EQ(OBJ_obj2txt(text.data(), static_cast<int>(text.size()), obj, 1), len);
  text.resize(static_cast<size_t>(len));
  return text;
}

// Dotted decimal as the printer writes it: a first arc of 0 to 2, single
// dots, no leading zeros. (The encoder refuses a second arc of 40 or more
// under 0 and 1.)
bool Canonical(const std::string& text) {
  if (text.size() < 3 || text[0] < '0' || text[0] > '2' || text[1] != '.') return false;
  size_t arc_start = 2;
  for (size_t i = 2; i <= text.size(); i++) {
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') continue;
    if (i < text.size() && text[i] != '.') return false;
    const size_t len = i - arc_start;
    if (len == 0 || (len > 1 && text[arc_start] == '0')) return false;
    arc_start = i + 1;
  }
  return true;
}

void CheckDer(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(size));
  if (obj == nullptr) return;
  const size_t consumed = static_cast<size_t>(p - data);
  const size_t len = static_cast<size_t>(obj->length);
  std::string der(static_cast<size_t>(i2d_ASN1_OBJECT(obj, nullptr)), '\0');
  unsigned char* q = reinterpret_cast<unsigned char*>(der.data());
  CHECK_EQ(static_cast<size_t>(i2d_ASN1_OBJECT(obj, &q)), der.size());
  CHECK_EQ(der[0], 6);
  // The header written is the shortest one; an input header of the same
  // size was already that one, apart from class and constructed bits.
  CHECK_LE(der.size(), consumed);
  CHECK_EQ(memcmp(der.data() + der.size() - len, p - len, len), 0);
  if (der.size() == consumed) CHECK_EQ(memcmp(der.data() + 1, data + 1, consumed - 1), 0);
  ASN1_OBJECT_free(obj);
}

void CheckContent(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  ASN1_OBJECT* obj = c2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(size));
  if (obj == nullptr) return;
  const std::string text = Numeric(obj);
  ASN1_OBJECT* back = OBJ_txt2obj(text.c_str(), 1);
  CHECK(back != nullptr);
  CHECK_EQ(OBJ_cmp(obj, back), 0);
  ASN1_OBJECT_free(back);
  ASN1_OBJECT_free(obj);
}

void CheckText(const uint8_t* data, size_t size) {
  const char* chars = reinterpret_cast<const char*>(data);
  const std::string text(chars, strnlen(chars, size));
  ASN1_OBJECT* obj = OBJ_txt2obj(text.c_str(), 1);
  if (obj == nullptr) return;
  const std::string printed = Numeric(obj);
  if (Canonical(text)) CHECK_EQ(printed, text);
  ASN1_OBJECT* again = OBJ_txt2obj(printed.c_str(), 1);
  CHECK(again != nullptr);
  CHECK_EQ(OBJ_cmp(obj, again), 0);
  CHECK_EQ(Numeric(again), printed);
  ASN1_OBJECT_free(again);
  ASN1_OBJECT_free(obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDer(data, size);
  CheckContent(data, size);
  CheckText(data, size);
  ERR_clear_error();
  return 0;
}
