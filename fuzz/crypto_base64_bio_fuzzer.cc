// The Base64 filter BIO. Properties: reading arbitrary text through it
// delivers at most three bytes per four characters; bytes written through
// it in pieces the input chooses read back unchanged, with and without
// line breaks.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "crypto/bio/bio.h"
#include "fuzz/pieces.h"

namespace {

std::string ReadThrough(const std::string& text, int flags, size_t chunk) {
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO_set_flags(b64, flags);
  BIO_push(b64, BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  std::string out;
  std::string buf(chunk, '\0');
  for (int n; (n = BIO_read(b64, buf.data(), static_cast<int>(chunk))) > 0;) {
    out.append(buf.data(), static_cast<size_t>(n));
  }
  BIO_free_all(b64);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 20000) return 0;
  const int flags = (data[0] & 1) ? BIO_FLAGS_BASE64_NO_NL : 0;
  const size_t chunk = data[1] % 200 + 1;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string decoded = ReadThrough(rest, flags, chunk);
  CHECK(decoded.size() <= rest.size() / 4 * 3 + 3);

  BIO* mem = BIO_new(BIO_s_mem());
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO_set_flags(b64, flags);
  BIO_push(b64, mem);
  fuzzing::Pieces pieces{rest.substr(0, 8), 1500};
  for (size_t at = 0; at < rest.size();) {
    const size_t n = pieces.Take(rest.size() - at);
    CHECK_EQ(BIO_write(b64, rest.data() + at, static_cast<int>(n)), static_cast<int>(n));
    at += n;
  }
  CHECK_EQ(BIO_flush(b64), 1);
  char* text = nullptr;
  const long len = BIO_get_mem_data(mem, &text);
  const std::string encoded(text, static_cast<size_t>(len));
  BIO_free_all(b64);
  CHECK(ReadThrough(encoded, flags, chunk) == rest);
  return 0;
}
