#include "strings/util.h"

#include <stdarg.h>
#include <string.h>
#include <strings.h>

#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/memutil.h"
#include "strings/number_format.h"
#include "strings/strip.h"

const char* strnchr(const char* buf, char c, size_t n) {
  for (size_t i = 0; i < n && buf[i] != '\0'; ++i) {
    if (buf[i] == c) return buf + i;
  }
  return nullptr;
}

const char* strnstr(const char* haystack, const char* needle,
                    size_t haystack_len) {
  if (*needle == '\0') return haystack;
  const size_t needle_len = strlen(needle);
  const char* p = haystack;
  size_t left = haystack_len;
  while ((p = strnchr(p, needle[0], left)) != nullptr) {
    left = haystack_len - static_cast<size_t>(p - haystack);
    if (needle_len > left) return nullptr;
    if (memcmp(p, needle, needle_len) == 0) return p;
    ++p;
    --left;
  }
  return nullptr;
}

const char* gstrcasestr(const char* haystack, const char* needle) {
  const char c = ascii_tolower(*needle++);
  if (c == '\0') return haystack;
  const size_t rest = strlen(needle);
  for (; *haystack != '\0'; ++haystack) {
    if (ascii_tolower(*haystack) == c &&
        strncasecmp(haystack + 1, needle, rest) == 0) {
      return haystack;
    }
  }
  return nullptr;
}

const char* gstrncasestr(const char* haystack, const char* needle,
                         size_t len) {
  const char c = ascii_tolower(*needle++);
  if (c == '\0') return haystack;
  const size_t rest = strlen(needle);
  for (;;) {
    char sc;
    do {
      if (len-- == 0 || (sc = *haystack++) == '\0') return nullptr;
    } while (ascii_tolower(sc) != c);
    if (rest > len) return nullptr;
    if (strncasecmp(haystack, needle, rest) == 0) return haystack - 1;
  }
}

char* gstrncasestr(char* haystack, const char* needle, size_t len) {
  return const_cast<char*>(
      gstrncasestr(static_cast<const char*>(haystack), needle, len));
}

const char* gstrncasestr_split(const char* str, const char* prefix,
                               char non_alpha, const char* suffix, size_t n) {
  const size_t prefix_len = prefix == nullptr ? 0 : strlen(prefix);
  const size_t suffix_len = suffix == nullptr ? 0 : strlen(suffix);
  // The text ends at its NUL: nothing past it is read.
  n = strnlen(str, n);
  if (prefix_len + suffix_len >= n) return nullptr;
  const char* p = str + prefix_len;
  const char* const end = str + n - suffix_len;
  while (p < end) {
    p = static_cast<const char*>(memchr(p, non_alpha, static_cast<size_t>(end - p)));
    if (p == nullptr) return nullptr;
    if ((suffix_len == 0 || strncasecmp(p + 1, suffix, suffix_len) == 0) &&
        (prefix_len == 0 ||
         strncasecmp(p - prefix_len, prefix, prefix_len) == 0)) {
      return p - prefix_len;
    }
    ++p;
  }
  return nullptr;
}

namespace {

const char* SkipNonAlnum(const char* s) {
  while (*s != '\0' && !ascii_isalnum(*s)) ++s;
  return s;
}

}  // namespace

const char* strcasestr_alnum(const char* haystack, const char* needle) {
  const char* const needle_start = SkipNonAlnum(needle);
  if (*needle_start == '\0') return haystack;
  const char* start = SkipNonAlnum(haystack);
  if (*start == '\0') return nullptr;
  for (;;) {
    const char* h = start;
    const char* n = needle_start;
    for (;;) {
      n = SkipNonAlnum(n);
      if (*n == '\0') return start;
      h = SkipNonAlnum(h);
      if (*h == '\0') return nullptr;
      if (ascii_tolower(*h) != ascii_tolower(*n)) break;
      ++h;
      ++n;
    }
    start = SkipNonAlnum(start + 1);
    if (*start == '\0') return nullptr;
  }
}

const char* strstr_delimited(const char* haystack, const char* needle,
                             char delim) {
  if (haystack == nullptr || needle == nullptr) return nullptr;
  if (*needle == '\0') return haystack;
  for (;;) {
    while (*haystack == delim) ++haystack;
    const char* const field = haystack;
    const char* n = needle;
    while (*n != '\0' && *haystack == *n) {
      ++haystack;
      ++n;
    }
    if (*n == '\0' && (*haystack == '\0' || *haystack == delim)) return field;
    while (*haystack != delim) {
      if (*haystack == '\0') return nullptr;
      ++haystack;
    }
  }
}

char* gstrsep(char** stringp, const char* delim) {
  char* const start = *stringp;
  if (start == nullptr) return nullptr;
  char* p = start + strcspn(start, delim);
  if (*p == '\0') {
    *stringp = nullptr;
  } else {
    *p = '\0';
    *stringp = p + 1;
  }
  return start;
}

const char* strchrnth(const char* str, const char& c, int n) {
  if (str == nullptr) return nullptr;
  if (n <= 0) return str;
  for (const char* p = str; *p != '\0'; ++p) {
    if (*p == c && --n == 0) return p;
  }
  return nullptr;
}

const char* AdjustedLastPos(const char* str, char separator, int n) {
  if (str == nullptr) return nullptr;
  const char* pos = n > 0 ? strchrnth(str, separator, n) : nullptr;
  return pos != nullptr ? pos : strrchr(str, separator);
}

const char* ScanForFirstWord(const char* the_string, const char** end_ptr) {
  CHECK(end_ptr != NULL) << ": precondition violated";
  if (the_string == nullptr) return nullptr;
  const char* start = the_string;
  while (ascii_isspace(*start)) ++start;
  if (*start == '\0') return nullptr;
  const char* end = start + 1;
  while (*end != '\0' && !ascii_isspace(*end)) ++end;
  *end_ptr = end;
  return start;
}

const char* AdvanceIdentifier(const char* str) {
  if (!ascii_isalpha(*str) && *str != '_') return nullptr;
  ++str;
  while (ascii_isalnum(*str) || *str == '_') ++str;
  return str;
}

bool IsIdentifier(const char* str) {
  const char* end = AdvanceIdentifier(str);
  return end != nullptr && *end == '\0';
}

const char* strnprefix(const char* haystack, int64 haystack_size,
                       const char* needle, int64 needle_size) {
  if (needle_size > haystack_size) return nullptr;
  const size_t n = static_cast<size_t>(needle_size);
  return strncmp(haystack, needle, n) == 0 ? haystack + n : nullptr;
}

const char* strncaseprefix(const char* haystack, int64 haystack_size,
                           const char* needle, int64 needle_size) {
  if (needle_size > haystack_size) return nullptr;
  const size_t n = static_cast<size_t>(needle_size);
  return strncasecmp(haystack, needle, n) == 0 ? haystack + n : nullptr;
}

const char* strnsuffix(const char* haystack, int64 haystack_size,
                       const char* needle, int64 needle_size) {
  if (needle_size > haystack_size) return nullptr;
  const char* tail = haystack + (haystack_size - needle_size);
  return strncmp(tail, needle, static_cast<size_t>(needle_size)) == 0
             ? tail
             : nullptr;
}

const char* strncasesuffix(const char* haystack, int64 haystack_size,
                           const char* needle, int64 needle_size) {
  if (needle_size > haystack_size) return nullptr;
  const char* tail = haystack + (haystack_size - needle_size);
  return strncasecmp(tail, needle, static_cast<size_t>(needle_size)) == 0
             ? tail
             : nullptr;
}

const char* strsuffix(const char* str, const char* suffix) {
  const size_t len = strlen(str);
  const size_t suffix_len = strlen(suffix);
  if (suffix_len > len) return nullptr;
  const char* tail = str + (len - suffix_len);
  return strcmp(tail, suffix) == 0 ? tail : nullptr;
}

char* strsuffix(char* str, const char* suffix) {
  return const_cast<char*>(strsuffix(static_cast<const char*>(str), suffix));
}

char* strcasesuffix(char* str, const char* suffix) {
  const size_t len = strlen(str);
  const size_t suffix_len = strlen(suffix);
  if (suffix_len > len) return nullptr;
  char* tail = str + (len - suffix_len);
  return strcasecmp(tail, suffix) == 0 ? tail : nullptr;
}

bool IsAscii(const char* str, int64 len) {
  for (int64 i = 0; i < len; ++i) {
    if (static_cast<unsigned char>(str[i]) >= 0x80) return false;
  }
  return true;
}

bool OnlyWhitespace(StringPiece str) {
  for (char c : str) {
    if (!ascii_isspace(c)) return false;
  }
  return true;
}

StringPiece::size_type FindNth(StringPiece s, char c, int n) {
  if (n <= 0) return StringPiece::npos;
  StringPiece::size_type pos = StringPiece::npos;
  StringPiece::size_type from = 0;
  for (int i = 0; i < n; ++i) {
    pos = s.find(c, from);
    if (pos == StringPiece::npos) return pos;
    from = pos + 1;
  }
  return pos;
}

StringPiece::size_type ReverseFindNth(StringPiece s, char c, int n) {
  if (n <= 0 || s.empty()) return StringPiece::npos;
  StringPiece::size_type pos = static_cast<StringPiece::size_type>(s.size());
  for (int i = 0; i < n; ++i) {
    if (pos == 0) return StringPiece::npos;
    pos = s.rfind(c, pos - 1);
    if (pos == StringPiece::npos) return pos;
  }
  return pos;
}

int CountSubstring(StringPiece text, StringPiece substring) {
  CHECK_GT(substring.length(), 0);
  int count = 0;
  for (StringPiece::size_type pos = text.find(substring);
       pos != StringPiece::npos; pos = text.find(substring, pos + 1)) {
    ++count;
  }
  return count;
}

namespace strings {

bool IsPrint(StringPiece str) {
  for (char c : str) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return false;
  }
  return true;
}

bool ContainsWhitespace(StringPiece str) {
  for (char c : str) {
    if (ascii_isspace(c)) return true;
  }
  return false;
}

StringPiece ScanForFirstWord(StringPiece input) {
  const char* p = input.data();
  const char* const end = p + input.size();
  while (p < end && ascii_isspace(*p)) ++p;
  const char* word_end = p;
  while (word_end < end && !ascii_isspace(*word_end)) ++word_end;
  return StringPiece(p, word_end - p);
}

StringPiece FindEol(StringPiece s) {
  for (stringpiece_ssize_type i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') return StringPiece(s.data() + i, 1);
    if (s[i] == '\r') {
      const bool crlf = i + 1 < s.size() && s[i + 1] == '\n';
      return StringPiece(s.data() + i, crlf ? 2 : 1);
    }
  }
  return StringPiece(s.data() + s.size(), 0);
}

bool ConsumeLeadingChar(StringPiece* s, char c) {
  if (s->empty() || (*s)[0] != c) return false;
  s->remove_prefix(1);
  return true;
}

}  // namespace strings

void StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                   bool replace_all, std::string* res) {
  if (oldsub.empty()) {
    res->append(s.data(), static_cast<size_t>(s.size()));
    return;
  }
  StringPiece::size_type start = 0;
  for (;;) {
    const StringPiece::size_type pos = s.find(oldsub, start);
    if (pos == StringPiece::npos) break;
    res->append(s.data() + start, pos - start);
    res->append(newsub.data(), static_cast<size_t>(newsub.size()));
    start = pos + static_cast<StringPiece::size_type>(oldsub.size());
    if (!replace_all) break;
  }
  res->append(s.data() + start, static_cast<size_t>(s.size()) - start);
}

std::string StringReplace(StringPiece s, StringPiece oldsub,
                          StringPiece newsub, bool replace_all) {
  std::string result;
  StringReplace(s, oldsub, newsub, replace_all, &result);
  return result;
}

int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement,
                           std::string* s) {
  CHECK(s != NULL);
  if (s->empty() || substring.empty()) return 0;
  std::string result;
  int count = 0;
  size_t start = 0;
  const size_t sub_len = static_cast<size_t>(substring.size());
  for (size_t pos = s->find(substring.data(), 0, sub_len);
       pos != std::string::npos;
       pos = s->find(substring.data(), start, sub_len)) {
    ++count;
    result.append(*s, start, pos - start);
    result.append(replacement.data(), static_cast<size_t>(replacement.size()));
    start = pos + sub_len;
  }
  if (count == 0) return 0;
  result.append(*s, start, std::string::npos);
  s->swap(result);
  return count;
}

void UniformInsertString(std::string* s, int64 interval,
                         const char* separator) {
  const size_t separator_len = strlen(separator);
  if (interval <= 0 || s->empty() || separator_len == 0) return;
  const size_t step = static_cast<size_t>(interval);
  const size_t insertions = (s->size() - 1) / step;
  if (insertions == 0) return;
  std::string result;
  result.reserve(s->size() + insertions * separator_len);
  size_t pos = 0;
  for (size_t i = 0; i < insertions; ++i, pos += step) {
    result.append(*s, pos, step);
    result.append(separator, separator_len);
  }
  result.append(*s, pos, std::string::npos);
  s->swap(result);
}

void StripString(std::string* s, StringPiece remove, char replacewith) {
  ReplaceCharacters(s, remove, replacewith);
}

void SkipWhiteSpace(std::string* str) {
  const size_t first = str->find_first_not_of(" \t");
  str->erase(0, first == std::string::npos ? str->size() : first);
}

void StripWhitespace(StringPiece* str) {
  const char* p = str->data();
  const char* end = p + str->size();
  while (p < end && ascii_isspace(*p)) ++p;
  while (end > p && ascii_isspace(end[-1])) --end;
  str->set(p, end - p);
}

void FastStringAppend(std::string* s, const char* data, int len) {
  s->append(data, static_cast<size_t>(len));
}

std::string PrefixSuccessor(StringPiece prefix) {
  std::string limit(prefix.data(), static_cast<size_t>(prefix.size()));
  while (!limit.empty()) {
    char& last = limit.back();
    if (static_cast<unsigned char>(last) == 0xFF) {
      limit.pop_back();
    } else {
      ++last;
      break;
    }
  }
  return limit;
}

std::string ImmediateSuccessor(StringPiece s) {
  std::string result(s.data(), static_cast<size_t>(s.size()));
  result.push_back('\0');
  return result;
}

void FindShortestSeparator(StringPiece start, StringPiece limit,
                           std::string* separator) {
  const stringpiece_ssize_type n = std::min(start.size(), limit.size());
  stringpiece_ssize_type i = 0;
  while (i < n && start[i] == limit[i]) ++i;
  if (i < n && i + 1 != start.size() &&
      static_cast<unsigned char>(start[i]) != 0xFF) {
    std::string candidate(start.data(), static_cast<size_t>(i));
    candidate.push_back(static_cast<char>(start[i] + 1));
    if (StringPiece(candidate) < limit) {
      separator->swap(candidate);
      return;
    }
  }
  separator->assign(start.data(), static_cast<size_t>(start.size()));
}

char* safestrncpy(char* dst, const char* src, size_t n) {
  if (n == 0) return dst;
  const size_t len = strnlen(src, n);
  if (len < n) {
    memcpy(dst, src, len + 1);
  } else {
    memcpy(dst, src, n - 1);
    dst[n - 1] = '\0';
  }
  return dst;
}

char* strdup_with_new(const char* str) {
  if (str == nullptr) return nullptr;
  return strndup_with_new(str, strlen(str));
}

char* strndup_with_new(const char* str, size_t n) {
  if (str == nullptr) return nullptr;
  char* dup = new char[n + 1];
  const size_t len = strnlen(str, n);
  memcpy(dup, str, len);
  memset(dup + len, 0, n + 1 - len);
  return dup;
}

int SafeSnprintf(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buf, size, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= size) return 0;
  return n;
}

bool GetlineFromStdioFile(FILE* file, std::string* str, char delim) {
  str->clear();
  for (;;) {
    const int c = getc(file);
    if (c == EOF) return false;
    if (static_cast<char>(c) == delim) return true;
    str->push_back(static_cast<char>(c));
  }
}

struct tm* PortableSafeGmtime(const time_t* timep, struct tm* result) {
  return gmtime_r(timep, result);
}

char* FastTimeToBuffer(time_t s, char* buffer) {
  if (s == 0) s = time(nullptr);
  struct tm tm;
  if (PortableSafeGmtime(&s, &tm) == nullptr || tm.tm_year < -1900 ||
      tm.tm_year > 9999 - 1900) {
    memcpy(buffer, "Invalid:", 8);
    FastInt64ToBufferLeft(static_cast<int64>(s), buffer + 8);
    return buffer;
  }
  static const char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed",
                                       "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr",
                                      "May", "Jun", "Jul", "Aug",
                                      "Sep", "Oct", "Nov", "Dec"};
  const int year = tm.tm_year + 1900;
  memcpy(buffer, kWeekdays[tm.tm_wday], 3);
  buffer[3] = ',';
  buffer[4] = ' ';
  PutTwoDigits(static_cast<size_t>(tm.tm_mday), buffer + 5);
  buffer[7] = ' ';
  memcpy(buffer + 8, kMonths[tm.tm_mon], 3);
  buffer[11] = ' ';
  PutTwoDigits(static_cast<size_t>(year / 100), buffer + 12);
  PutTwoDigits(static_cast<size_t>(year % 100), buffer + 14);
  buffer[16] = ' ';
  PutTwoDigits(static_cast<size_t>(tm.tm_hour), buffer + 17);
  buffer[19] = ':';
  PutTwoDigits(static_cast<size_t>(tm.tm_min), buffer + 20);
  buffer[22] = ':';
  PutTwoDigits(static_cast<size_t>(tm.tm_sec), buffer + 23);
  memcpy(buffer + 25, " GMT", 5);
  return buffer;
}

bool StringPieceCaseLT::operator()(StringPiece s1, StringPiece s2) const {
  if (s1.size() < s2.size()) {
    return memcasecmp(s1.data(), s2.data(), static_cast<size_t>(s1.size())) <= 0;
  }
  return memcasecmp(s1.data(), s2.data(), static_cast<size_t>(s2.size())) < 0;
}

CaseStringsSet::CaseStringsSet(const char** strings, int n) {
  for (int i = 0; i < n; ++i) set_.insert(StringPiece(strings[i]));
}

namespace {

const char* kTextExtensions[] = {
    "txt", "text", "c",   "cc",  "cpp", "cxx", "h",      "hpp", "java", "js", "pl",
    "py",  "cas",  "ans", "asc", "bas", "utf", "readme", "cs",  "conf", "cfg"};

}  // namespace

TextExtensionsSet::TextExtensionsSet()
    : CaseStringsSet(kTextExtensions,
                     static_cast<int>(sizeof(kTextExtensions) /
                                      sizeof(kTextExtensions[0]))) {}
