// URL host canonicalisation: decoding, IDNA, character checks, dots and
// numeric addresses.

#include <arpa/inet.h>
#include <assert.h>
#include <netinet/in.h>
#include <string.h>

#include <memory>
#include <string>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "strings/ascii_ctype.h"
#include "strings/case.h"
#include "strings/escaping.h"
#include "strings/hostport.h"
#include "strings/util.h"
#include "util/utf8/internal/unilib.h"
#include "webutil/url/hostname.h"
#include "webutil/url/url.h"

namespace {

bool host_char_map_is_invalid(unsigned char v) { return (v & 0x90) == 0x90; }
bool host_char_map_is_escape(unsigned char v) { return (v & 0x88) == 0x88; }

bool IsIPv6AddressCharacter(char c) {
  return ascii_isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':';
}

}  // namespace

URL::EscapeError URL::UnescapeAndCheckHost(const char* src, int srcn, char* dst, int dstn,
                                           int* outn, const unsigned char* host_char_map) {
  assert(srcn >= 0);
  assert(dstn >= 0);
  assert(src != dst);
  if (host_char_map == nullptr) {
    host_char_map = FLAGS_url_use_new_host_char_map ? new_host_char_map : old_host_char_map;
  }
  EscapeError result = kNoEscapeError;
  const char* const end = src + srcn;
  int n = 0;
  while (src < end) {
    if (n == dstn) {
      *outn = 0;
      return kEscapeNoRoom;
    }
    if (*src == '%' && end - src >= 3 && ascii_isxdigit(static_cast<unsigned char>(src[1])) &&
        ascii_isxdigit(static_cast<unsigned char>(src[2]))) {
      const unsigned char v = static_cast<unsigned char>(strings::hex_digit_to_int(src[1]) * 16 +
                                                         strings::hex_digit_to_int(src[2]));
      if (host_char_map_is_invalid(host_char_map[v])) result = kEscapedInvalidHostChar;
      dst[n++] = static_cast<char>(v);
      src += 3;
    } else {
      dst[n++] = *src++;
    }
  }
  *outn = n;
  return result;
}

bool URL::ProcessDots(StringPiece* host) {
  const char* const s = host->data();
  const size_t n = static_cast<size_t>(host->size());
  if (n != 0 && s[0] == '.') return false;
  for (size_t i = 1; i < n; ++i) {
    if (s[i] == '.' && s[i - 1] == '.') return false;
  }
  if (host->ends_with(".")) host->remove_suffix(1);
  return true;
}

bool URL::HostIsIPv6Literal(StringPiece s) {
  int colons = 0;
  for (const char c : s) {
    if (!IsIPv6AddressCharacter(c)) return false;
    if (c == ':') ++colons;
  }
  return colons >= 2;
}

void URL::CanonicalizeHostInternal(const char* host, int len) {
  ResetHostCaches();
  // Hosts of ordinary length decode on the stack, keeping a parse to its
  // one allocation.
  char stack[256];
  std::unique_ptr<char[]> heap;
  char* const decoded =
      len <= static_cast<int>(sizeof(stack)) ? stack : (heap.reset(new char[len]), heap.get());
  int n = 0;
  if (UnescapeAndCheckHost(host, len, decoded, len, &n, host_char_map_) !=
      kNoEscapeError) {
    is_valid_ = false;
    if (!keep_invalid_host_) {
      arena_->Clear(&host_);
      return;
    }
  }
  const StringPiece text(decoded, static_cast<size_t>(n));
  if (IsAscii(text) || !UniLib::IsStructurallyValid(text)) {
    FinalizeHost(text);
    return;
  }
  std::string ascii;
  if (HostName::ToASCII(text, &ascii) && ascii.find_first_of("#:?@[]") == std::string::npos) {
    FinalizeHost(ascii);
    return;
  }
  is_valid_ = false;
  if (keep_invalid_host_) {
    FinalizeHost(text);
  } else {
    arena_->Clear(&host_);
  }
}

void URL::FinalizeHost(StringPiece text) {
  const char* host = text.data();
  assert(host != host_.ptr());
  char* const start = arena_->Alloc(3 * text.size() + 1, &host_);
  char* dst = start;
  bool valid = true;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    const unsigned char v = host_char_map_[b];
    if (c == ':') {
      *dst++ = c;
    } else if (v < 0x80) {
      *dst++ = static_cast<char>(v);
    } else {
      if (host_char_map_is_invalid(v)) valid = false;
      if (host_char_map_is_escape(v)) {
        *dst++ = '%';
        *dst++ = strings::int_to_lower_hex_digit(b >> 4);
        *dst++ = strings::int_to_lower_hex_digit(b & 0xf);
      } else {
        *dst++ = c;
      }
    }
  }
  if (!valid) {
    is_valid_ = false;
    if (!keep_invalid_host_) {
      arena_->Clear(&host_);
      return;
    }
  }
  ProcessDotsAndCanonicalizeIpAddress(dst);
}

void URL::ProcessDotsAndCanonicalizeIpAddress(char* end) {
  StringPiece host(host_.ptr(), static_cast<size_t>(end - host_.ptr()));
  if (!ProcessDots(&host)) {
    is_valid_ = false;
    if (keep_invalid_host_) {
      EndComponent(&host_, end);
    } else {
      arena_->Clear(&host_);
    }
    return;
  }
  EndComponent(&host_, host_.ptr() + host.size());
  if (host_.empty()) {
    if (!protocol_info_->allows_empty_host && !login_.empty()) is_valid_ = false;
    return;
  }
  // Addresses start with a digit (IPv4) or a hexadecimal digit or ":"
  // (IPv6); other hosts skip both conversions.
  const unsigned char first = static_cast<unsigned char>(host_[0]);
  if (!ascii_isxdigit(first) && first != ':') return;
  in_addr v4;
  in6_addr v6;
  if (inet_aton(host_.ptr(), &v4) != 0) {
    arena_->CopyString(IPAddress(v4).ToString(), &host_);
  } else if (inet_pton(AF_INET6, host_.ptr(), &v6) == 1) {
    arena_->CopyString(IPAddress(v6).ToString(), &host_);
  }
}

void URL::set_host(StringPiece host) {
  StringPiece host_part;
  uint16 port;
  if (ParseHostOptionalPort(host, -1, &host_part, &port)) {
    LOG(FATAL) << "URL::set_host(\"" << host << "\") contains an unexpected "
               << "port number.  Consider calling SetHostPort() instead.";
  }
  if (host.empty()) {
    arena_->Clear(&host_);
    ResetHostCaches();
  } else {
    CanonicalizeHostInternal(host.data(), static_cast<int>(host.size()));
  }
}

void URL::SetHostPort(StringPiece host_and_port) {
  StringPiece host;
  uint16 port;
  if (ParseHostOptionalPort(host_and_port, default_port_, &host, &port)) {
    set_host(host);
    port_ = port;
  } else {
    set_host(host_and_port);
    port_ = default_port_;
  }
}

bool URL::host_is_escaped_non_utf8() const {
  const StringPiece host = host_;
  for (size_t i = host.find('%'); i != StringPiece::npos; i = host.find('%', i + 1)) {
    if (i + 1 < static_cast<size_t>(host.size()) && ascii_isxdigit(static_cast<unsigned char>(host[i + 1])) &&
        strings::hex_digit_to_int(host[i + 1]) >= 8) {
      return true;
    }
  }
  return false;
}

bool URL::HostnameIsPunycode() const { return host_.find('%') < 0; }

bool URL::HostnameIsUnicode() const {
  if (host_.find(HostName::kAcePrefix) < 0) return true;
  std::string unicode;
  return !(HostName::ToUTF8(host_, &unicode) && unicode != StringPiece(host_));
}

bool URL::HostnameToPunycode() {
  return HostnameIsPunycode() || HostnameToPunycodeOrUnicodeInternal(true);
}

bool URL::HostnameToUnicode() {
  return host_.find(HostName::kAcePrefix) < 0 || HostnameToPunycodeOrUnicodeInternal(false);
}

bool URL::HostnameToPunycodeOrUnicodeInternal(bool to_ascii) {
  const std::string decoded = Unescape(host_);
  std::string converted;
  const bool ok = to_ascii ? HostName::ToASCII(decoded, &converted)
                           : HostName::ToUTF8(decoded, &converted);
  if (!ok || converted.empty()) return false;
  if (converted != decoded) {
    std::string escaped;
    StringMungeEscapes(converted, &escaped, kHostCanonicalEscape, kHostCanonicalUnescape);
    LowerString(&escaped);
    arena_->CopyString(escaped, &host_);
    ResetHostCaches();
  }
  return true;
}
