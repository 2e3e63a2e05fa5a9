// The hex text readers (a2i_ASN1_INTEGER, a2i_ASN1_STRING) over outside
// lines; the first byte picks the reader. Bytes a reader accepts print
// with the matching writer as text that reads back to the same bytes, but
// for the one leading 00 pair the INTEGER reader drops.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "crypto/asn1/f_string.h"
#include "crypto/err/err.h"

namespace {

bool ReadHex(bool integer, const std::string& text, std::string* out) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  CHECK(bio != nullptr);
  ASN1_STRING* s = ASN1_STRING_type_new(V_ASN1_OCTET_STRING);
  CHECK(s != nullptr);
  char line[128];
  const int ok = integer ? a2i_ASN1_INTEGER(bio, s, line, sizeof(line))
                         : a2i_ASN1_STRING(bio, s, line, sizeof(line));
  if (ok) out->assign(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->length));
  ASN1_STRING_free(s);
  BIO_free(bio);
  return ok == 1;
}

std::string WriteHex(bool integer, const std::string& bytes) {
  ASN1_STRING* s = ASN1_STRING_type_new(integer ? V_ASN1_INTEGER : V_ASN1_OCTET_STRING);
  CHECK(ASN1_STRING_set(s, bytes.data(), static_cast<int>(bytes.size())));
  BIO* bio = BIO_new(BIO_s_mem());
  const int n = integer ? i2a_ASN1_INTEGER(bio, s) : i2a_ASN1_STRING(bio, s, 0);
  const uint8_t* text;
  size_t len;
  CHECK(BIO_mem_contents(bio, &text, &len));
  CHECK_EQ(static_cast<size_t>(n), len);
  std::string out(reinterpret_cast<const char*>(text), len);
  BIO_free(bio);
  ASN1_STRING_free(s);
  return out + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool integer = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string bytes;
  if (!ReadHex(integer, text, &bytes)) {
    CHECK(ERR_peek_error() != 0);
    ERR_clear_error();
    return 0;
  }
  // An empty string prints as "0", which is too short to read.
  if (bytes.empty() && !integer) return 0;
  std::string again;
  CHECK(ReadHex(integer, WriteHex(integer, bytes), &again));
  const bool dropped = integer && !bytes.empty() && bytes[0] == '\0';
  CHECK(again == (dropped ? bytes.substr(1) : bytes));
  ERR_clear_error();
  return 0;
}
