// URL: the parsed URL of the system. Parsing never fails: malformed text
// gives a URL whose is_valid() is false, with whatever components could be
// kept. Hosts are stored canonical (lower case, IDNA "xn--" labels, dotted
// decimal IPv4, IPv6 without brackets); other components are escaped with
// upper-case hexadecimal digits. The percent-encoding functions of the URL
// layer are static members.
//
//   URL url("http://Example.COM:8080/a b?x=1#top");
//   url.host();                                    // "example.com"
//   url.path();                                    // "/a%20b"
//   std::string q = URL::EscapeURL("a b+c");       // "a+b%2Bc"
//
// Every component lives in one arena owned by the URL, so a parse normally
// makes one heap allocation. Pointers returned by the accessors stay valid
// until that component changes.
//
// A URL is used by one thread at a time. The static functions are pure and
// run on any thread; registering custom protocols is thread-safe.
#ifndef WEBUTIL_URL_URL_H_
#define WEBUTIL_URL_URL_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/mutex.h"
#include "strings/charmap.h"
#include "strings/stringpiece.h"
#include "webutil/url/buffer.h"

DECLARE_bool(url_use_new_host_char_map);
DECLARE_bool(disable_infinitespace_check);

namespace webutil_url {
struct DomainOptions;
}

// The rules of one scheme: which components its URLs have.
struct ProtocolFlags {
  const char* protocol;  // lower case; null only in the table's end row
  uint16 default_port;   // 0 when the scheme has none
  bool uses_authority;   // a "//" part follows the colon
  bool uses_netloc;      // that part is login, host and port (else opaque)
  bool uses_relative;    // relative references resolve against it
  bool allows_empty_host;
  bool uses_scheme_specific_part;  // all after the colon is one opaque text
  bool uses_params;                // ";" starts the parameters
  bool uses_query;                 // "?" starts the query
  bool uses_fragment;              // "#" starts the fragment
};

// The built-in schemes, "http" first, ending with a row whose protocol is
// null (the rules of unknown schemes). The row at
// protocol_flags_index_unspecified_protocol, with the empty name, is the one
// of URLs without a scheme.
extern const ProtocolFlags protocol_flags[];
extern const int protocol_flags_index_unspecified_protocol;

// Per-component character-class tables (URL::CharClass codes, indexed by
// byte value).
extern const char* const path_params_map;
extern const char* const velvane_path_map;
extern const char* const query_map;
extern const char* const velvane_query_map;
extern const char* const fragment_map;

// The host character tables: below 0x80 the canonical form of a plain host
// byte, else a class byte (0x40 ends the host, 0x10 invalid, 0x08 escaped,
// 0x20 network-location delimiter).
extern const unsigned char* const new_host_char_map;
extern const unsigned char* const old_host_char_map;

// Split selectors of the query splitter (URL::QueryComponentsOpt): "&"
// separates pairs, the first "=" name and value; the default one also turns
// "+" into a space and decodes escapes.
extern const char* const default_jump_selector;
extern const char* const raw_jump_selector;

// Bytes escaped and decoded in hosts, logins and ports.
extern const Charmap kHostCanonicalEscape;
extern const Charmap kHostCanonicalUnescape;

// Options of a parse. A null options pointer means the defaults.
struct UrlOptions {
  UrlOptions();

  bool velvane_escaping;  // the velvane path and query tables
  // Raw query components keep empty pairs and a missing "=".
  bool keep_empty_raw_query_components;
  // A host that fails validation stays (the URL is still invalid).
  bool keep_invalid_host;
  // The path and what follows are read without escaping or unescaping.
  bool preserve_escapedness;
  bool use_new_host_char_map;  // the stricter host table
};

// Byte sets of the escaping functions.
extern const Charmap kNothingCharmap;
extern const Charmap kEverythingCharmap;
extern const Charmap k7BitASCIICharmap;
extern const Charmap kNon7BitASCIICharmap;
extern const Charmap k7BitPrintableASCIICharmap;
// Everything but the RFC 2396 unreserved characters (185 bytes).
extern const Charmap kUnreservedRFC2396Escape;
// Everything but the RFC 3986 unreserved characters (190 bytes).
extern const Charmap kUnreservedRFC3986Escape;
// What form escaping writes as an escape (183 bytes; space becomes "+").
extern const Charmap kTavrel1Escape;

class URL {
 public:
  // ---- Construction ------------------------------------------------------

  // Empty, not parsed, valid.
  URL();
  // Parses text without a default protocol, then hostifies (a text such as
  // "a.b/x" gets the host a.b).
  explicit URL(StringPiece url);
  URL(StringPiece url, const UrlOptions* options);
  // default_protocol is assumed when the text has no scheme of its own.
  URL(StringPiece url, StringPiece default_protocol);
  URL(StringPiece url, StringPiece default_protocol, const UrlOptions* options);
  // Resolves a relative reference against base (see ParseRelative).
  URL(const URL& base, StringPiece relative);
  URL(const URL& base, StringPiece relative, const UrlOptions* options);
  URL(StringPiece protocol, StringPiece host, StringPiece path);
  URL(StringPiece protocol, StringPiece host, uint16 port, StringPiece path, StringPiece params,
      StringPiece query, StringPiece fragment);
  URL(const URL& other);
  URL& operator=(const URL& other);
  ~URL();

  // Re-parses without hostifying. Parse keeps only
  // keep_empty_raw_query_components of the previous options.
  void Parse(StringPiece url, StringPiece default_protocol);
  void ParseWithOptions(StringPiece url, StringPiece default_protocol,
                        const UrlOptions& options);
  // When the host is empty and the path is not, reads a host (and port)
  // from the start of the path, as the string constructors do.
  void HostifyIfNecessary();
  // Back to the empty state with the default options.
  void Clear();

  // ---- Accessors ---------------------------------------------------------

  const char* protocol() const { return protocol_.str(); }
  // Null when there is no login.
  const char* login() const { return login_.empty() ? nullptr : login_.ptr(); }
  const char* host() const { return host_.str(); }
  const char* path() const { return path_.str(); }
  // With the leading ";".
  const char* params() const { return params_.str(); }
  // Without the leading "?".
  const char* query() const { return query_.str_old(); }
  const char* fragment() const { return fragment_.str(); }
  // Only for schemes with an authority but no network location (fatal
  // otherwise).
  const char* authority() const;
  // Only for opaque URLs (fatal otherwise).
  const char* scheme_specific_part() const;
  uint16 port() const { return port_; }
  uint16 default_port() const { return default_port_; }
  bool is_valid() const { return is_valid_; }
  bool is_parsed() const { return is_parsed_; }
  const ProtocolFlags* protocol_info() const { return protocol_info_; }
  const unsigned char* get_host_char_map() const { return host_char_map_; }
  unsigned char host_char_map(unsigned char c) const { return host_char_map_[c]; }
  bool host_char_is_end(unsigned char c) const { return host_char_map_[c] >= 0xC0; }
  bool host_char_is_invalid(unsigned char c) const {
    return (host_char_map_[c] & 0x90) == 0x90;
  }

  // ---- Setters -----------------------------------------------------------

  // Stores the protocol in lower case and takes its row and default port;
  // the port stays.
  void set_protocol(StringPiece protocol);
  void set_login(StringPiece login);
  // Canonicalises the host; an empty text clears it. A text with a port is
  // a programming error and fatal.
  void set_host(StringPiece host);
  // host[:port]; without a valid port the default port is set.
  void SetHostPort(StringPiece host_and_port);
  void set_port(uint16 port) { port_ = port; }
  void set_path(StringPiece path);
  void set_params(StringPiece params);      // ";" is added
  void set_params_new(StringPiece params);  // carries its ";"
  void set_query(StringPiece query);        // "?" is added
  void set_query_new(StringPiece query);    // carries its "?"
  void set_fragment(StringPiece fragment);
  // Only for schemes with an authority but no network location.
  void set_authority(StringPiece authority);
  // Only for opaque URLs.
  void set_scheme_specific_part(StringPiece text);
  void SetComponents(StringPiece protocol, StringPiece host, uint16 port, StringPiece path,
                     StringPiece params, StringPiece query, StringPiece fragment);

  // ---- Protocol table ----------------------------------------------------

  // Adds a scheme, kept until the process ends. A built-in name is never
  // found through it.
  static void RegisterCustomProtocol(const ProtocolFlags& flags);
  // The row of a protocol name (case-sensitive); the end row when unknown.
  static const ProtocolFlags* FindProtocolInfo(StringPiece protocol);

  // ---- Host canonicalisation ---------------------------------------------

  // What UnescapeAndCheckHost found.
  enum EscapeError {
    kNoEscapeError = 0,
    kEscapedInvalidHostChar = 1,  // an escape decoded to an invalid byte
    kEscapeNoRoom = 2,            // dst was too small
  };

  static const Charmap* const kHostCanonicalEscapePtr;
  static const Charmap* const kHostCanonicalUnescapePtr;

  // Decodes the escapes of a host into dst, checking each decoded byte
  // against host_char_map (the table of the default options when null).
  static EscapeError UnescapeAndCheckHost(const char* src, int srcn, char* dst, int dstn,
                                          int* outn,
                                          const unsigned char* host_char_map = nullptr);
  // Fails for a leading dot or ".."; removes one trailing dot.
  static bool ProcessDots(StringPiece* host);
  // Only IPv6 address characters, with at least two colons.
  static bool HostIsIPv6Literal(StringPiece s);

  void CanonicalizeHostInternal(const char* host, int len);
  // host must not lie in the host buffer.
  void FinalizeHost(StringPiece host);
  // Finishes the host text written into the host buffer up to end.
  void ProcessDotsAndCanonicalizeIpAddress(char* end);
  // The host holds an escape of a byte 0x80 or above.
  bool host_is_escaped_non_utf8() const;
  bool HostnameIsPunycode() const;
  bool HostnameIsUnicode() const;
  // Convert the host between its ASCII and Unicode (escaped UTF-8) forms;
  // false, leaving it unchanged, when it cannot be converted.
  bool HostnameToPunycode();
  bool HostnameToUnicode();
  bool HostnameToPunycodeOrUnicodeInternal(bool to_ascii);

  // ---- Assembly, normalisation and fingerprints ------------------------

  // The longest acceptable text without a fragment, and with one.
  static constexpr size_t kMaxLenWithoutFrag = 2083;
  static constexpr size_t kMaxLenWithFrag = 4096;

  // Bytes the assembled text needs, terminator included.
  size_t ComputeAssembleSize() const;
  // Writes the text into buf's memory, which holds ComputeAssembleSize()
  // bytes, and terminates it.
  void AssembleIntoBuffer(webutil_url::Buffer* buf) const;
  // The text, in the URL's own memory; valid until the next change of the
  // URL or the next Assemble or PathParamsQuery.
  const char* Assemble();
  std::string AssembleString() const;
  std::string AssembleStringInternal(size_t* fragment_length) const;
  // Assembles into *out; true when the URL is valid and within the limits
  // (2083 bytes without the fragment, 4096 in all).
  bool AssembleWithLimits(std::string* out) const;
  // host[:port], the host in brackets when it is an IPv6 literal and the
  // port only when it is not the default.
  std::string HostPort() const;
  static size_t ComputePathParamsQuerySize(size_t path_len, size_t params_len,
                                           size_t query_len);
  // "/" when the path does not start with one, then path, params, query.
  std::string PathParamsQueryString() const;
  const char* PathParamsQuery();
  // The path split at every "/" after the first, empty parts kept; owned by
  // the URL and valid until the next call or change.
  const std::vector<const char*>* PathComponents();

  // Under the flag normalize_urls: NormalizePath(true).
  void NormalizePath();
  // Cuts a final "index.html" or "index.htm", collapses runs of "/" (a
  // double slash after ":" or "%3a" stays) and removes dot segments.
  void NormalizePath(bool enable);
  // Removes "." and ".." segments.
  void CanonicalizePath();
  // Drops the fragment and normalises; true when the URL is then an
  // acceptable absolute URL.
  bool LightlyCanonicalizeAndVerify(bool reject_opaque);

  // Parses text as a reference relative to base.
  void ParseRelative(const URL& base, StringPiece text);
  void ParseRelativeWithOptions(const URL& base, StringPiece text, const UrlOptions& options);
  void RelativizeWithBase(const URL& base);

  // 64-bit fingerprints: of the assembled text, of given bytes, of a text
  // parsed and normalised, of the host.
  uint64 Fingerprint() const;
  static uint64 Fingerprint(StringPiece text);
  static uint64 Fingerprint(const char* text, int len);
  static uint64 NormalizedUrlFingerprint(const char* text);
  static uint64 NormalizedUrlFingerprint(const char* text, int len);
  uint64 HostFingerprint() const;

  // ---- Heuristics and text helpers ---------------------------------------

  // The path (or a long query) repeats segments (names) often enough to
  // suggest an endless space of generated pages. Always false under the
  // flag disable_infinitespace_check.
  bool IsLikelyInfiniteSpace() const;
  bool IsLikelyInfiniteParameterSpace() const;
  // Path empty or "/", without params or query.
  bool IsHomePage() const;
  // Also "/index.html" and the like (index, default, home, homepage, main,
  // welcome with any extension, in any case).
  bool IsLikelyHomePage() const;

  // The registrable domain of the host, owned by the URL; null for an
  // empty host. Cached until the host changes.
  const char* domain();
  // Fingerprint of domain(), or 0 when it is null.
  uint64 DomainFingerprint();
  std::string DomainWithOptions(webutil_url::DomainOptions options) const;
  // The host's last label when it is two letters, else the default code;
  // cached until the host changes.
  const char* country_code();
  // The text after the last "." of the path when no "/" follows it.
  std::string extension() const;
  // Reverses the order of the host's labels in place.
  void ReverseHost();

  // Helpers on URL text, without parsing. Results point into the text.
  // The third "/" of the text is its last byte (http://h/).
  static bool IsHomePage(const char* url);
  static bool IsLikelyHomePage(StringPiece url);
  // The scheme as written, or empty when the text has none.
  static StringPiece ProtocolStrict(StringPiece url);
  // The host as written (not canonicalised); *len is 0 when there is none.
  static const char* FastHostName(StringPiece url, int* len);
  // The text up to and including the first "/" after "://", or empty.
  static StringPiece HostLevelSite(StringPiece url);
  static const char* FastDomainName(const char* host, int len, int* domain_len);
  // The first label of the domain of the text's host, or null.
  static const char* FastOrgName(const char* url, int* len);
  // The last n labels of a legal host (an IPv4 address whole), or null.
  static const char* NComponentSuffix(const char* host, int len, int n, int* suffix_len);
  // The host of the text (after "://" when there is one) with its labels
  // reversed; bracketed hosts stay.
  static void ReverseHost(const char* url, std::string* out);
  static void ReverseHost(std::string* url);
  static std::string StripFragment(StringPiece url);
  // The text starts with a scheme and "//".
  static bool HasProtocol(StringPiece url);
  // Removes what comes before the "//" of a text with a protocol.
  static void StripProtocol(std::string* url);
  // Neither a relative path nor http, https, ftp, mailto, sms, tel or wtai
  // (ignoring case and surrounding white space); an empty text is insecure.
  static bool HasInsecureProtocol(StringPiece url);

  // ---- Query components --------------------------------------------------
  //
  // The query as (name, value) pairs, in two views built on first use: the
  // decoded one ("+" as space, escapes decoded) and the raw one (as written).
  // Pointers into a view stay valid until the next parse, query setter or
  // edit. Const getters may run on several threads at once: the views are
  // built and read under query_components_lock_. Edits rewrite the query
  // from the raw view, so untouched pairs come back byte for byte.

  typedef std::vector<std::pair<const char*, const char*>> QueryComponentVector;

  // Whether the splitter reports empty pairs (and a null value for a pair
  // without a name-value separator) or skips them (empty value).
  enum KeepEmpty {
    kKeepEmptyComponents = 0,
    kDropEmptyComponents = 1,
  };

  // Splits the text at src (len bytes with its NUL, or any larger bound for
  // a NUL-terminated text) into *out, writing the strings into dst (room
  // for len bytes; dst may be src). Returns the end of what it wrote.
  static char* QueryComponentsOpt(char* dst, int len, const char* src,
                                  QueryComponentVector* out, const char* selector,
                                  KeepEmpty keep);
  // The same with a selector built from the arguments (a NUL
  // name_value_separator means none), dropping empty pairs; returns out.
  static QueryComponentVector* QueryComponents(char* dst, int len, const char* src,
                                               QueryComponentVector* out, char separator,
                                               char name_value_separator, bool plus_to_space,
                                               bool unescape);

  const QueryComponentVector* QueryComponents() const;
  const QueryComponentVector* RawQueryComponents() const;
  // Drops both views.
  void ResetQueryComponents() const;
  // Replaces each "meta" pair of the decoded view by the pairs its value
  // yields when split again, until no expansion yields a "meta" pair.
  void QueryComponentsHandleMeta() const;

  // Values of the decoded view by exact name; null when absent. A negative
  // n finds the first match.
  const char* GetQueryComponent(StringPiece name) const;
  const char* GetNthQueryComponent(StringPiece name, int n) const;
  const char* GetLastQueryComponent(StringPiece name) const;
  int GetOccurrencesOfQueryComponent(StringPiece name) const;
  const char* GetQueryComponentDefault(StringPiece name, const char* default_value) const;
  // The default when the pair is absent, its value empty, or not wholly a
  // number: int saturates at the 32-bit limits, uint64 reads C prefixes
  // (0x, 0), float and double read in the C locale.
  int GetIntQueryComponentDefault(StringPiece name, int default_value) const;
  int64 GetInt64QueryComponentDefault(StringPiece name, int64 default_value) const;
  uint64 GetUint64QueryComponentDefault(StringPiece name, uint64 default_value) const;
  float GetFloatQueryComponentDefault(StringPiece name, float default_value) const;
  double GetDoubleQueryComponentDefault(StringPiece name, double default_value) const;
  // "on", "true", "yes", "1", "y" are true; "false", "no", "0", "n" false.
  bool GetBoolQueryComponentDefault(StringPiece name, bool default_value) const;
  const char* GetNthRawQueryComponent(StringPiece name, int n) const;
  int GetOccurrencesOfRawQueryComponent(StringPiece name) const;
  int GetIntRawQueryComponentDefault(StringPiece name, int default_value) const;

  // Edits. Values are written as given, or form-escaped by the Escaped
  // forms; names are never escaped. A negative n appends.
  void AddQueryComponent(const char* name, const char* value);
  void AddQueryComponentEscaped(const char* name, const char* value);
  void AddIntQueryComponent(const char* name, int value);
  void SetNthQueryComponent(const char* name, int n, const char* value);
  void SetQueryComponent(const char* name, const char* value);
  void SetNthQueryComponentEscaped(const char* name, int n, const char* value);
  void SetQueryComponentEscaped(const char* name, const char* value);
  void SetIntQueryComponent(const char* name, int value);
  void SetInt64QueryComponent(const char* name, int64 value);
  void SetUint64QueryComponent(const char* name, uint64 value);
  bool DeleteNthQueryComponent(const char* name, int n);
  bool DeleteQueryComponent(const char* name);
  // Returns the number of pairs deleted.
  int DeleteAllQueryComponents(const char* name);
  // Replaces the query with the pairs; an empty list removes it.
  void ReassembleFromRawQueryComponents(const QueryComponentVector* components);

  // ---- Percent-encoding --------------------------------------------------
  //
  // Munging normalises every valid escape (decoded when its byte is in
  // unescapemap, else written with upper-case digits) and escapes the bytes
  // of escapemap. The two sets must be disjoint. dst has room for
  // src.size() bytes when escapemap is empty (dst may then be src.data()),
  // 3 * src.size() otherwise. Returns the bytes written, unterminated.
  static size_t MungeEscapes(StringPiece src, char* dst, const Charmap& escapemap,
                             const Charmap& unescapemap);
  // Into dst's memory (capacity dst->alloc()), NUL-terminated; false when
  // the result had to be cut, leaving a terminated prefix.
  static bool MungeEscapesIntoBuffer(StringPiece src, webutil_url::Buffer* dst,
                                     const Charmap& escapemap, const Charmap& unescapemap);
  // Replaces *out; out may hold the bytes of src.
  static void StringMungeEscapes(StringPiece src, std::string* out, const Charmap& escapemap,
                                 const Charmap& unescapemap);

  // Fixed sets. The char-destination forms succeed exactly when the result
  // and its terminator fit in dstn bytes; the string forms return false
  // only for a null out.
  static bool EscapeRFC2396(const char* src, int srcn, char* dst, int dstn);
  static bool EscapeRFC2396(const char* src, int srcn, std::string* out);
  static bool EscapeRFC2396(StringPiece src, std::string* out);
  static bool EscapeRFC3986(StringPiece src, std::string* out);
  static std::string EscapeRFC3986(StringPiece src);
  static bool Unescape(const char* src, int srcn, char* dst, int dstn);
  static std::string Unescape(StringPiece src);
  // Nothing happens for a null out.
  static void UnescapeURL(const char* src, int srcn, std::string* out);
  static bool Unescape7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static bool UnescapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static bool Unescape7BitPrintableASCII(const char* src, int srcn, char* dst, int dstn);
  static std::string Unescape7BitPrintableASCII(StringPiece src);
  static bool EscapeNon7BitASCII(const char* src, int srcn, char* dst, int dstn);
  static std::string Escape8bit(StringPiece src);
  static std::string Unescape8bit(StringPiece src);
  static bool ContainsNon7BitASCII(const char* s, int n);

  // Form escaping: a space becomes "+", the other bytes of kTavrel1Escape
  // an escape. Escape fails, unterminated, when dstn bytes do not hold the
  // result and its terminator; srcn and dstn must not be negative.
  static bool Escape(const char* src, int srcn, char* dst, int dstn);
  // Nothing happens for a null out; out may hold the bytes of src.
  static void EscapeURL(StringPiece src, std::string* out);
  static std::string EscapeURL(StringPiece src);
  static void EscapeString(StringPiece src, std::string* out);
  static std::string EscapeString(StringPiece src);
  // The escaped text when it has at most max_encode_length bytes, else
  // default_value; "" for a maximum of 0.
  static std::string EscapeOrDefault(StringPiece src, StringPiece default_value,
                                     int max_encode_length);
  static bool EscapeInternal(StringPiece src, char* dst, size_t dstlen, size_t* outlen);
  static void EscapeUrlInternal(StringPiece src, std::string* out);

  // Form unescaping: "+" becomes a space and every valid escape its byte.
  static void UnescapeString(StringPiece src, std::string* out);
  static std::string UnescapeString(StringPiece src);

  // Decodes the decimal numeric character references of an HTML form value
  // in place (surrogate pairs joined, Windows-1252 values mapped, unusable
  // values left as written) and returns the new length. index_map, when not
  // null, has room for len entries and receives for each output byte the
  // input position it came from.
  static int UnescapeHtmlFormValueWithIndexMap(char* buf, int len, int* index_map);
  static int UnescapeHtmlFormValue(char* buf, int len);
  static void UnescapeHtmlFormValueString(std::string* s);

  // For component readers that have just read a "%": *src points after it.
  // A valid escape of a byte whose class in char_class is unreserved is
  // decoded, any other one written with upper-case digits; a "%" without
  // two hexadecimal digits is written alone. Advances *src and *dst.
  static void MaybeUnescape(const char* char_class, const char** src, const char* end,
                            char** dst);
  // Writes "%" and two upper-case hexadecimal digits; advances *dst by 3.
  static void AppendEscape(char c, char** dst);

  // Character classes of the component tables.
  enum CharClass {
    kClassEscape = 0,      // written as an escape
    kClassParams = 1,      // ";"
    kClassQuery = 2,       // "?"
    kClassFragment = 3,    // "#"
    kClassEnd = 4,         // NUL
    kClassPercent = 5,     // "%"
    kClassUnreserved = 6,  // copied; an escape of it is decoded
    kClassAllowed = 7,     // copied; an escape of it stays
  };

 private:
  void InitComponents(const UrlOptions& options, size_t arena_size);
  // Drops what was cached about the host.
  void ResetHostCaches();
  void DeleteComponents();
  void CopyFrom(const URL& other);
  void ParseInternal(StringPiece const_url, StringPiece default_protocol,
                     const UrlOptions& options);
  // The readers take the text after "//" (NUL-terminated, ending at or
  // before end) and return where the parse continues.
  const char* ExtractNetLoc(const char* s, const char* end);
  const char* SlowExtractNetLoc(const char* s, const char* end);
  const char* InvalidNetLoc(const char* end);
  const char* ExtractAuthority(const char* s, const char* end);
  void ReadPathEtc(const char* s, const char* end);
  void ReadQueryEtc(const char* s, const char* end);
  void ReadPathEtcPreservingEscapedness(const char* s, const char* end);
  // Terminates the text written up to dst and gives back the rest of the
  // reservation.
  void EndComponent(webutil_url::Buffer* buf, char* dst);
  void SetComponent(StringPiece text, StringPiece prefix, const char* table,
                    webutil_url::Buffer* buf);

  // Query views; callers hold query_components_lock_.
  const QueryComponentVector* BuildQueryComponentsLocked() const;
  const QueryComponentVector* BuildRawQueryComponentsLocked() const;
  void ResetQueryComponentsLocked() const;
  // Makes span at least as large as the query's reservation.
  void AllocQueryComponentBuf(webutil_url::Buffer* span) const;
  void ReassembleLocked(const QueryComponentVector& components);
  // Edits the raw view with edit (under the lock) and reassembles.
  template <typename Edit>
  void EditRawQueryComponents(const Edit& edit);

  webutil_url::Arena* arena_;  // owns the memory of every buffer below
  webutil_url::Buffer url_;
  webutil_url::Buffer protocol_;
  webutil_url::Buffer login_;
  webutil_url::Buffer host_;
  webutil_url::Buffer path_;
  webutil_url::Buffer params_;
  webutil_url::Buffer query_;
  webutil_url::Buffer fragment_;
  webutil_url::Buffer authority_;
  webutil_url::Buffer scheme_specific_part_;
  const ProtocolFlags* protocol_info_;  // never null
  uint16 port_;
  uint16 default_port_;
  bool is_valid_;
  bool keep_invalid_host_;
  bool is_parsed_;
  bool keep_empty_raw_query_components_;
  bool is_scheme_relative_;  // no scheme, but "//": assembly writes "//"
  const unsigned char* host_char_map_;
  const char* path_class_table_;
  const char* query_class_table_;
  webutil_url::Buffer path_components_buffer_;  // the split copy of the path
  std::unique_ptr<std::vector<const char*>> path_components_;  // null until used
  // Host caches: valid while the flags are set; dropped when the host
  // changes.
  bool domain_computed_ = false;
  bool country_code_computed_ = false;
  const char* domain_ = nullptr;        // into host_, into domain_buffer_, or null
  std::string domain_buffer_;           // a domain that does not end the host
  const char* country_code_ = nullptr;  // into host_ or the default code

  mutable Mutex query_components_lock_;
  // Arena spans holding the decoded strings of the views; guarded by
  // query_components_lock_.
  mutable webutil_url::Buffer query_component_buf_;
  mutable webutil_url::Buffer raw_query_component_buf_;
  // The views, null while not built; guarded by query_components_lock_.
  mutable std::unique_ptr<QueryComponentVector> query_components_;
  mutable std::unique_ptr<QueryComponentVector> raw_query_components_;

  static Mutex custom_protocols_lock_;
  // Heap copies, never freed; guarded by custom_protocols_lock_.
  static std::vector<const ProtocolFlags*>* custom_protocols_;
};

#endif  // WEBUTIL_URL_URL_H_
