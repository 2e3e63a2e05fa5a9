// RGX text utilities: rewriting matches, replacing, extracting, checking
// rewrite strings and quoting text for literal matching.
#include <string>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "util/regexp/rgx/rgx.h"

namespace {

// Views for the whole match and groups 1..9.
const int kVecSize = 1 + 9;

}  // namespace

int RGX::MaxSubmatch(const StringPiece& rewrite) {
  int max = 0;
  for (const char* s = rewrite.begin(); s < rewrite.end(); s++) {
    if (*s == '\\') {
      s++;
      const int c = s < rewrite.end() ? static_cast<uint8>(*s) : -1;
      if ('0' <= c && c <= '9') {
        const int n = c - '0';
        if (n > max) max = n;
      }
    }
  }
  return max;
}

bool RGX::Rewrite(std::string* out, const StringPiece& rewrite, const StringPiece* vec,
                  int veclen) const {
  for (const char* s = rewrite.begin(); s < rewrite.end(); s++) {
    if (*s != '\\') {
      out->push_back(*s);
      continue;
    }
    s++;
    const int c = s < rewrite.end() ? static_cast<uint8>(*s) : -1;
    if ('0' <= c && c <= '9') {
      const int n = c - '0';
      if (n >= veclen) {
        if (options_.log_errors()) {
          LOG(ERROR) << "requested group " << n << " in regexp "
                     << std::string(rewrite.data(), rewrite.size());
        }
        return false;
      }
      const StringPiece snip = vec[n];
      if (!snip.empty()) out->append(snip.data(), snip.size());
    } else if (c == '\\') {
      out->push_back('\\');
    } else {
      if (options_.log_errors()) {
        LOG(ERROR) << "invalid rewrite pattern: " << std::string(rewrite.data(), rewrite.size());
      }
      return false;
    }
  }
  return true;
}

bool RGX::Replace(std::string* str, const RGX& re, const StringPiece& rewrite) {
  StringPiece vec[kVecSize];
  int nvec = 1 + MaxSubmatch(rewrite);
  if (nvec > kVecSize) return false;
  if (!re.Match(*str, 0, static_cast<int>(str->size()), kAnchorNone, vec, nvec)) return false;

  std::string s;
  if (!re.Rewrite(&s, rewrite, vec, nvec)) return false;
  CHECK(vec[0].begin() >= str->data());
  CHECK(vec[0].end() <= str->data() + str->size());
  str->replace(vec[0].data() - str->data(), vec[0].size(), s);
  return true;
}

int RGX::GlobalReplace(std::string* str, const RGX& re, const StringPiece& rewrite) {
  StringPiece vec[kVecSize];
  int nvec = 1 + MaxSubmatch(rewrite);
  if (nvec > kVecSize) return 0;

  const char* p = str->data();
  const char* ep = p + str->size();
  const char* lastend = nullptr;
  std::string out;
  int count = 0;
  while (p <= ep) {
    if (!re.Match(*str, static_cast<int>(p - str->data()), static_cast<int>(str->size()),
                  kAnchorNone, vec, nvec)) {
      break;
    }
    if (p < vec[0].begin()) out.append(p, vec[0].begin() - p);
    if (vec[0].begin() == lastend && vec[0].empty()) {
      // An empty match right after the previous one: move on one byte.
      if (p < ep) out.push_back(*p);
      p++;
      continue;
    }
    re.Rewrite(&out, rewrite, vec, nvec);
    p = vec[0].end();
    lastend = p;
    count++;
  }
  if (count == 0) return 0;
  if (p < ep) out.append(p, ep - p);
  str->swap(out);
  return count;
}

bool RGX::Extract(const StringPiece& text, const RGX& re, const StringPiece& rewrite,
                  std::string* out) {
  StringPiece vec[kVecSize];
  int nvec = 1 + MaxSubmatch(rewrite);
  if (nvec > kVecSize) return false;
  if (!re.Match(text, 0, static_cast<int>(text.size()), kAnchorNone, vec, nvec)) return false;
  out->clear();
  return re.Rewrite(out, rewrite, vec, nvec);
}

bool RGX::CheckRewriteString(const StringPiece& rewrite, std::string* error) const {
  int max_token = -1;
  for (const char* s = rewrite.begin(); s < rewrite.end(); s++) {
    if (*s != '\\') continue;
    s++;
    if (s == rewrite.end()) {
      *error = "Rewrite schema error: '\\' not allowed at end.";
      return false;
    }
    const int c = static_cast<uint8>(*s);
    if (c == '\\') continue;
    if (!('0' <= c && c <= '9')) {
      *error = "Rewrite schema error: '\\' must be followed by a digit or '\\'.";
      return false;
    }
    const int n = c - '0';
    if (n > max_token) max_token = n;
  }
  if (max_token > NumberOfCapturingGroups()) {
    *error = StringPrintf(
        "Rewrite schema requests %d matches, but the regexp only has %d "
        "parenthesized subexpressions.",
        max_token, NumberOfCapturingGroups());
    return false;
  }
  return true;
}

std::string RGX::QuoteMeta(const StringPiece& unquoted) {
  std::string result;
  result.reserve(unquoted.size() * 2);
  for (int64 i = 0; i < unquoted.size(); i++) {
    const uint8 c = static_cast<uint8>(unquoted[i]);
    if (('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') || ('0' <= c && c <= '9') ||
        c == '_' || c >= 0x80) {
      result.push_back(static_cast<char>(c));
    } else if (c == '\0') {
      result += "\\x00";
    } else {
      result.push_back('\\');
      result.push_back(static_cast<char>(c));
    }
  }
  return result;
}
