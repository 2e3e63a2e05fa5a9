// HostName: static functions on host names given as bytes: dots, IP
// literals, conversion between Unicode and ASCII ("xn--") forms through
// ICU's UTS #46 converter, punycode and legality tests, normalisation in
// place, label reversal and sub-domain tests.
//
//   std::string ascii;
//   if (HostName::ToASCII("b\xC3\xBC" "cher.example", &ascii)) ...  // xn--bcher-kva.example
//   HostName::IsSubDomainOf("a.example.com", 13, "example.com", 11);  // true
//
// Positions are byte offsets from the start of the host; -1 means none.
// Every function may run on any thread: the converter is created once on
// first use and is read-only afterwards; the in-place functions change only
// the caller's buffer.
#ifndef WEBUTIL_URL_HOSTNAME_H_
#define WEBUTIL_URL_HOSTNAME_H_

#include <string>

#include "strings/stringpiece.h"

class HostName {
 public:
  // The prefix of ASCII-compatible labels.
  static const char kAcePrefix[];

  // Offset of the first "." within len bytes, or -1.
  static int FirstDot(const char* s, int len);
  // Offset of the last "." strictly before pos, or -1.
  static int LastDot(const char* s, int pos);
  static int CountDots(const char* s, int len);

  // True when the bytes are an IPv6 address (without brackets).
  static bool IsHostIPv6Address(const char* s, int len);
  // True for an IPv4 literal or a bracketed IPv6 literal.
  static bool IsIpAddress(const char* s, int len);

  // The ASCII form of a host (IDNA, lower case); false, leaving *out alone,
  // when ICU rejects it.
  static bool ToASCII(StringPiece host, std::string* out);
  // The Unicode form of a host in UTF-8; false, leaving *out alone, when
  // ICU rejects it or the result is empty or has empty labels.
  static bool ToUTF8(StringPiece host, std::string* out);

  // Two letters, then "--", then at least one more byte.
  static bool IsPunycodeLabel(const char* label, int len);
  // Some label of the host is a punycode label.
  static bool IsPunycodeHost(const char* host, int len);

  // Shape only: no leading or trailing space, no leading dot, no "..".
  static bool IsLegalHostname(const char* s, int len);
  // Labels of 1 to 63 letters, digits and inner hyphens; the last one
  // starts with a letter; one trailing dot is allowed.
  static bool IsLegalRFC2396HostName(const char* s, int len);
  static bool IsLegalRFC2396HostName(StringPiece s) {
    return IsLegalRFC2396HostName(s.data(), static_cast<int>(s.size()));
  }

  // name with the domain of reference (from its first dot) appended, in
  // buffer, when name has no dot and reference is a dotted name that fits;
  // otherwise name itself.
  static const char* FullyQualifyHostnameIfNecessary(const char* name, const char* reference,
                                                     char* buffer, int buffer_size);

  // Lower-cases the NUL-terminated host[:port] at s in place and removes
  // trailing dots of the host and an empty port. *port gets the port, or
  // default_port when there is none. Returns a view of the host.
  static StringPiece NormalizeHostnameAndPort(char* s, int default_port, int* port);
  // The same with default port 80; returns s.
  static char* NormalizeHostname(char* s);

  // This machine's host name.
  static const char* MyHostName();

  // Reverses the order of the labels of (*s)[start, end) in place, unless
  // the range is empty, bracketed or an IP address. end >= start.
  static void Reverse(std::string* s, int start, int end);

  // host (cut at its first ":", trailing white space dropped) is domain (one
  // leading "." dropped) or a sub-domain of it.
  static bool EndsWith(StringPiece host, StringPiece domain);
  // a equals b or ends with "." and b, ignoring case and one trailing dot of
  // each; every host is a sub-domain of the empty one.
  static bool IsSubDomainOf(const char* a, int a_len, const char* b, int b_len);
  // The same, without equality.
  static bool IsProperSubDomainOf(const char* a, int a_len, const char* b, int b_len);
};

#endif  // WEBUTIL_URL_HOSTNAME_H_
