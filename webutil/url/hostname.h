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
// The domain functions split a host into its TLD part (a top-level domain
// or a public suffix such as co.uk), its domain (the TLD part plus one
// label) and its organisation name (that label), by a data version: the
// flag known_2ld_table_version or DomainOptions. Versions 6 to 9 match
// against public-suffix rule sets; version 5 (also serving versions below
// it) uses the built-in second-level domain lists and fixed heuristics.
//
//   HostName::DomainName("shop.example.co.uk");        // "example.co.uk"
//   HostName::TLDStart("shop.example.co.uk", 18);      // 12
//   HostName::OrganizationName("shop.example.co.uk");  // "example"
//
// Every function may run on any thread: the converter, the domain tables
// and the rule sets are created once on first use and are read-only
// afterwards; the in-place functions change only the caller's buffer.
#ifndef WEBUTIL_URL_HOSTNAME_H_
#define WEBUTIL_URL_HOSTNAME_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "strings/stringpiece.h"

DECLARE_int32(known_2ld_table_version);

namespace webutil_url {

class PublicSuffixRules;

// Options of the domain functions.
struct DomainOptions {
  // The version is the flag's current value.
  DomainOptions();

  int32 version;                  // data version
  bool include_private = false;   // PRIVATE public-suffix rules take part
  bool implicit_wildcard = true;  // an unlisted top-level label is a suffix
};

}  // namespace webutil_url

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
  // The same over the whole string.
  static void Reverse(std::string* s) { Reverse(s, 0, static_cast<int>(s->size())); }

  // host (cut at its first ":", trailing white space dropped) is domain (one
  // leading "." dropped) or a sub-domain of it.
  static bool EndsWith(StringPiece host, StringPiece domain);
  // a equals b or ends with "." and b, ignoring case and one trailing dot of
  // each; every host is a sub-domain of the empty one.
  static bool IsSubDomainOf(const char* a, int a_len, const char* b, int b_len);
  // The same, without equality.
  static bool IsProperSubDomainOf(const char* a, int a_len, const char* b, int b_len);

  // Offset of the ":" that starts a port (outside brackets; none in a bare
  // IPv6 address), or len.
  static int PortSeparatorOrHostEnd(const char* s, int len);

  // ---- Top-level and second-level domains ---------------------------------
  //
  // Hosts are matched byte for byte: lower-case ASCII ("xn--" labels), as
  // ToASCII produces them. Offsets and views point into the caller's text.

  // The country code of hosts without one.
  static const char kDefaultCountryCode[];

  // The version served: 5 to 9. Versions below 5 log a warning (once per
  // process) and are served as 5.
  static int ClampVersion(int version);
  // A new rule set of version 6 to 9, owned by the caller; null otherwise.
  static webutil_url::PublicSuffixRules* InitPublicSuffix(int version);
  // The public suffix of host under the options' version (empty and not
  // into host for version 5).
  static StringPiece GetPublicSuffixInternal(StringPiece host, webutil_url::DomainOptions options);
  // host is itself a public suffix.
  static bool IsPublicSuffixInternal(StringPiece host, webutil_url::DomainOptions options);

  // Fills the table of top-level labels; run once, by the first IsTLD.
  static void InitTLDs();
  // label is a top-level domain of the current rule list (lower case).
  static bool IsTLD(StringPiece label);
  // The top-level label of host in ASCII, or empty.
  static std::string ExtractTLD(StringPiece host);

  // name is in the built-in lists of the given version or earlier.
  static bool IsKnown2LDInternal(StringPiece name, int version);
  static bool IsKnown2LD(const char* name, int length);
  // label is one of the common second-level labels (co, com, org ...).
  static bool IsCommon2LDComponent(const char* label, int length);
  static bool IsProbably2LD(const char* name, int length);

  // Length of a leading label without meaning ("www.", "www2.", "home."),
  // or 0.
  static int MeaninglessPrefixLength(const char* host, int length);
  static int MeaninglessPrefixLength(StringPiece host) {
    return MeaninglessPrefixLength(host.data(), static_cast<int>(host.size()));
  }

  // Offset of the "." before the TLD part, 0 for a whole host that is a
  // public suffix after a leading dot, or the length when there is none.
  static int TLDStart(const char* host, int length);
  static int TLDStartInternal(const char* host, int length, int version);
  static int TLDStartWithOptions(StringPiece host, webutil_url::DomainOptions options);

  // The domain of host (an IPv4 address gives its first three numbers).
  static StringPiece HostToDomainWithOptions(StringPiece host, webutil_url::DomainOptions options);
  // Offset of the domain in host (cut at its port); its length through
  // *length.
  static int DomainNameStart(const char* host, int length, int* domain_length);
  static int DomainNameStartInternal(const char* host, int length, int* domain_length,
                                     int version);
  static int DomainNameStart_NoTrailingPort(const char* host, int length, int* domain_length);
  // The domain of host (white space stripped, cut at its port).
  static const char* FastDomainName(const char* host, int length, int* domain_length);
  static const char* FastDomainNameInternal(const char* host, int length, int* domain_length,
                                            int version);
  static StringPiece FastDomainNameWithOptions(StringPiece host,
                                               webutil_url::DomainOptions options);
  static std::string DomainName(StringPiece host);

  // The host's last label when it is two ASCII letters, else the default
  // code; *code_length (which must not be null) becomes 2.
  static const char* FastCountryCode(const char* host, int length, int* code_length);

  // The domain without its TLD part: the label somebody registered.
  static int OrganizationNameStart(const char* host, int length, int* org_length);
  static int OrganizationNameStart(StringPiece host, int* org_length) {
    return OrganizationNameStart(host.data(), static_cast<int>(host.size()), org_length);
  }
  static std::string OrganizationName(StringPiece host);
  static bool SameOrganization(StringPiece a, StringPiece b);
};

#endif  // WEBUTIL_URL_HOSTNAME_H_
