// The linkifier on arbitrary text. With room for everything, the output
// with the markup it added taken out is the input again, as long as the
// input holds no "<" of its own (linkified text is escaped HTML); every
// link it adds is well formed. A small destination gets a prefix of the
// full output.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "webutil/html/linkifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string out(64 * size + 64, '\0');
  const int n = Linkifier::Linkify(in.data(), static_cast<int>(size), &out[0],
                                   static_cast<int>(out.size()));
  CHECK(n >= 0 && static_cast<size_t>(n) < out.size());
  out.resize(static_cast<size_t>(n));

  const size_t small = size / 2 + 1;
  std::string cut(small, '\0');
  const int m = Linkifier::Linkify(in.data(), static_cast<int>(size), &cut[0],
                                   static_cast<int>(small));
  CHECK(m >= 0 && static_cast<size_t>(m) < small);
  CHECK(out.compare(0, static_cast<size_t>(m), cut, 0, static_cast<size_t>(m)) == 0);

  if (in.find('<') != std::string::npos) return 0;
  std::string plain;
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t open = out.find("<a href=\"", pos);
    if (open == std::string::npos) break;
    plain.append(out, pos, open - pos);
    const size_t quote = out.find("\">", open + 9);
    CHECK(quote != std::string::npos) << out;
    const size_t close = out.find("</a>", quote + 2);
    CHECK(close != std::string::npos) << out;
    plain.append(out, quote + 2, close - quote - 2);
    pos = close + 4;
  }
  plain.append(out, pos, std::string::npos);
  CHECK(plain == in) << in << " -> " << out;
  return 0;
}
