// Tag names: FindHtmlTag, in both case modes, against a plain search of
// the display names; a name added to a fresh index is found again under
// the number it got.
#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <string>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "webutil/html/htmltagenum.h"
#include "webutil/html/htmltagindex.h"

namespace {

bool SameName(const std::string& name, const char* display, bool fold) {
  if (name.size() != strlen(display)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char want = static_cast<unsigned char>(ascii_tolower(display[i]));
    const unsigned char got = static_cast<unsigned char>(name[i]);
    if (got != want && !(fold && ascii_isalpha(got) && ascii_tolower(got) == want)) return false;
  }
  return true;
}

int Reference(const std::string& name, bool fold) {
  if (name.empty()) return kHtmlTagZeroLength;
  if (name.size() <= 10) {
    for (int tag = 1; tag < kHtmlTagEnumCount; ++tag) {
      if (tag == 92 || tag == 112 || tag == 114) continue;
      if (SameName(name, HtmlTagEnumNames[tag], fold)) return tag;
    }
  }
  if (name.size() >= 8 && SameName(name.substr(0, 8), "!doctype", fold)) return kHtmlTagDoctype;
  if (name[0] == '!' || name[0] == '?') return kHtmlTagDeclaration;
  return kHtmlTagUnknown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const int len = static_cast<int>(size);
  HtmlTagIndex folded;
  HtmlTagIndex sensitive;
  sensitive.SetCaseSensitive(true);
  CHECK(folded.FindHtmlTag(name.data(), len) == Reference(name, true)) << name;
  CHECK(sensitive.FindHtmlTag(name.data(), len) == Reference(name, false)) << name;
  const int added = folded.AddHtmlTag(name.data(), len);
  CHECK(folded.FindHtmlTag(name.data(), len) == added);
  return 0;
}
