#include "webutil/html/meta_tag.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/c_locale.h"
#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/case.h"
#include "strings/stringpiece_utils.h"
#include "webutil/html/html_tag.h"
#include "webutil/url/ajaxurl.h"

namespace webutil {
namespace html {
namespace {

bool IsRefreshSpace(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r' || c == '\v';
}

bool IsAttrKeywordSeparator(char c) { return !ascii_isalnum(c); }

const char* NameOrHttpEquiv(HtmlTag* tag) {
  const char* name = tag->GetAttr("name");
  return name != nullptr ? name : tag->GetAttr("http-equiv");
}

StringPiece StripRefreshSpace(StringPiece s) {
  while (!s.empty() && IsRefreshSpace(s[0])) s.remove_prefix(1);
  while (!s.empty() && IsRefreshSpace(s[s.size() - 1])) s.remove_suffix(1);
  return s;
}

}  // namespace

const char* GetMeta(HtmlTag* tag, const char* name) {
  const char* tag_name = NameOrHttpEquiv(tag);
  if (tag_name == nullptr || CaseCompare(tag_name, name) != 0) return nullptr;
  return tag->GetAttr("content");
}

const char* GetMetaRobots(HtmlTag* tag, bool* is_crawler_specific) {
  const char* name = NameOrHttpEquiv(tag);
  if (name == nullptr) return nullptr;
  const bool crawler = strings::StartsWithIgnoreCase(name, "tavrelbot");
  if (!crawler && !strings::StartsWithIgnoreCase(name, "robot")) return nullptr;
  const char* content = tag->GetAttr("content");
  if (content == nullptr) content = tag->GetAttr("value");
  if (content == nullptr) return nullptr;
  if (is_crawler_specific != nullptr) *is_crawler_specific = crawler;
  return content;
}

bool AttrIncludesKeyword(const StringPiece& attr_value, const StringPiece& keyword) {
  const size_t n = attr_value.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && IsAttrKeywordSeparator(attr_value[i])) ++i;
    if (i >= n) break;
    StringPiece rest = attr_value.substr(i);
    if (strings::StartsWithIgnoreCase(rest, keyword)) {
      const size_t after = i + keyword.size();
      if (after == n || IsAttrKeywordSeparator(attr_value[after])) return true;
    }
    while (i < n && !IsAttrKeywordSeparator(attr_value[i])) ++i;
  }
  return false;
}

bool MetaHasRobotsValue(HtmlTag* tag, const char* value) {
  const char* robots = GetMetaRobots(tag, nullptr);
  return robots != nullptr &&
         (AttrIncludesKeyword(robots, value) || AttrIncludesKeyword(robots, "none"));
}

bool MetaHasNoArchiveTag(HtmlTag* tag, bool* is_crawler_specific) {
  const char* robots = GetMetaRobots(tag, is_crawler_specific);
  return robots != nullptr && AttrIncludesKeyword(robots, "noarchive");
}

bool MetaIsRefresh(HtmlTag* tag, int* refresh_time, std::string* url) {
  CHECK(refresh_time);
  CHECK(url);
  const char* equiv = tag->GetAttr("http-equiv");
  if (equiv == nullptr || CaseCompare(equiv, "refresh") != 0) return false;
  const char* content = tag->GetAttr("content");
  if (content == nullptr) return false;

  const char* p = content;
  while (IsRefreshSpace(*p)) ++p;
  // A plain decimal number: sign, digits, fraction, exponent.
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  const char* digits = q;
  while (ascii_isdigit(*q)) ++q;
  if (*q == '.') {
    ++q;
    while (ascii_isdigit(*q)) ++q;
  }
  const bool has_digits = q > digits && !(q == digits + 1 && *digits == '.');
  bool found = false;
  if (has_digits) {
    if ((*q == 'e' || *q == 'E')) {
      const char* e = q + 1;
      if (*e == '+' || *e == '-') ++e;
      if (ascii_isdigit(*e)) {
        while (ascii_isdigit(*e)) ++e;
        q = e;
      }
    }
    const std::string number(p, q);
    const double value = strtod_l(number.c_str(), nullptr, base::CLocale());
    if (value < 0) return false;
    const double rounded = value + 0.5;
    *refresh_time = rounded >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
    found = true;
    p = q;
  } else {
    *refresh_time = 0;
  }

  const char* after_number = p;
  while (IsRefreshSpace(*p)) ++p;
  if (*p == ';') ++p;
  if (p == after_number) {
    url->clear();
    return *p == '\0' && found;
  }
  while (IsRefreshSpace(*p)) ++p;
  if (strings::StartsWithIgnoreCase(p, "url")) {
    p += 3;
    while (IsRefreshSpace(*p)) ++p;
    if (*p != '=') return false;
    ++p;
    while (IsRefreshSpace(*p)) ++p;
  }
  const char* start = p;
  const char* end;
  if (*p == '"' || *p == '\'') {
    const char* close = strchr(p + 1, *p);
    start = p + 1;
    end = close != nullptr ? close : p + strlen(p);
  } else {
    const char* semicolon = strchr(p, ';');
    end = semicolon != nullptr ? semicolon : p + strlen(p);
  }
  StringPiece target = StripRefreshSpace(StringPiece(start, end - start));
  url->assign(target.data(), target.size());
  return !target.empty() || found;
}

bool MetaIsRefresh(HtmlTag* tag, int* refresh_time, char* url, int urllen) {
  CHECK(urllen > 0);
  CHECK(refresh_time);
  CHECK(url);
  std::string target;
  if (!MetaIsRefresh(tag, refresh_time, &target)) return false;
  const size_t n = std::min(target.size(), static_cast<size_t>(urllen - 1));
  memcpy(url, target.data(), n);
  url[n] = '\0';
  return true;
}

bool MetaIsFragment(HtmlTag* tag) {
  const char* name = tag->GetAttr("name");
  if (name == nullptr || CaseCompare(name, kMetaFragmentAttrName) != 0) return false;
  const char* content = tag->GetAttr("content");
  return content != nullptr && StripRefreshSpace(content) == webutil::kAjaxFragmentPrefix;
}

}  // namespace html
}  // namespace webutil
