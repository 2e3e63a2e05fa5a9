#include "webutil/html/htmlutils.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/ascii_ctype.h"
#include "strings/case.h"
#include "strings/si_prefix.h"
#include "strings/stringpiece_utils.h"
#include "util/utf8/internal/unicodeprops.h"
#include "util/utf8/internal/unilib.h"
#include "util/utf8/internal/utf8validity.h"
#include "util/vorl/singleton.h"
#include "webutil/html/html_tag.h"
#include "webutil/html/tagutils.h"

namespace {

// Titles that say nothing about their page, lower case.
class BadTitleDetector {
 public:
  BadTitleDetector() {
    static const char* const kTitles[] = {
        "untitled", "untitled page", "untitled document", "no title", "index", "index.html",
        "index.htm", "home", "home page", "main", "top", "under construction", "default",
        "404 not found", "domain available!", "redirecting...", "powerpoint presentation",
        "microsoft powerpoint - presentation.ppt", "netscape enterprise server home page",
        "please update your bookmarks", "error page", "blank",
        "neue internetpr&auml;senz", "unbenanntes dokument", "impressum", "homepage", "start",
        "startseite", "inhalt", "inhaltsverzeichnis", "willkommen",
        "nuova pagina", "documento senza titolo", "indice", "titolo pagina", "errore",
        "sito in costruzione",
        "sans titre", "document sans-titre", "document sans titre", "document sans nom",
        "titre de page", "accueil", "contact", "page d'accueil",
        "documento sin t&iacute;tulo", "error", "documento sin t\xC3\xADtulo",
        "documento sem t&iacute;tulo", "principal", "nieuwe pagina 1",
        "&nbsp;", "1", "2", "3", "4", "5",
        "无标题文档", "首页", "主页", "动网博客-首页", "动网博客-博客用户索引", "动网博客-书签",
        "动网博客-相册", "动网博客-交易", "动网博客-收藏", "动网博客-提示信息",
        "动网博客-博客话题分类", "动网博客-文章", "powerpoint 演示文稿", "网站正在建设中",
        "首頁", "主頁", "無標題文件", "沒有標題", "標題", "無標題文檔", "未命名文件",
        "powerpoint 簡報", "無投影片標題",
        "一", "一、", "無題ドキュメント",
        "-- \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD --",
        "\xE3\x80\x80", "\xE3\x80\x80\xE3\x80\x80", "\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80",
        "\xEF\xBF\xBD\xEF\xBF\xBD",
    };
    for (const char* t : kTitles) titles_.insert(t);
  }

  bool IsBadTitle(const char* title, int len) const {
    std::string fixed(title, len);
    StringPiece valid(title, len);
    if (!UniLib::IsStructurallyValid(valid)) {
      VLOG(1) << "Invalid UTF-8 in title";
      valid = UTF8CoerceToStructurallyValid(valid, fixed.data(), ' ');
    }
    std::string lower = UniLib::ToLower(valid.data(), static_cast<int>(valid.size()));
    StringPiece t(lower);
    while (!t.empty() && ascii_isspace(t[0])) t.remove_prefix(1);
    while (!t.empty() && ascii_isspace(t[t.size() - 1])) t.remove_suffix(1);
    if (t.empty()) return true;
    if (titles_.count(std::string(t.data(), t.size())) != 0) return true;
    for (const char* prefix : kPrefixes) {
      const size_t n = strlen(prefix);
      if (static_cast<size_t>(t.size()) <= n + 3 && strings::StartsWithIgnoreCase(t, prefix)) {
        return true;
      }
    }
    return false;
  }

  static constexpr const char* kPrefixes[] = {
      "page", "slide", "new page", "willkommen bei adobe golive", "neue seite", "nuova pagina",
      "mise en page", "nouvelle page", "pagina nueva", "nova pagina", "nova p\xC3\xA1gina",
      "welcome to adobe golive", "幻灯片", "新建网页", "新增網頁", "新網頁", "投影片",
  };

 private:
  std::unordered_set<std::string> titles_;
};

// Is the tag at p (within end) complete and named name?
bool IsClosingTag(const char* p, const char* end, const char* name, bool case_sensitive,
                  int limit) {
  const char* tagname;
  int tagname_len;
  const int len = static_cast<int>(std::min<ptrdiff_t>(end - p, limit));
  if (HtmlTag::ReadToEndOfTag(p, len, &tagname, &tagname_len) == nullptr) return false;
  const StringPiece got(tagname, tagname_len);
  return case_sensitive ? got == name : CaseCompare(got, name) == 0;
}

}  // namespace

int HtmlUtils::EscapeString(const StringPiece& src, std::string* out) {
  return webutil::html::EscapeString(src, out);
}
int HtmlUtils::EscapeString(const char* src, int len, std::string* out) {
  return webutil::html::EscapeString(src, len, out);
}
std::string HtmlUtils::EscapeString(const StringPiece& src) {
  return webutil::html::EscapeString(src);
}
int HtmlUtils::EscapeStringForPRE(const char* src, int len, std::string* out) {
  return webutil::html::EscapeStringForPRE(src, len, out);
}
int HtmlUtils::EscapeStringForPRE(const StringPiece& src, std::string* out) {
  return webutil::html::EscapeStringForPRE(src, out);
}
char* HtmlUtils::EscapeStringAllocForPRE(const char* s) {
  return webutil::html::EscapeStringAllocForPRE(s);
}

int HtmlUtils::ApproximateRemoveHtmlTags(const char* src, int srcn, char* dst, int dstn) {
  CHECK(dst != nullptr) << "'dst' Must be non NULL";
  CHECK(srcn >= 0) << "Negative input size";
  CHECK(dstn >= 0) << "Negative destination buffer size";
  if (dstn == 0) return 0;
  const int room = dstn - 1;
  const char* p = src;
  const char* end = src + srcn;
  int w = 0;
  bool removed = false;
  for (;;) {
    const char* lt = static_cast<const char*>(memchr(p, '<', end - p));
    if (lt == nullptr || w >= room) break;
    const char* gt = static_cast<const char*>(memchr(lt, '>', end - lt));
    if (gt == nullptr) break;
    const int text = static_cast<int>(lt - p);
    if (text > room - w) {
      memmove(dst + w, p, room - w);
      dst[room] = '\0';
      return room;
    }
    memmove(dst + w, p, text);
    w += text;
    p = gt + 1;
    removed = true;
  }
  if (!removed && dst == src) return std::min(srcn, dstn);
  const int rest = static_cast<int>(std::min<ptrdiff_t>(end - p, room - w));
  memmove(dst + w, p, rest);
  w += rest;
  dst[w] = '\0';
  return w;
}

std::string HtmlUtils::ApproximateRemoveHtmlTags(StringPiece src) {
  if (src.empty()) return std::string();
  std::string out(src.size() + 1, '\0');
  const int n = ApproximateRemoveHtmlTags(src.data(), static_cast<int>(src.size()), out.data(),
                                          static_cast<int>(out.size()));
  out.resize(n);
  return out;
}

void HtmlUtils::ApproximateCleanText(const char* src, int len, std::string* out) {
  std::string buf(static_cast<size_t>(len) + 4, '\0');
  int n = ApproximateRemoveHtmlTags(src, len, buf.data(), static_cast<int>(buf.size()));
  std::string decoded;
  webutil::html::UnescapeString(StringPiece(buf.data(), n), &decoded);
  out->clear();
  const char* p = decoded.c_str();
  const char* end = p + decoded.size();
  bool last_space = true;  // nothing written yet
  while (p < end && *p != '\0') {
    const int char_len = UniLib::OneCharLen(p);
    if (end - p < char_len || !UniLib::IsStructurallyValid(p, char_len)) {
      VLOG(1) << "Invalid character " << StringPiece(p, std::min<ptrdiff_t>(char_len, end - p));
      break;
    }
    if (UnicodeProps::IsUTF8Whitespace(p)) {
      if (!last_space) out->push_back(' ');
      last_space = true;
    } else {
      out->append(p, char_len);
      last_space = false;
    }
    p += char_len;
  }
  while (!out->empty() && out->back() == ' ') out->pop_back();
}

bool HtmlUtils::IsMeaningfulTitle(const char* title, int len) {
  return !Singleton<BadTitleDetector>::get()->IsBadTitle(title, len);
}

const char* HtmlUtils::SkipPastTag(const char* p, const char* end) {
  if (p >= end || *p != '<') return p;
  const char* name;
  int name_len;
  const char* tag_end = HtmlTag::ReadToEndOfTag(p, static_cast<int>(end - p), &name, &name_len);
  if (tag_end == nullptr) return p + 1;
  const StringPiece tag_name(name, name_len);
  if (tag_name == "script") return SkipToScriptEndTag(tag_end, end, false);
  if (tag_name == "style") return SkipToStyleEndTag(tag_end, end, false);
  return tag_end;
}

const char* HtmlUtils::SkipToScriptEndTag(const char* p, const char* end, bool case_sensitive) {
  bool in_comment = false;
  bool line_start = false;
  // At a "<": the closing tag's position, or where to go on (null).
  auto examine = [&](const char** at) -> bool {
    const char* q = *at;
    if (end - q >= 8 && strings::StartsWithIgnoreCase(StringPiece(q + 1, 7), "/script")) {
      if (IsClosingTag(q, end, "/script", case_sensitive, 50)) return true;
      *at = q + 7;
      return false;
    }
    if (!in_comment && end - q >= 4 && memcmp(q, "<!--", 4) == 0) {
      in_comment = true;
      *at = q + 4;
      return false;
    }
    *at = q + 1;
    return false;
  };
  while (p < end) {
    if (!in_comment) {
      p = static_cast<const char*>(memchr(p, '<', end - p));
      if (p == nullptr) return end;
      if (examine(&p)) return p;
      continue;
    }
    const char c = *p;
    if (end - p >= 3 && memcmp(p, "-->", 3) == 0) {
      in_comment = false;
      p += 3;
    } else if (c == '\n' || c == '\r') {
      line_start = true;
      ++p;
    } else if (line_start && c == '<') {
      line_start = false;
      if (examine(&p)) return p;
    } else {
      if (c == '"' || c == '\'' || c == '/' || c == '-') line_start = false;
      ++p;
    }
  }
  return end;
}

const char* HtmlUtils::SkipToStyleEndTag(const char* p, const char* end, bool case_sensitive) {
  while (p < end) {
    const char* found = nullptr;
    if (case_sensitive) {
      found = static_cast<const char*>(memmem(p, end - p, "</style", 7));
    } else {
      for (const char* q = p; end - q >= 7; ++q) {
        if (*q == '<' && strings::StartsWithIgnoreCase(StringPiece(q, 7), "</style")) {
          found = q;
          break;
        }
      }
    }
    if (found == nullptr) return end;
    if (IsClosingTag(found, end, "/style", case_sensitive, INT_MAX)) return found;
    p = found + 7;
  }
  return end;
}

const char* HtmlUtils::SkipValUntil(const char* p, const char* end) {
  if (p >= end) return end;
  if (*p == '"' || *p == '\'') {
    const char quote = *p;
    for (const char* q = p + 1; q < end; ++q) {
      if (*q == quote) return q + 1;
      if (*q == '\0') return q;
    }
    return end;
  }
  while (p < end && *p != '\0' && *p != '>' && !ascii_isspace(*p)) ++p;
  return p;
}

int HtmlUtils::ParseHtmlFontSize(const char* s) {
  if (s == nullptr) return 0;
  if (*s == '\0') return 3;
  while (ascii_isspace(*s)) ++s;
  const bool relative = *s == '+' || *s == '-';
  const char* digits = relative ? s + 1 : s;
  if (!ascii_isdigit(*digits)) return 3;
  long long value = 0;
  for (const char* q = digits; ascii_isdigit(*q); ++q) {
    value = std::min<long long>(value * 10 + (*q - '0'), INT_MAX + 1LL);
  }
  if (*s == '-') value = -value;
  value = std::max<long long>(std::min<long long>(value, INT_MAX), INT_MIN);
  if (relative) {
    if (value > 4) value = 4;
    value += 3;
  }
  return static_cast<int>(std::max<long long>(1, std::min<long long>(7, value)));
}

const std::string& HtmlUtils::HumanizeUint64(uint64_t value, int base, const char* suffix,
                                             std::string* out) {
  if (base == 0) {
    *out = std::to_string(value);
    return *out;
  }
  return HumanizeDouble(static_cast<double>(value), base, suffix, out);
}

const std::string& HtmlUtils::HumanizeDouble(double value, int base, const char* suffix,
                                             std::string* out) {
  if (base == 0) {
    *out = base::CLocalePrintf("%f", value);
    return *out;
  }
  std::string mantissa;
  int exponent = 0;
  strings::si_prefix::ToExponentAndMantissa(value, 1, 1, base, &mantissa, &exponent);
  *out = mantissa + " " + strings::si_prefix::ExponentToPrefix(exponent, base == 1024);
  if (suffix != nullptr) *out += suffix;
  return *out;
}

void HtmlUtils::AppendHtmlMeta(std::string* out, const std::string& name,
                               const std::string& content) {
  out->append("<META name=\"").append(name).append("\" content=\"").append(content).append(
      "\">\n");
}
