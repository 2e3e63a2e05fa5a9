// The URL validation and link finding of HtmlUtils.
#include "webutil/html/htmlutils.h"

#include <string.h>

#include <string>

#include "base/commandlineflags.h"
#include "strings/ascii_ctype.h"
#include "strings/stringpiece_utils.h"
#include "webutil/url/hostname.h"

DEFINE_bool(validate_tld, true,
            "Validate top level domains in URL validation. Enterprise environments often have "
            "illegal (unregistered) TLDs.");
DEFINE_bool(allow_wins_names_in_url, false,
            "allow WINS names in URL validation. Enterprise environments need to allow WINS "
            "hostnames which may not be valid DNS names.");
DEFINE_bool(allow_popular_single_part_cctlds, true,
            "If true, then, even in strict mode, IsValidDNSName() will accept urls like "
            "simple.be. Included in case clients want to turn this off for backwards "
            "compatibility.");

namespace {

struct Protocol {
  const char* prefix;
  bool app;  // any non-empty host will do
};

const Protocol kValidUrlProtocols[] = {{"http://", false},
                                       {"https://", false},
                                       {"ftp://", false},
                                       {"orvid-app://", true},
                                       {"ios-app://", true}};

bool IsSpace(char c) { return ascii_isspace(static_cast<unsigned char>(c)); }

// Digits and dots only, exactly three dots, a non-empty last label, at
// most 15 bytes.
bool IsRawIP(StringPiece s) {
  if (s.empty() || s.size() > 15 || s[s.size() - 1] == '.') return false;
  int dots = 0;
  for (const char c : s) {
    if (c == '.') {
      ++dots;
    } else if (!ascii_isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return dots == 3;
}

// 2 to 8 colons among hexadecimal digits and dots.
bool IsRawIPv6(StringPiece s) {
  int colons = 0;
  for (const char c : s) {
    if (c == ':') {
      ++colons;
    } else if (c != '.' && !ascii_isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return colons >= 2 && colons <= 8;
}

bool EndsWith(const char* start, const char* end, StringPiece suffix) {
  return StringPiece(start, static_cast<size_t>(end - start)).ends_with(suffix);
}

// The text before an opening quote does not end in an analytics call,
// whose arguments are not links.
bool AcceptablePrefix(const char* start, const char* end) {
  for (const char* call : {"sabrunTracker(", "_trackPageview(", "_trackEvent("}) {
    if (EndsWith(start, end, call)) return false;
  }
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

const char HtmlUtils::valid_cctlds_[26][27] = {
    "  cdefg i  lmno qrsTu wx z",  // A
    "ab dEfghij  mno  rst vw yz",  // B
    "A cd fgHi klmno  r  uvwxyz",  // C
    "    E    jK m o          z",  // D
    "  c e gh         rStu     ",  // E
    "        Ijk m o  R        ",  // F
    "ab defghi  lmn pqrstu w y ",  // G
    "          k mn   r tu     ",  // H
    "   de      lmno qrsT      ",  // I
    "    e       m oP          ",  // J
    "    e ghi   mn p r    w yz",  // K
    "abc     i k      rstuv  y ",  // L
    "a cde gh  klmnopqrstuvwxyz",  // M
    "a c efg i  L  op r  u    z",  // N
    "            m             ",  // O
    "a   efgh  klmn   rst  w y ",  // P
    "a                         ",  // Q
    "    e         o   s u w   ",  // R
    "abcdE ghijklmno  r tuv xyz",  // S
    "  cd fgh jklmnop r t vw  z",  // T
    "a     g   k m     s     yz",  // U
    "a c e g i    n      u     ",  // V
    "     f            s       ",  // W
    "                          ",  // X
    "    e              tu     ",  // Y
    "a           m         w   ",  // Z
};

bool HtmlUtils::IsValidUrl(const char* start, const char* end, bool strict) {
  return IsValidUrlImpl(start, end, strict, false, false);
}

bool HtmlUtils::IsValidAbsoluteUrl(const char* start, const char* end, bool strict) {
  return IsValidUrlImpl(start, end, strict, false, true);
}

bool HtmlUtils::IsValid8BitUrl(const char* start, const char* end, bool strict) {
  return IsValidUrlImpl(start, end, strict, true, false);
}

bool HtmlUtils::IsValid8BitAbsoluteUrl(const char* start, const char* end, bool strict) {
  return IsValidUrlImpl(start, end, strict, true, true);
}

bool HtmlUtils::IsValidUrlImpl(const char* start, const char* end, bool strict, bool allow_8bit,
                               bool require_protocol) {
  while (start < end && IsSpace(*start)) ++start;
  const Protocol* protocol = nullptr;
  for (const Protocol& p : kValidUrlProtocols) {
    if (strings::StartsWithIgnoreCase(StringPiece(start, static_cast<size_t>(end - start)),
                                      p.prefix)) {
      protocol = &p;
      start += strlen(p.prefix);
      break;
    }
  }
  if (protocol == nullptr && require_protocol) return false;
  if (end - start >= 2 && start[0] == '/' && start[1] == '/') start += 2;
  while (end > start && IsSpace(end[-1])) --end;
  if (end - start < 4) return false;
  for (const char* p = start; p < end; ++p) {
    if (IsSpace(*p)) return false;
  }
  const char* host_end = start;
  while (host_end < end && *host_end != '/' && *host_end != '?') ++host_end;
  const StringPiece host_part(start, static_cast<size_t>(host_end - start));
  if (host_part.starts_with("[")) {
    const size_t close = host_part.find(']');
    return close != StringPiece::npos && IsRawIPv6(host_part.substr(1, close - 1));
  }
  const size_t colon = host_part.find(':');
  const StringPiece host = colon == StringPiece::npos ? host_part : host_part.substr(0, colon);
  if (protocol != nullptr && protocol->app) return !host.empty();
  const int len = static_cast<int>(host.size());
  if (IsValidDNSName(host.data(), len, strict && protocol == nullptr, allow_8bit)) return true;
  return FLAGS_allow_wins_names_in_url && IsValidWINSName(host.data(), len);
}

bool HtmlUtils::IsValidDNSName(const char* name, int len, bool strict, bool allow_8bit) {
  if (name == nullptr || len <= 0 || name[0] == '.') return false;
  const StringPiece s(name, static_cast<size_t>(len));
  const size_t last_dot = s.rfind('.');
  if (last_dot == StringPiece::npos) return false;
  const StringPiece last = s.substr(last_dot + 1);
  const bool two_letters = last.size() == 2 && ascii_isalpha(static_cast<unsigned char>(last[0])) &&
                           ascii_isalpha(static_cast<unsigned char>(last[1]));
  if (strict && s.find('.') == last_dot && last.size() == 2 &&
      !(FLAGS_allow_popular_single_part_cctlds && IsPopularSinglePartCCTLD(last.data()))) {
    return false;
  }
  const bool raw_ip = IsRawIP(s);
  if (FLAGS_validate_tld && !two_letters && !raw_ip) {
    const char* dot = name + last_dot;
    if (!IsValidTLD(last, allow_8bit) && !strings::EqualIgnoreCase(last, "nato") &&
        !IsValidInternationalizedCCTLD(dot, name + len) &&
        !strings::EqualIgnoreCase(last, "nsa")) {
      return false;
    }
  }
  if (s.find("..") != StringPiece::npos || !IsLegalHostname(name, len, allow_8bit)) return false;
  if (last.size() == 2 && !raw_ip && !IsValidCCTLD(last.data())) return false;
  return true;
}

bool HtmlUtils::IsValidWINSName(const char* name, int len) {
  if (name == nullptr || len <= 0) return false;
  bool all_digits = true;
  for (int i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!ascii_isalnum(c) && c != '-') return false;
    if (!ascii_isdigit(c)) all_digits = false;
  }
  return !all_digits;
}

bool HtmlUtils::IsLegalHostname(const char* name, int len, bool allow_8bit) {
  for (int i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (ascii_isalnum(c) || c == '-' || c == '.' || c == '_') continue;
    if (allow_8bit && c >= 0x80) continue;
    return false;
  }
  return true;
}

bool HtmlUtils::IsValidTLD(StringPiece tld, bool allow_8bit) {
  if (allow_8bit) {
    bool ascii = true;
    for (const char c : tld) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string converted;
    if (!ascii && HostName::ToASCII(tld, &converted)) return HostName::IsTLD(converted);
  }
  std::string lower = tld.as_string();
  for (char& c : lower) c = static_cast<char>(ascii_tolower(static_cast<unsigned char>(c)));
  return HostName::IsTLD(lower);
}

bool HtmlUtils::IsValidInternationalizedCCTLD(const char* start, const char* end) {
  const StringPiece s(start, static_cast<size_t>(end - start));
  return strings::EqualIgnoreCase(s, ".xn--mgbai9azgqp6j") ||
         strings::EqualIgnoreCase(s, ".xn--mgbpl2fh");
}

char HtmlUtils::LookupCCTLD(const char* cc) {
  const unsigned char a = static_cast<unsigned char>(cc[0]);
  if (!ascii_isalpha(a)) return 0;
  const unsigned char b = static_cast<unsigned char>(cc[1]);
  if (!ascii_isalpha(b)) return 0;
  return valid_cctlds_[ascii_tolower(a) - 'a'][ascii_tolower(b) - 'a'];
}

bool HtmlUtils::IsValidCCTLD(const char* cc) {
  const char c = LookupCCTLD(cc);
  return c != 0 && c != ' ';
}

bool HtmlUtils::IsPopularSinglePartCCTLD(const char* cc) {
  return ascii_isupper(static_cast<unsigned char>(LookupCCTLD(cc)));
}

bool HtmlUtils::IsGoodUrl(const char* start, const char* end, bool strict) {
  if (end <= start) return false;
  const StringPiece s(start, static_cast<size_t>(end - start));
  return s.starts_with("/") || s.starts_with("../") || s.starts_with("./") ||
         IsValidAbsoluteUrl(start, end, strict);
}

bool HtmlUtils::ParseLinkFromText(const char* start, const char* end, const char** link,
                                  int* link_len, const char** next) {
  // 0 outside quotes, 1 after an opening quote, 2 in a candidate, 3 after
  // white space in a candidate, 4 after a backslash in a candidate.
  int state = 0;
  const char* quote = nullptr;      // the opening quote
  const char* candidate = nullptr;  // where the candidate's text starts
  auto escaped_quote = [&] { return quote > start && quote[-1] == '\\'; };
  for (const char* p = start; p < end; ++p) {
    const char c = *p;
    switch (state) {
      case 0:
        if (IsQuote(c)) {
          quote = p;
          state = 1;
        }
        break;
      case 1:
        if (IsQuote(c) || c == '\\') {
          quote = p;
        } else if (!IsSpace(c)) {
          candidate = p;
          state = 2;
        }
        break;
      case 2:
      case 3:
        if (IsQuote(c)) {
          if (c == *quote && !escaped_quote()) {
            state = 0;
            if (IsGoodUrl(candidate, p, true) && AcceptablePrefix(start, quote)) {
              *link = candidate;
              *link_len = static_cast<int>(p - candidate);
              *next = p + 1;
              return true;
            }
          } else {
            quote = p;
            state = 1;
          }
        } else if (c == '\\') {
          state = 4;
        } else if (IsSpace(c)) {
          state = 3;
        } else if (state == 3) {
          state = 0;  // text with an inner space is no link
        }
        break;
      case 4:
        if (IsQuote(c) && c == *quote && escaped_quote()) {
          state = 0;
          if (IsGoodUrl(candidate, p - 1, true) && AcceptablePrefix(start, quote - 1)) {
            *link = candidate;
            *link_len = static_cast<int>(p - 1 - candidate);
            *next = p + 1;
            return true;
          }
        } else if (IsQuote(c)) {
          quote = p;
          state = 1;
        } else {
          state = 0;
        }
        break;
    }
  }
  *link = nullptr;
  *link_len = 0;
  *next = end;
  return false;
}
