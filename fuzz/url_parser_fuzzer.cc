// URL parsing. Any text parses; the assembled text fits the room
// ComputeAssembleSize asks for, and a copy of the URL assembles to it too. For
// a valid URL with a scheme and a host, parsing the assembled text again
// gives a valid URL that assembles to the same text. Texts with a stray
// "%" are left out of that (the "%" is kept, and an escape decoded right
// after it can make it a new escape), and so are URLs without a scheme or
// host (a path that starts with "//" reads back as a host).
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/stringpiece.h"
#include "webutil/url/url.h"

namespace {

// True when a "%" of s does not start two hexadecimal digits.
bool HasStrayPercent(StringPiece s) {
  const size_t size = static_cast<size_t>(s.size());
  for (size_t i = s.find('%'); i != StringPiece::npos; i = s.find('%', i + 1)) {
    if (i + 2 >= size || !ascii_isxdigit(s[i + 1]) || !ascii_isxdigit(s[i + 2])) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > URL::kMaxLenWithFrag) return 0;
  const StringPiece input(reinterpret_cast<const char*>(data), size);
  const URL first(input);
  const std::string text = first.AssembleString();
  CHECK_LE(text.size() + 1, first.ComputeAssembleSize()) << text;
  CHECK(URL(first).AssembleString() == text) << text;

  if (HasStrayPercent(input) || !first.is_valid() || first.protocol()[0] == '\0' ||
      (first.is_parsed() && first.host()[0] == '\0')) {
    return 0;
  }
  const URL second(text);
  CHECK(second.is_valid()) << text;
  CHECK(second.AssembleString() == text) << input << " -> " << text << " -> "
                                         << second.AssembleString();
  return 0;
}
