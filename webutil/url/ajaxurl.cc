#include "webutil/url/ajaxurl.h"

#include <string.h>

#include "base/logging.h"
#include "strings/charmap.h"
#include "webutil/url/url.h"

namespace webutil {
namespace {

constexpr size_t kParamLen = sizeof(kAjaxFragmentParameterName) - 1;

// Bytes escaped when a fragment moves into the query.
struct EscapeBytes {
  char bytes[0x21 + 4 + 0x81];
};
constexpr EscapeBytes MakeEscapeBytes() {
  EscapeBytes e{};
  int n = 0;
  for (int c = 0; c <= 0x20; ++c) e.bytes[n++] = static_cast<char>(c);
  for (char c : {'#', '%', '&', '+'}) e.bytes[n++] = c;
  for (int c = 0x7F; c <= 0xFF; ++c) e.bytes[n++] = static_cast<char>(c);
  return e;
}
constexpr Charmap MakeEscape() {
  constexpr EscapeBytes kBytes = MakeEscapeBytes();
  return Charmap(kBytes.bytes, sizeof(kBytes.bytes));
}
constexpr Charmap kEscape = MakeEscape();

bool TransformToAjaxCrawlUrlWithOption(URL* url, bool legacy) {
  if (!url->is_valid()) return false;
  if (url->GetQueryComponent(kAjaxFragmentParameterName) != nullptr) return false;
  const char* fragment = url->fragment();
  StringPiece move;
  if (fragment != nullptr && fragment[0] == '!') {
    move = StringPiece(fragment + 1);
  } else if (legacy && fragment != nullptr && fragment[0] != '\0' && fragment[0] != '#') {
    move = StringPiece(fragment);
  } else {
    return true;
  }
  const char* old_query = url->query();
  std::string query = old_query != nullptr ? old_query : "";
  if (!query.empty()) query += "&";
  query += kAjaxFragmentParameterName;
  query += "=";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : move) {
    if (kEscape.contains(c)) {
      query += '%';
      query += kHex[c >> 4];
      query += kHex[c & 15];
    } else {
      query += static_cast<char>(c);
    }
  }
  url->set_query(query);
  url->set_fragment("");
  std::string assembled;
  return url->AssembleWithLimits(&assembled);
}

}  // namespace

bool HasHashBangFragment(StringPiece url) {
  size_t hash = url.find('#');
  return hash != StringPiece::npos && hash + 1 < static_cast<size_t>(url.size()) &&
         url[hash + 1] == '!';
}

bool HasEscapedFragment(StringPiece url) {
  size_t last = url.find_last_of("?&");
  if (last == StringPiece::npos) return false;
  if (url[last] == '?' && last != 0) {
    if (url.find('?') != last) return false;
  } else {
    size_t question = url.find('?');
    if (question == StringPiece::npos || question > last) return false;
  }
  StringPiece rest = url.substr(last + 1);
  return static_cast<size_t>(rest.size()) > kParamLen && memcmp(rest.data(), kAjaxFragmentParameterName, kParamLen) == 0 &&
         rest[kParamLen] == '=';
}

bool TransformToAjaxCrawlUrl(URL* url) { return TransformToAjaxCrawlUrlWithOption(url, false); }

bool TransformLegacyAjaxUrlToAjaxCrawlUrl(URL* url) {
  return TransformToAjaxCrawlUrlWithOption(url, true);
}

bool TransformToAjaxFragmentUrl(StringPiece url_text, std::string* out) {
  CHECK(out != NULL);
  out->clear();
  URL url(url_text);
  if (!url.is_valid()) return false;
  const URL::QueryComponentVector* raw = url.RawQueryComponents();
  int count = 0;
  for (const auto& [name, value] : *raw) {
    if (strcmp(name, kAjaxFragmentParameterName) == 0) ++count;
  }
  if (count >= 2) return false;
  if (count == 0) {
    out->assign(url_text.data(), url_text.size());
    return true;
  }
  const char* fragment = url.fragment();
  if (strcmp(raw->back().first, kAjaxFragmentParameterName) != 0 ||
      (fragment != nullptr && fragment[0] != '\0')) {
    return false;
  }
  const std::string value = raw->back().second != nullptr ? raw->back().second : "";
  if (raw->size() == 1) {
    url.set_query("");
  } else {
    std::string query = url.query();
    query.resize(query.rfind('&'));
    url.set_query(query);
  }
  url.set_fragment(std::string(kAjaxFragmentPrefix) + URL::Unescape(value));
  std::string assembled;
  if (!url.AssembleWithLimits(&assembled)) return false;
  *out = assembled;
  return true;
}

}  // namespace webutil
