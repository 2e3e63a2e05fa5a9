// Base64 decoding. Properties: text the strict decoder accepts decodes to
// the same bytes through the streaming decoder once cut into 64-character
// lines; the streaming and block decoders never write beyond three bytes
// per four characters, however the input is split.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/logging.h"
#include "crypto/base64/base64.h"

namespace {

// The streaming decoder over text, in updates of the given sizes (cycled),
// then the final call. Returns false when it reported an error.
bool Stream(const std::string& text, const uint8_t* sizes, size_t num_sizes, std::string* out) {
  EVP_ENCODE_CTX ctx;
  EVP_DecodeInit(&ctx);
  // Three bytes per four characters, for what a context may still hold
  // (80 characters) and the text.
  std::string buf((text.size() + 80) / 4 * 3 + 3, 0);
  size_t pos = 0, written = 0;
  int ret = 1;
  for (size_t i = 0; pos < text.size() && ret == 1; i++) {
    size_t chunk = num_sizes == 0 ? text.size() : sizes[i % num_sizes] % 97 + 1;
    if (chunk > text.size() - pos) chunk = text.size() - pos;
    int len = -1;
    ret = EVP_DecodeUpdate(&ctx, reinterpret_cast<uint8_t*>(buf.data()) + written, &len,
                           reinterpret_cast<const uint8_t*>(text.data()) + pos, chunk);
    CHECK(len >= 0 && written + static_cast<size_t>(len) <= buf.size());
    written += static_cast<size_t>(len);
    pos += chunk;
  }
  if (ret < 0) return false;
  int len = -1;
  if (EVP_DecodeFinal(&ctx, reinterpret_cast<uint8_t*>(buf.data()) + written, &len) < 0) {
    return false;
  }
  CHECK(len >= 0 && written + static_cast<size_t>(len) <= buf.size());
  *out = buf.substr(0, written + static_cast<size_t>(len));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  // The first bytes choose how the streaming input is split.
  const size_t num_sizes = size > 0 ? data[0] % 8 : 0;
  if (size < 1 + num_sizes) return 0;
  const uint8_t* sizes = data + 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1 + num_sizes, size - 1 - num_sizes);

  std::string strict(text.size() / 4 * 3, 0);
  size_t strict_len = 0;
  if (EVP_DecodeBase64(reinterpret_cast<uint8_t*>(strict.data()), &strict_len, strict.size(),
                       reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
    CHECK(strict_len <= strict.size());
    strict.resize(strict_len);
    std::string lines;
    for (size_t i = 0; i < text.size(); i += 64) lines += text.substr(i, 64) + "\n";
    std::string streamed;
    CHECK(Stream(lines, nullptr, 0, &streamed));
    CHECK(streamed == strict);
  }

  std::string ignored;
  Stream(text, sizes, num_sizes, &ignored);

  std::string block(text.size() / 4 * 3 + 3, 0);
  const int n = EVP_DecodeBlock(reinterpret_cast<uint8_t*>(block.data()),
                                reinterpret_cast<const uint8_t*>(text.data()), text.size());
  CHECK(n == -1 || (n >= 0 && n <= static_cast<int>(block.size()) && n % 3 == 0));
  return 0;
}
