// The constant tables of the URL layer: schemes, component character
// classes, host characters and the escaping byte sets.

#include "webutil/url/url.h"

namespace {

template <typename Pred>
constexpr Charmap MakeCharmap(Pred member) {
  char bytes[256] = {};
  size_t n = 0;
  for (int c = 0; c < 256; ++c) {
    if (member(static_cast<unsigned char>(c))) bytes[n++] = static_cast<char>(c);
  }
  return Charmap(bytes, n);
}

constexpr bool IsAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr bool InList(const char* list, unsigned char c) {
  for (; *list != '\0'; ++list) {
    if (static_cast<unsigned char>(*list) == c) return true;
  }
  return false;
}

template <typename T>
struct Table {
  T entry[256];
};

template <typename T, typename F>
constexpr Table<T> MakeTable(F entry_of) {
  Table<T> t = {};
  for (int c = 0; c < 256; ++c) t.entry[c] = entry_of(static_cast<unsigned char>(c));
  return t;
}

// ---- Component character classes ------------------------------------------

constexpr bool ComponentDelimiter(unsigned char c, char* klass) {
  switch (c) {
    case '\0':
      *klass = URL::kClassEnd;
      return true;
    case '%':
      *klass = URL::kClassPercent;
      return true;
    case '#':
      *klass = URL::kClassFragment;
      return true;
    default:
      return false;
  }
}

constexpr bool PathEscaped(unsigned char c) {
  return (c >= 0x01 && c <= 0x20) || c >= 0x7F || InList("\"<>\\^`{}|", c);
}

constexpr char PathClass(unsigned char c, const char* unreserved_marks) {
  char klass = 0;
  if (ComponentDelimiter(c, &klass)) return klass;
  if (c == ';') return URL::kClassParams;
  if (c == '?') return URL::kClassQuery;
  if (PathEscaped(c)) return URL::kClassEscape;
  if (IsAlnum(c) || InList(unreserved_marks, c)) return URL::kClassUnreserved;
  return URL::kClassAllowed;
}

constexpr Table<char> kPathParamsMap =
    MakeTable<char>([](unsigned char c) { return PathClass(c, "!$'()*,-.@_~"); });
constexpr Table<char> kVelvanePathMap =
    MakeTable<char>([](unsigned char c) { return PathClass(c, "-_~"); });

constexpr Table<char> kQueryMap = MakeTable<char>([](unsigned char c) -> char {
  char klass = 0;
  if (ComponentDelimiter(c, &klass)) return klass;
  if ((c >= 0x01 && c <= 0x20) || c >= 0x7F || InList("\"<>[]\\^`{}|", c)) {
    return URL::kClassEscape;
  }
  if (IsAlnum(c) || InList("!'()*-._~", c)) return URL::kClassUnreserved;
  return URL::kClassAllowed;
});

constexpr Table<char> kVelvaneQueryMap = MakeTable<char>([](unsigned char c) -> char {
  char klass = 0;
  if (ComponentDelimiter(c, &klass)) return klass;
  if ((c >= 0x01 && c <= 0x20) || c >= 0x7F || InList("\"'<>", c)) return URL::kClassEscape;
  return URL::kClassAllowed;
});

constexpr Table<char> kFragmentMap = MakeTable<char>([](unsigned char c) -> char {
  if (c == '\0') return URL::kClassEnd;
  if (c == '%') return URL::kClassPercent;
  if (c <= 0x1F) return URL::kClassEscape;
  return URL::kClassAllowed;
});

// ---- Host characters --------------------------------------------------------

constexpr unsigned char kEnd = 0x40;
constexpr unsigned char kDelimiter = 0x20;
constexpr unsigned char kInvalid = 0x10;
constexpr unsigned char kEscape = 0x08;
constexpr unsigned char kClassByte = 0x80;

constexpr unsigned char Plain(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr Table<unsigned char> kNewHostCharMap =
    MakeTable<unsigned char>([](unsigned char c) -> unsigned char {
      if (IsAlnum(c) || InList("!$'*,-._~", c)) return Plain(c);
      if (c == '\0' || InList("#/?", c)) return kClassByte | kEnd | kInvalid | kEscape;
      if (c == ':') return kClassByte | kDelimiter | kInvalid;
      if (InList("@[]", c)) return kClassByte | kDelimiter | kInvalid | kEscape;
      if (InList("()+=", c)) return kClassByte | kInvalid;
      if (c == ' ' || c == '{' || c == '}' || c >= 0x80) return kClassByte | kEscape;
      return kClassByte | kInvalid | kEscape;  // controls, DEL, "%&;<>\^`| and the quote
    });

constexpr Table<unsigned char> kOldHostCharMap =
    MakeTable<unsigned char>([](unsigned char c) -> unsigned char {
      if (IsAlnum(c) || InList("!$'*,-._~()+=", c)) return Plain(c);
      if (c == '\0' || c == '/') return kClassByte | kEnd | kInvalid | kEscape;
      if (c == '#' || c == '?') return kClassByte | kEnd | kEscape;
      if (c == ':') return kClassByte | kDelimiter;
      if (InList("@[]", c)) return kClassByte | kDelimiter | kEscape;
      if ((c >= 0x01 && c <= 0x1F) || InList("%&;\\", c)) return kClassByte | kInvalid | kEscape;
      return kClassByte | kEscape;  // space, "<>^`{|}, DEL and 0x80-0xFF
    });

}  // namespace

// ---- Escaping sets ------------------------------------------------------------

constexpr Charmap kNothingCharmap;
constexpr Charmap kEverythingCharmap = MakeCharmap([](unsigned char) { return true; });
constexpr Charmap k7BitASCIICharmap = MakeCharmap([](unsigned char c) { return c < 0x80; });
constexpr Charmap kNon7BitASCIICharmap = MakeCharmap([](unsigned char c) { return c >= 0x80; });
constexpr Charmap k7BitPrintableASCIICharmap =
    MakeCharmap([](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
constexpr Charmap kUnreservedRFC2396Escape =
    MakeCharmap([](unsigned char c) { return !IsAlnum(c) && !InList("-_.!~*'()", c); });
constexpr Charmap kUnreservedRFC3986Escape =
    MakeCharmap([](unsigned char c) { return !IsAlnum(c) && !InList("-._~", c); });
constexpr Charmap kTavrel1Escape = MakeCharmap([](unsigned char c) {
  return c <= 0x20 || c >= 0x7F || InList("\"#$%&'+;<=>?@[\\]^`{|}", c);
});

constexpr Charmap kHostCanonicalEscape = MakeCharmap([](unsigned char c) {
  return c <= 0x20 || c >= 0x7F || InList("\"#%/<>?@[\\]^`{|}", c);
});
constexpr Charmap kHostCanonicalUnescape =
    MakeCharmap([](unsigned char c) { return IsAlnum(c) || InList("!$&'()*+,-.=_~", c); });

const Charmap* const URL::kHostCanonicalEscapePtr = &kHostCanonicalEscape;
const Charmap* const URL::kHostCanonicalUnescapePtr = &kHostCanonicalUnescape;

// ---- Tables -------------------------------------------------------------------

const char* const path_params_map = kPathParamsMap.entry;
const char* const velvane_path_map = kVelvanePathMap.entry;
const char* const query_map = kQueryMap.entry;
const char* const velvane_query_map = kVelvaneQueryMap.entry;
const char* const fragment_map = kFragmentMap.entry;

const unsigned char* const new_host_char_map = kNewHostCharMap.entry;
const unsigned char* const old_host_char_map = kOldHostCharMap.entry;

#define Y true
#define N false
// protocol, default port, authority, netloc, relative, empty host,
// scheme-specific, params, query, fragment
const ProtocolFlags protocol_flags[] = {
    {"http", 80, Y, Y, Y, N, N, Y, Y, Y},
    {"https", 443, Y, Y, Y, N, N, Y, Y, Y},
    {"", 0, Y, Y, Y, N, N, Y, Y, Y},
    {"ftp", 21, Y, Y, Y, N, N, Y, N, N},
    {"mailto", 0, N, N, N, N, Y, N, N, N},
    {"javascript", 0, N, N, N, N, Y, N, N, N},
    {"gopher", 70, Y, Y, Y, N, N, N, Y, N},
    {"nntp", 119, Y, Y, Y, N, N, N, N, N},
    {"wais", 210, Y, Y, Y, N, Y, N, Y, N},
    {"file", 0, Y, Y, Y, Y, N, N, N, N},
    {"nfs", 0, Y, Y, Y, N, N, N, N, N},
    {"smb", 0, Y, Y, Y, N, N, N, Y, Y},
    {"unc", 0, Y, Y, Y, N, N, N, N, N},
    {"shttp", 0, Y, Y, Y, N, N, Y, Y, Y},
    {"prospero", 191, Y, Y, Y, N, N, Y, N, Y},
    {"telnet", 23, Y, Y, N, N, Y, N, N, N},
    {"news", 0, N, N, N, N, Y, N, N, Y},
    {"feed", 0, Y, Y, Y, N, N, Y, Y, Y},
    {"snews", 563, Y, Y, N, N, Y, N, N, Y},
    {"hdl", 0, N, N, N, N, Y, Y, N, Y},
    {"tavreldb", 0, Y, Y, N, N, N, N, N, Y},
    {"rtsp", 554, Y, Y, N, N, N, Y, Y, Y},
    {"rtmp", 1935, Y, Y, N, N, N, N, Y, N},
    {"x-raw-image", 0, Y, Y, N, Y, N, N, N, N},
    {"orvid-app", 0, Y, N, N, N, N, N, Y, Y},
    {"ios-app", 0, Y, N, N, N, N, N, Y, Y},
    {"intent", 0, Y, Y, N, Y, N, N, Y, Y},
    {nullptr, 0, N, N, N, N, Y, N, N, N},
};
#undef Y
#undef N

const int protocol_flags_index_unspecified_protocol = 2;
