#include "webutil/url/hostname.h"

#include <assert.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include <unicode/bytestream.h>
#include <unicode/errorcode.h>
#include <unicode/idna.h>

#include "base/logging.h"
#include "base/process_facts.h"
#include "base/rate_limited_logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"
#include "net/util/ipaddress.h"
#include "strings/ascii_ctype.h"
#include "strings/case.h"
#include "strings/numbers.h"
#include "strings/util.h"
#include "webutil/url/uts46.h"

namespace {

enum class Direction { kToASCII, kToUnicode };

// Runs the converter; false (logged at verbosity 1) on any ICU error.
bool Convert(Direction direction, StringPiece host, std::string* result) {
  const icu::IDNA* idna = webutil_url::HostNameConverter();
  if (idna == nullptr) {
    LOG_EVERY_N_SEC(ERROR, 60) << "IDNA instance not created";
    return false;
  }
  icu::StringByteSink<std::string> sink(result);
  icu::IDNAInfo info;
  icu::ErrorCode error;
  const icu::StringPiece input(host.data(), static_cast<int32_t>(host.size()));
  if (direction == Direction::kToASCII) {
    idna->nameToASCII_UTF8(input, sink, info, error);
  } else {
    idna->nameToUnicodeUTF8(input, sink, info, error);
  }
  if (error.isFailure() || info.hasErrors()) {
    VLOG(1) << (direction == Direction::kToASCII ? "ToASCII error: " : "ToUTF8 error: ")
            << error.errorName() << ", error bits: " << StringPrintf("0x%X", info.getErrors())
            << ", input: " << host;
    return false;
  }
  return true;
}

// An IPv4 literal, or an IPv6 literal in brackets, stored through out when
// it is not null.
bool IPStringLiteralToIPAddress(const char* text, int len, IPAddress* out) {
  if (text == nullptr || len <= 3) return false;
  int family = AF_INET;
  StringPiece inner(text, static_cast<size_t>(len));
  if (text[0] == '[' && text[len - 1] == ']') {
    family = AF_INET6;
    inner = StringPiece(text + 1, static_cast<size_t>(len - 2));
  }
  IPAddress ip;
  if (!StringToIPAddress(inner, &ip) || ip.address_family() != family) return false;
  if (out != nullptr) *out = ip;
  return true;
}

}  // namespace

int HostName::PortSeparatorOrHostEnd(const char* s, int len) {
  if (HostName::IsHostIPv6Address(s, len)) return len;
  bool in_brackets = false;
  for (int i = 0; i < len; ++i) {
    if (s[i] == '[') {
      in_brackets = true;
    } else if (s[i] == ']') {
      in_brackets = false;
    } else if (s[i] == ':' && !in_brackets) {
      return i;
    }
  }
  return len;
}

namespace {

bool IsLetterOrDigit(char c) { return ascii_isalnum(static_cast<unsigned char>(c)); }

// Drops one trailing "." from a host.
int WithoutTrailingDot(const char* s, int len) {
  return len > 0 && s[len - 1] == '.' ? len - 1 : len;
}

}  // namespace

const char HostName::kAcePrefix[] = "xn--";

int HostName::FirstDot(const char* s, int len) {
  for (int i = 0; i < len; ++i) {
    if (s[i] == '.') return i;
  }
  return -1;
}

int HostName::LastDot(const char* s, int pos) {
  for (int i = pos - 1; i >= 0; --i) {
    if (s[i] == '.') return i;
  }
  return -1;
}

int HostName::CountDots(const char* s, int len) {
  return static_cast<int>(std::count(s, s + std::max(len, 0), '.'));
}

bool HostName::IsHostIPv6Address(const char* s, int len) {
  IPAddress ip;
  return StringToIPAddress(StringPiece(s, static_cast<size_t>(len)), &ip) &&
         ip.address_family() == AF_INET6;
}

bool HostName::IsIpAddress(const char* s, int len) {
  return IPStringLiteralToIPAddress(s, len, nullptr);
}

bool HostName::ToASCII(StringPiece host, std::string* out) {
  std::string result;
  if (!Convert(Direction::kToASCII, host, &result)) return false;
  out->swap(result);
  return true;
}

bool HostName::ToUTF8(StringPiece host, std::string* out) {
  std::string result;
  if (!Convert(Direction::kToUnicode, host, &result)) return false;
  const StringPiece r(result);
  if (host.empty() || r.empty() || r.starts_with(".") || r.contains("..") ||
      (host.ends_with("--") && r.ends_with("."))) {
    return false;
  }
  out->swap(result);
  return true;
}

bool HostName::IsPunycodeLabel(const char* label, int len) {
  return len > 4 && ascii_isalpha(static_cast<unsigned char>(label[0])) &&
         ascii_isalpha(static_cast<unsigned char>(label[1])) && label[2] == '-' &&
         label[3] == '-';
}

bool HostName::IsPunycodeHost(const char* host, int len) {
  int end = len;
  while (true) {
    const int dot = LastDot(host, end);
    if (IsPunycodeLabel(host + dot + 1, end - dot - 1)) return true;
    if (dot < 0) return false;
    end = dot;
  }
}

bool HostName::IsLegalHostname(const char* s, int len) {
  if (s == nullptr || len <= 0 || s[0] == '\0') return false;
  if (s[0] == ' ' || s[len - 1] == ' ') return false;
  if (s[0] == '.' || (len >= 2 && s[len - 2] == '.' && s[len - 1] == '.')) return false;
  if (len < 4) return true;
  for (int i = 1; i + 1 < len - 1; ++i) {
    if (s[i] == '.' && s[i + 1] == '.') return false;
  }
  return true;
}

bool HostName::IsLegalRFC2396HostName(const char* s, int len) {
  int pos = 0;
  while (true) {
    const int dot = FirstDot(s + pos, len - pos);
    const int label_len = dot < 0 ? len - pos : dot;
    if (label_len < 1 || label_len > 63) return false;
    const char* label = s + pos;
    const bool last = pos + label_len >= len - 1;
    const unsigned char first = static_cast<unsigned char>(label[0]);
    if (last ? !ascii_isalpha(first) : !ascii_isalnum(first)) return false;
    if (!IsLetterOrDigit(label[label_len - 1])) return false;
    for (int i = 1; i < label_len - 1; ++i) {
      if (!IsLetterOrDigit(label[i]) && label[i] != '-') return false;
    }
    if (last) return true;
    pos += label_len + 1;
  }
}

const char* HostName::FullyQualifyHostnameIfNecessary(const char* name, const char* reference,
                                                      char* buffer, int buffer_size) {
  if (name == nullptr || buffer == nullptr || name[0] == '\0' || strchr(name, '.') != nullptr) {
    return name;
  }
  if (reference == nullptr) return name;
  const char* domain = strchr(reference, '.');
  if (domain == nullptr || IsIpAddress(reference, static_cast<int>(strlen(reference)))) {
    return name;
  }
  const size_t name_len = strlen(name);
  const size_t domain_len = strlen(domain);
  if (name_len + domain_len >= static_cast<size_t>(std::max(buffer_size, 0))) return name;
  memcpy(buffer, name, name_len);
  memcpy(buffer + name_len, domain, domain_len + 1);
  return buffer;
}

StringPiece HostName::NormalizeHostnameAndPort(char* s, int default_port, int* port) {
  *port = default_port;
  LowerString(s);
  const int len = static_cast<int>(strlen(s));
  const int host_end = PortSeparatorOrHostEnd(s, len);
  int host_len = host_end;
  while (host_len > 0 && s[host_len - 1] == '.') --host_len;
  int rest = host_end;  // where the text kept behind the host starts
  if (host_end < len && s[host_end] == ':') {
    if (s[host_end + 1] != '\0') {
      *port = atoi32(s + host_end + 1);
    } else {
      rest = host_end + 1;
    }
  }
  if (rest != host_len) memmove(s + host_len, s + rest, static_cast<size_t>(len - rest + 1));
  return StringPiece(s, static_cast<size_t>(host_len));
}

char* HostName::NormalizeHostname(char* s) {
  int port;
  NormalizeHostnameAndPort(s, 80, &port);
  return s;
}

const char* HostName::MyHostName() { return Hostname(); }

void HostName::Reverse(std::string* s, int start, int end) {
  assert(end >= start);
  if (end == start || (*s)[static_cast<size_t>(start)] == '[') return;
  char* const begin = &(*s)[0] + start;
  char* const stop = &(*s)[0] + end;
  if (StringToIPAddress(StringPiece(begin, static_cast<size_t>(end - start)), nullptr)) return;
  char* label = begin;
  for (char* p = begin; p <= stop; ++p) {
    if (p == stop || *p == '.') {
      std::reverse(label, p);
      label = p + 1;
    }
  }
  std::reverse(begin, stop);
}

bool HostName::IsSubDomainOf(const char* a, int a_len, const char* b, int b_len) {
  a_len = WithoutTrailingDot(a, a_len);
  b_len = WithoutTrailingDot(b, b_len);
  if (b_len == 0) return true;
  if (strncasesuffix(a, a_len, b, b_len) == nullptr) return false;
  return a_len == b_len || (a_len >= b_len + 2 && a[a_len - b_len - 1] == '.');
}

bool HostName::IsProperSubDomainOf(const char* a, int a_len, const char* b, int b_len) {
  a_len = WithoutTrailingDot(a, a_len);
  b_len = WithoutTrailingDot(b, b_len);
  if (b_len == 0) return a_len != 0;
  return a_len >= b_len + 2 && strncasesuffix(a, a_len, b, b_len) != nullptr &&
         a[a_len - b_len - 1] == '.';
}

bool HostName::EndsWith(StringPiece host, StringPiece domain) {
  if (host.data() == nullptr || domain.data() == nullptr) return false;
  const StringPiece::size_type colon = host.find(':');
  if (colon != StringPiece::npos) host = host.substr(0, colon);
  while (!host.empty() && ascii_isspace(static_cast<unsigned char>(host[host.size() - 1]))) {
    host.remove_suffix(1);
  }
  if (domain.starts_with(".")) domain.remove_prefix(1);
  return IsSubDomainOf(host.data(), static_cast<int>(host.size()), domain.data(),
                       static_cast<int>(domain.size()));
}
