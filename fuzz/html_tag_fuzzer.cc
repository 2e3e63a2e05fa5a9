// Document text through the HTML tag reader. Whatever the bytes: the
// scanner and ReadTag agree on where the tag ends; a borrowed and a copied
// read give the same name, type and attributes; every attribute lies
// inside the tag text; and writing the tag back and reading the result
// gives the same name, type and decoded attribute values.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "webutil/html/html_tag.h"

namespace {

struct Snapshot {
  std::string name;
  int type;
  std::vector<std::pair<std::string, std::string>> attrs;  // name, decoded value or "\x01"

  bool operator==(const Snapshot& o) const {
    return name == o.name && type == o.type && attrs == o.attrs;
  }
};

Snapshot Take(HtmlTag* tag) {
  Snapshot s;
  s.name = std::string(tag->tagname().data(), tag->tagname().size());
  s.type = tag->type();
  const char* text = tag->tag().data();
  const size_t text_len = tag->tag().size();
  for (const HtmlTagAttrValue* a = tag->begin(); a != tag->end(); ++a) {
    StringPiece name = a->attr();
    if (a->buf() == text) {
      CHECK(name.data() >= text && name.data() + name.size() <= text + text_len);
    }
    int len;
    const char* value = a->value(&len);
    CHECK(len >= 0);
    s.attrs.emplace_back(std::string(name.data(), name.size()),
                         value == nullptr ? std::string("\x01") : std::string(value, len));
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const int len = static_cast<int>(size);
  const char* name = nullptr;
  int name_len = -1;
  const char* scanned = HtmlTag::ReadToEndOfTag(text, len, &name, &name_len);
  if (scanned != nullptr) CHECK(scanned > text && scanned <= text + len);

  HtmlTag borrowed;
  const char* end = borrowed.ReadTag(text, len, false);
  CHECK(end == scanned);
  if (end == nullptr) return 0;
  HtmlTag copied;
  CHECK(copied.ReadTag(text, len, true) == end);
  const Snapshot first = Take(&borrowed);
  CHECK(Take(&copied) == first);

  HtmlTag duplicate;
  duplicate.CopyFrom(&borrowed);
  CHECK(Take(&duplicate) == first);

  std::string written;
  borrowed.AppendTagToString(&written);
  HtmlTag reread;
  const char* reread_end = reread.ReadTag(written, false);
  CHECK(reread_end == written.data() + written.size());
  Snapshot second = Take(&reread);
  if (!(second == first)) {
    LOG(FATAL) << "written back as \"" << written << "\" the tag reads differently";
  }
  return 0;
}
