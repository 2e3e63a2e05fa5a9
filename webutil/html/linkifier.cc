#include "webutil/html/linkifier.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "strings/bytestream.h"
#include "strings/stringpiece.h"
#include "strings/stringpiece_utils.h"
#include "webutil/html/htmlutils.h"
#include "webutil/url/url.h"

namespace {

// How far ahead a candidate is examined.
constexpr int kMaxCandidate = 4196;
// A news candidate needs this much text from its start.
constexpr int kMinNewsLength = 12;

// Where news message IDs are looked up; the escaped ID follows.
const char kNewsArchiveSearch[] = "http://news-archive.example.com/search?selm=";

const char* const kPrefixes[] = {"http://", "https://", "www.", "ftp://", "ftp.", "mailto:", "news:"};

bool NotInURL(char c) {
  switch (c) {
    case ' ': case '\r': case '\n': case '\t': case '\v': case '\f': case '<': case '"':
    case '>':
      return true;
    default:
      return false;
  }
}

bool NotEndingURL(char c) {
  switch (c) {
    case '.': case ',': case '!': case '-': case '\'': case ')': case ']': case '}':
      return true;
    default:
      return false;
  }
}

bool IsLinkStart(char c) {
  switch (c) {
    case 'h': case 'H': case 'w': case 'W': case 'f': case 'F': case 'm': case 'M':
    case 'n': case 'N':
      return true;
    default:
      return false;
  }
}

bool StartsWith(StringPiece s, StringPiece prefix) {
  return strings::StartsWithIgnoreCase(s, prefix);
}

// The candidate prefix that text starts with, or null.
const char* FindPrefix(StringPiece text) {
  for (const char* prefix : kPrefixes) {
    if (StartsWith(text, prefix)) return prefix;
  }
  return nullptr;
}

// The length of the address at the start of text (n bytes).
size_t CandidateURLLen(const char* text, size_t n) {
  size_t len = 0;
  while (len < n && !NotInURL(text[len])) ++len;
  const StringPiece run(text, len);
  if (StartsWith(run, "news:&lt;")) {
    const size_t close = run.find("&gt;");
    return close == StringPiece::npos ? len : close + 4;
  }
  if (StartsWith(run, "news:<")) {
    const size_t close = run.find('>');
    return close == StringPiece::npos ? len : close + 1;
  }
  for (const char* entity : {"&quot;", "&lt;", "&gt;"}) {
    const size_t at = run.find(entity);
    if (at != StringPiece::npos && at < len) len = at;
  }
  while (len > 0 && NotEndingURL(text[len - 1])) --len;
  return len;
}

// The message ID of a "news:" candidate, without one pair of brackets
// (raw or escaped).
StringPiece NewsId(StringPiece candidate) {
  StringPiece id = candidate.substr(5);
  if (id.starts_with("<")) {
    id.remove_prefix(1);
  } else if (StartsWith(id, "&lt;")) {
    id.remove_prefix(4);
  }
  if (id.ends_with(">")) {
    id.remove_suffix(1);
  } else if (id.size() >= 4 && strings::EqualIgnoreCase(id.substr(id.size() - 4), "&gt;")) {
    id.remove_suffix(4);
  }
  return id;
}

void HREFify(StringPiece url, strings::ByteSink* sink) {
  sink->Append("<a href=\"", 9);
  if (StartsWith(url, "news:")) {
    const StringPiece id = NewsId(url);
    const size_t room = 3 * static_cast<size_t>(id.size()) + 1;
    std::unique_ptr<char[]> escaped(new char[room]);
    URL::Escape(id.data(), static_cast<int>(id.size()), escaped.get(), static_cast<int>(room));
    sink->Append(kNewsArchiveSearch, sizeof(kNewsArchiveSearch) - 1);
    sink->Append(escaped.get(), strlen(escaped.get()));
  } else {
    if (StartsWith(url, "www.")) {
      sink->Append("http://", 7);
    } else if (StartsWith(url, "ftp.")) {
      sink->Append("ftp://", 6);
    }
    sink->Append(url.data(), url.size());
  }
  sink->Append("\">", 2);
  sink->Append(url.data(), url.size());
  sink->Append("</a>", 4);
}

// Whether the candidate is to become a link.
bool IsLink(const char* prefix, const char* text, size_t len, size_t available) {
  const StringPiece candidate(text, len);
  if (strcmp(prefix, "mailto:") == 0) return candidate.find('@') != StringPiece::npos;
  if (strcmp(prefix, "news:") == 0) {
    return available >= static_cast<size_t>(kMinNewsLength) &&
           candidate.find('@') != StringPiece::npos;
  }
  return HtmlUtils::IsValidUrl(text, text + len, true);
}

}  // namespace

int Linkifier::Linkify(const char* src, int srclen, char* dst, int dstlen) {
  if (dstlen <= 0 || srclen <= 0) return 0;
  strings::CheckedArrayByteSink sink(dst, static_cast<size_t>(dstlen - 1));
  const size_t n = static_cast<size_t>(srclen);
  size_t written = 0;  // src is copied up to here
  size_t pos = 0;
  while (pos < n) {
    const char* letter = std::find_if(src + pos, src + n, IsLinkStart);
    if (letter == src + n) break;
    const size_t at = static_cast<size_t>(letter - src);
    const size_t available = n - at;
    const char* prefix = FindPrefix(StringPiece(letter, std::min<size_t>(available, 10)));
    if (prefix != nullptr) {
      const size_t len = CandidateURLLen(letter, std::min<size_t>(available, kMaxCandidate));
      if (len > 0 && IsLink(prefix, letter, len, available)) {
        sink.Append(src + written, at - written);
        HREFify(StringPiece(letter, len), &sink);
        written = pos = at + len;
        continue;
      }
    }
    pos = at + 1;
  }
  sink.Append(src + written, n - written);
  return static_cast<int>(sink.NumberOfBytesWritten());
}

int Linkifier::LinkifyString(const std::string& in, std::string* out) {
  if (in.empty()) {
    out->clear();
    return 0;
  }
  out->resize(8 * in.size());
  const int n = Linkify(in.data(), static_cast<int>(in.size()), &(*out)[0],
                        static_cast<int>(out->size()));
  out->resize(static_cast<size_t>(n));
  return n;
}
