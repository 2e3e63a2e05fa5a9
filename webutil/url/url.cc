// URL construction, parsing, setters and copying.

#include "webutil/url/url.h"

#include <assert.h>
#include <string.h>

#include <memory>
#include <string>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/util.h"
#include "webutil/url/text_copy.h"

DEFINE_bool(url_use_new_host_char_map, true,
            "When url_use_new_host_char_map is set to true, the URL class is stricter about "
            "invalid characters in the host name. The intent is to make this stricter and "
            "stricter until it is as strict as Velvane on Orvid. At that point, only LDH "
            "(Letters/Digits/Hyphen) and underscore (_) will be allowed. After that, this flag "
            "will be removed.");

namespace {

using webutil_url::Buffer;

// Bytes escaped in an opaque authority; nothing is decoded there.
constexpr Charmap kAuthorityEscape("\0\t\n\r#%/?", 8);

// Bytes escaped and decoded in the opaque part of scheme-specific URLs.
constexpr Charmap kSchemeSpecificCanonicalEscape(
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
    " \"#<>[\\]^`{|}\x7f"
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"
    "\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf"
    "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf"
    "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
    "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
    "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
    "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff",
    32 + 14 + 128);
constexpr Charmap kSchemeSpecificCanonicalUnescape(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!'()*-._~");

constexpr size_t kEmptyArenaSize = 512;

bool IsSchemeChar(unsigned char c) { return ascii_isalnum(c) || c == '+' || c == '-'; }

}  // namespace

Mutex URL::custom_protocols_lock_(base::LINKER_INITIALIZED);
std::vector<const ProtocolFlags*>* URL::custom_protocols_ = nullptr;

UrlOptions::UrlOptions()
    : velvane_escaping(false),
      keep_empty_raw_query_components(false),
      keep_invalid_host(false),
      preserve_escapedness(false),
      use_new_host_char_map(FLAGS_url_use_new_host_char_map) {}

// ---- Construction ----------------------------------------------------------

URL::URL() : arena_(nullptr) { InitComponents(UrlOptions(), kEmptyArenaSize); }

URL::URL(StringPiece url) : URL(url, StringPiece(""), nullptr) {}

URL::URL(StringPiece url, const UrlOptions* options) : URL(url, StringPiece(""), options) {}

URL::URL(StringPiece url, StringPiece default_protocol)
    : URL(url, default_protocol, nullptr) {}

URL::URL(StringPiece url, StringPiece default_protocol, const UrlOptions* options)
    : arena_(nullptr) {
  ParseInternal(url, default_protocol, options != nullptr ? *options : UrlOptions());
  HostifyIfNecessary();
}

URL::URL(const URL& base, StringPiece relative) : URL(base, relative, nullptr) {}

URL::URL(const URL& base, StringPiece relative, const UrlOptions* options) : arena_(nullptr) {
  ParseRelativeWithOptions(base, relative, options != nullptr ? *options : UrlOptions());
}

URL::URL(StringPiece protocol, StringPiece host, StringPiece path) : URL() {
  set_protocol(protocol);
  if (host.find(':') != StringPiece::npos) {
    SetHostPort(host);
  } else {
    set_host(host);
    port_ = default_port_;
  }
  set_path(path);
  is_parsed_ = true;
}

URL::URL(StringPiece protocol, StringPiece host, uint16 port, StringPiece path,
         StringPiece params, StringPiece query, StringPiece fragment)
    : URL() {
  SetComponents(protocol, host, port, path, params, query, fragment);
}

URL::URL(const URL& other) : URL() { CopyFrom(other); }

URL& URL::operator=(const URL& other) {
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

URL::~URL() { DeleteComponents(); }

void URL::DeleteComponents() {
  delete arena_;
  arena_ = nullptr;
  path_components_.reset();
}

void URL::InitComponents(const UrlOptions& options, size_t arena_size) {
  DeleteComponents();
  arena_ = webutil_url::Arena::New(arena_size);
  for (Buffer* b : {&url_, &protocol_, &login_, &host_, &path_, &params_, &query_, &fragment_,
                    &authority_, &scheme_specific_part_, &path_components_buffer_}) {
    b->init();
  }
  protocol_info_ = &protocol_flags[protocol_flags_index_unspecified_protocol];
  port_ = 0;
  default_port_ = 0;
  is_valid_ = true;
  is_parsed_ = false;
  is_scheme_relative_ = false;
  keep_invalid_host_ = options.keep_invalid_host;
  keep_empty_raw_query_components_ = options.keep_empty_raw_query_components;
  host_char_map_ = options.use_new_host_char_map ? new_host_char_map : old_host_char_map;
  path_class_table_ = options.velvane_escaping ? velvane_path_map : path_params_map;
  query_class_table_ = options.velvane_escaping ? velvane_query_map : query_map;
  // A parse has the URL to itself (readers on other threads are the
  // caller's to order), so the views go without their lock.
  query_components_.reset();
  raw_query_components_.reset();
  // Any old spans lived in the old arena.
  query_component_buf_.init();
  raw_query_component_buf_.init();
  ResetHostCaches();
}

void URL::ResetHostCaches() {
  domain_computed_ = false;
  country_code_computed_ = false;
  domain_ = nullptr;
  country_code_ = nullptr;
}

void URL::Clear() {
  InitComponents(UrlOptions(), kEmptyArenaSize);
  ResetQueryComponents();
}

void URL::CopyFrom(const URL& other) {
  arena_->CopyString(other.protocol_, &protocol_);
  protocol_info_ = other.protocol_info_;
  arena_->CopyString(other.login_, &login_);
  arena_->CopyString(other.host_, &host_);
  ResetHostCaches();
  port_ = other.port_;
  default_port_ = other.default_port_;
  arena_->CopyString(other.path_, &path_);
  arena_->CopyString(other.params_, &params_);
  arena_->CopyString(other.query_, &query_);
  arena_->CopyString(other.fragment_, &fragment_);
  arena_->CopyString(other.authority_, &authority_);
  is_valid_ = other.is_valid_;
  keep_invalid_host_ = other.keep_invalid_host_;
  is_parsed_ = other.is_parsed_;
  keep_empty_raw_query_components_ = other.keep_empty_raw_query_components_;
  is_scheme_relative_ = other.is_scheme_relative_;
  host_char_map_ = other.host_char_map_;
  path_class_table_ = other.path_class_table_;
  query_class_table_ = other.query_class_table_;
  if (!is_parsed_) arena_->CopyString(other.scheme_specific_part_, &scheme_specific_part_);
}

// ---- Protocol table ----------------------------------------------------------

void URL::RegisterCustomProtocol(const ProtocolFlags& flags) {
  ProtocolFlags* copy = new ProtocolFlags(flags);
  if (flags.protocol != nullptr) copy->protocol = strdup(flags.protocol);
  WriterMutexLock lock(&custom_protocols_lock_);
  if (custom_protocols_ == nullptr) custom_protocols_ = new std::vector<const ProtocolFlags*>;
  custom_protocols_->push_back(copy);
}

const ProtocolFlags* URL::FindProtocolInfo(StringPiece protocol) {
  const ProtocolFlags* row = protocol_flags;
  const size_t size = static_cast<size_t>(protocol.size());
  for (; row->protocol != nullptr; ++row) {
    // The first byte (the NUL of the empty name included) rules out most
    // rows before any length is taken.
    const char first = size != 0 ? protocol[0] : '\0';
    if (row->protocol[0] == first && strlen(row->protocol) == size &&
        (size == 0 || memcmp(row->protocol, protocol.data(), size) == 0)) {
      return row;
    }
  }
  ReaderMutexLock lock(&custom_protocols_lock_);
  if (custom_protocols_ != nullptr) {
    for (const ProtocolFlags* custom : *custom_protocols_) {
      if (custom->protocol != nullptr && protocol == StringPiece(custom->protocol)) {
        return custom;
      }
    }
  }
  return row;
}

// ---- Parsing -----------------------------------------------------------------

void URL::Parse(StringPiece url, StringPiece default_protocol) {
  UrlOptions options;
  options.keep_empty_raw_query_components = keep_empty_raw_query_components_;
  ParseInternal(url, default_protocol, options);
}

void URL::ParseWithOptions(StringPiece url, StringPiece default_protocol,
                           const UrlOptions& options) {
  ParseInternal(url, default_protocol, options);
}

void URL::ParseInternal(StringPiece const_url, StringPiece default_protocol,
                        const UrlOptions& options) {
  CHECK(const_url.size() >= 0);
  CHECK(const_url.data() != nullptr || const_url.size() == 0);
  assert(strcmp(protocol_flags[0].protocol, "http") == 0);
  assert(protocol_flags[protocol_flags_index_unspecified_protocol].protocol[0] == '\0');
  StringPiece url = const_url;
  StripWhitespace(&url);
  InitComponents(options, 4 * url.size() + default_protocol.size() + 264);

  char* text = arena_->Alloc(url.size() + 1, &url_);
  url_.terminate(webutil_url::CopyWithoutTabsAndNewlines(url.data(), url.size(), text));
  arena_->Shrink(url_.len() + 1, &url_);
  text = url_.ptr();
  const char* const end = text + url_.len();

  const char* rest = text;
  if (url.size() >= 4 && memcmp(text, "http", 4) == 0 && text[4] == ':') {
    arena_->CopyString("http", &protocol_);
    protocol_info_ = &protocol_flags[0];
    rest = text + 5;
  } else {
    const char* colon = text == nullptr ? nullptr : strchr(text, ':');
    bool scheme = colon != nullptr && colon != text;
    for (const char* p = text; scheme && p < colon; ++p) {
      scheme = IsSchemeChar(static_cast<unsigned char>(*p));
    }
    if (scheme) {
      set_protocol(StringPiece(text, static_cast<size_t>(colon - text)));
      rest = colon + 1;
    } else {
      set_protocol(default_protocol);
    }
  }
  port_ = default_port_ = protocol_info_->default_port;

  if (protocol_info_->uses_scheme_specific_part) {
    set_scheme_specific_part(StringPiece(rest, static_cast<size_t>(end - rest)));
    return;
  }
  if (protocol_info_->uses_authority && end - rest >= 2 && rest[0] == '/' && rest[1] == '/') {
    if (protocol_.empty()) is_scheme_relative_ = true;
    rest += 2;
    rest = protocol_info_->uses_netloc ? ExtractNetLoc(rest, end) : ExtractAuthority(rest, end);
  }
  if (options.preserve_escapedness) {
    ReadPathEtcPreservingEscapedness(rest, end);
  } else {
    ReadPathEtc(rest, end);
  }
  is_parsed_ = true;
}

const char* URL::ExtractNetLoc(const char* s, const char* end) {
  const char* const start = s;
  const unsigned char* const map = host_char_map_;
  char* const host = arena_->Alloc(256, &host_);
  int n = 0;
  unsigned char v;
  while ((v = map[static_cast<unsigned char>(*s)]) < 0x80) {
    if (n == 255) {
      // A 256th character: only a final dot may be dropped.
      if (*s != '.' || !host_char_is_end(static_cast<unsigned char>(s[1]))) {
        return InvalidNetLoc(end);
      }
      ++s;
      v = map[static_cast<unsigned char>(*s)];
      break;
    }
    host[n++] = static_cast<char>(v);
    ++s;
  }
  if (v >= 0xC0) {
    ProcessDotsAndCanonicalizeIpAddress(host + n);
    return s;
  }
  if (*s == ':') {
    const char* p = s + 1;
    uint32 port = 0;
    while (ascii_isdigit(static_cast<unsigned char>(*p)) && port <= 65535) {
      port = port * 10 + static_cast<uint32>(*p++ - '0');
    }
    if (port <= 65535 && host_char_is_end(static_cast<unsigned char>(*p))) {
      port_ = port == 0 ? default_port_ : static_cast<uint16>(port);
      ProcessDotsAndCanonicalizeIpAddress(host + n);
      return p;
    }
  }
  return SlowExtractNetLoc(start, end);
}

const char* URL::SlowExtractNetLoc(const char* s, const char* end) {
  const char* const netloc = s;
  const char* host_start = s;
  bool host_bracketed = false;
  bool brackets = false;
  if (*s == '[') {
    brackets = host_bracketed = true;
    host_start = ++s;
  }
  const char* port_separator = nullptr;
  const char* at = nullptr;
  for (; !host_char_is_end(static_cast<unsigned char>(*s)); ++s) {
    const char c = *s;
    if (c == ':') {
      if (port_separator == nullptr && !brackets) port_separator = s;
    } else if (c == '@' && at == nullptr) {
      at = s;
      port_separator = nullptr;
      host_bracketed = brackets = s[1] == '[';
      if (brackets) ++s;
      host_start = s + 1;
    } else if (c == '[' || c == ']') {
      brackets = false;
    }
  }
  const char* const stop = s;
  if (at != nullptr) set_login(StringPiece(netloc, static_cast<size_t>(at - netloc)));
  const char* host_end = port_separator != nullptr ? port_separator : stop;
  if (host_bracketed) {
    if (host_end == host_start || host_end[-1] != ']') return InvalidNetLoc(end);
    --host_end;
    if (!HostIsIPv6Literal(
            StringPiece(host_start, static_cast<size_t>(host_end - host_start)))) {
      return InvalidNetLoc(end);
    }
  }
  CanonicalizeHostInternal(host_start, static_cast<int>(host_end - host_start));
  if (!is_valid_ && !keep_invalid_host_) return InvalidNetLoc(end);
  if (port_separator != nullptr) {
    std::string port_text;
    StringMungeEscapes(
        StringPiece(port_separator + 1, static_cast<size_t>(stop - port_separator - 1)),
        &port_text, kHostCanonicalEscape, kHostCanonicalUnescape);
    uint32 port = 0;
    for (const char c : port_text) {
      if (!ascii_isdigit(static_cast<unsigned char>(c))) return InvalidNetLoc(end);
      port = port * 10 + static_cast<uint32>(c - '0');
      if (port > 65535) return InvalidNetLoc(end);
    }
    port_ = port == 0 ? default_port_ : static_cast<uint16>(port);
  }
  return stop;
}

const char* URL::InvalidNetLoc(const char* end) {
  is_valid_ = false;
  set_protocol("");
  arena_->Clear(&login_);
  arena_->Clear(&host_);
  port_ = 0;
  return end;
}

const char* URL::ExtractAuthority(const char* s, const char* end) {
  const char* p = s;
  while (p < end && *p != '/' && *p != '?' && *p != '#' && *p != '\0') ++p;
  set_authority(StringPiece(s, static_cast<size_t>(p - s)));
  return p;
}

void URL::EndComponent(Buffer* buf, char* dst) {
  buf->terminate(dst);
  arena_->Shrink(buf->len() + 1, buf);
}

void URL::ReadPathEtc(const char* s, const char* end) {
  if (s >= end) return;
  const char* const table = path_class_table_;
  Buffer* component = &path_;
  char* dst = arena_->Alloc(3 * static_cast<size_t>(end - s) + 1, &path_);
  bool params_started = false;
  while (s < end) {
    // Runs of bytes that are copied as they are go first.
    while (s < end && table[static_cast<unsigned char>(*s)] >= kClassUnreserved) *dst++ = *s++;
    if (s == end) break;
    const char c = *s++;
    switch (table[static_cast<unsigned char>(c)]) {
      case kClassEscape:
        AppendEscape(c, &dst);
        break;
      case kClassPercent:
        MaybeUnescape(table, &s, end, &dst);
        break;
      case kClassParams:
        if (protocol_info_->uses_params && !params_started) {
          EndComponent(component, dst);
          params_started = true;
          component = &params_;
          dst = arena_->Alloc(3 * static_cast<size_t>(end - s + 1) + 1, &params_);
        }
        *dst++ = c;
        break;
      case kClassQuery:
        if (protocol_info_->uses_query) {
          EndComponent(component, dst);
          ReadQueryEtc(s - 1, end);
          return;
        }
        AppendEscape(c, &dst);
        break;
      case kClassFragment:
        if (protocol_info_->uses_fragment) {
          EndComponent(component, dst);
          set_fragment(StringPiece(s, static_cast<size_t>(end - s)));
          return;
        }
        AppendEscape(c, &dst);
        break;
      case kClassEnd:
        EndComponent(component, dst);
        return;
    }
  }
  EndComponent(component, dst);
}

void URL::ReadQueryEtc(const char* s, const char* end) {
  const char* const table = query_class_table_;
  char* dst = arena_->Alloc(3 * static_cast<size_t>(end - s) + 1, &query_);
  *dst++ = *s++;  // the "?"
  while (s < end) {
    const char c = *s++;
    switch (table[static_cast<unsigned char>(c)]) {
      case kClassFragment:
        if (protocol_info_->uses_fragment) {
          EndComponent(&query_, dst);
          set_fragment(StringPiece(s, static_cast<size_t>(end - s)));
          return;
        }
        AppendEscape(c, &dst);
        break;
      case kClassEscape:
        AppendEscape(c, &dst);
        break;
      case kClassPercent:
        MaybeUnescape(table, &s, end, &dst);
        break;
      case kClassEnd:
        EndComponent(&query_, dst);
        return;
      default:
        *dst++ = c;
        break;
    }
  }
  EndComponent(&query_, dst);
}

void URL::ReadPathEtcPreservingEscapedness(const char* s, const char* end) {
  // Each component keeps three times its length, so that setters can
  // rewrite it in place.
  auto store = [this](Buffer* buf, const char* from, const char* to) {
    if (to <= from) return;
    const size_t n = static_cast<size_t>(to - from);
    char* dst = arena_->Alloc(3 * n + 1, buf);
    memcpy(dst, from, n);
    buf->terminate(dst + n);
  };
  Buffer* component = &path_;
  const char* start = s;
  bool params_started = false;
  bool query_started = false;
  bool in_fragment = false;
  const char* p = s;
  for (; p < end && *p != '\0'; ++p) {
    if (in_fragment) continue;
    const char c = *p;
    if (c == ';' && protocol_info_->uses_params && !params_started && !query_started) {
      store(component, start, p);
      params_started = true;
      component = &params_;
      start = p;
    } else if (c == '?' && protocol_info_->uses_query && !query_started) {
      store(component, start, p);
      query_started = true;
      component = &query_;
      start = p;
    } else if (c == '#' && protocol_info_->uses_fragment) {
      store(component, start, p);
      in_fragment = true;
      component = &fragment_;
      start = p + 1;
    }
  }
  store(component, start, p);
}

void URL::HostifyIfNecessary() {
  if (!host_.empty() || path_.empty() || path_[0] == '/') return;
  // The path moves to a string first: reading the host reserves arena
  // memory, which under url_buffer_garbage overwrites the old path.
  const std::string path(path_.ptr(), path_.len());
  const char* const text = path.c_str();
  const char* const end = text + path.size();
  ResetHostCaches();
  const char* rest = ExtractNetLoc(text, end);
  arena_->CopyString(StringPiece(rest, static_cast<size_t>(end - rest)), &path_);
}

// ---- Setters -------------------------------------------------------------------

const char* URL::authority() const {
  CHECK(protocol_info_->uses_authority == 1 && protocol_info_->uses_netloc == 0);
  return authority_.str();
}

const char* URL::scheme_specific_part() const {
  CHECK(!is_parsed_);
  return scheme_specific_part_.str();
}

void URL::set_protocol(StringPiece protocol) {
  if (protocol.empty()) {
    arena_->Clear(&protocol_);
  } else {
    char* p = arena_->Alloc(protocol.size() + 1, &protocol_);
    for (size_t i = 0; i < static_cast<size_t>(protocol.size()); ++i) p[i] = ascii_tolower(protocol[i]);
    protocol_.terminate(p + protocol.size());
  }
  protocol_info_ = FindProtocolInfo(protocol_);
  default_port_ = protocol_info_->default_port;
}

void URL::set_login(StringPiece login) {
  if (login.empty()) {
    arena_->Clear(&login_);
    return;
  }
  arena_->Alloc(3 * login.size() + 1, &login_);
  MungeEscapesIntoBuffer(login, &login_, kHostCanonicalEscape, kHostCanonicalUnescape);
  arena_->Shrink(login_.len() + 1, &login_);
}

void URL::SetComponent(StringPiece text, StringPiece prefix, const char* table, Buffer* buf) {
  if (text.empty()) {
    arena_->Clear(buf);
    return;
  }
  const size_t size = 3 * text.size() + prefix.size() + 1;
  const bool aliased = buf->ptr() != nullptr && text.data() >= buf->ptr() &&
                       text.data() < buf->ptr() + buf->alloc();
  std::unique_ptr<char[]> temp;
  char* const out = aliased ? (temp.reset(new char[size]), temp.get()) : arena_->Alloc(size, buf);
  char* dst = out;
  memcpy(dst, prefix.data(), prefix.size());
  dst += prefix.size();
  const char* s = text.data();
  const char* const end = s + text.size();
  while (s < end) {
    const char c = *s++;
    switch (table[static_cast<unsigned char>(c)]) {
      case kClassEscape:
      case kClassQuery:
      case kClassFragment:
        AppendEscape(c, &dst);
        break;
      case kClassEnd:
        break;
      case kClassPercent:
        MaybeUnescape(table, &s, end, &dst);
        break;
      default:
        *dst++ = c;
        break;
    }
  }
  if (aliased) {
    arena_->CopyString(StringPiece(out, static_cast<size_t>(dst - out)), buf);
  } else {
    EndComponent(buf, dst);
  }
}

void URL::set_path(StringPiece path) { SetComponent(path, "", path_class_table_, &path_); }

void URL::set_params(StringPiece params) {
  SetComponent(params, ";", path_class_table_, &params_);
}

void URL::set_params_new(StringPiece params) {
  SetComponent(params, "", path_class_table_, &params_);
}

void URL::set_query(StringPiece query) {
  ResetQueryComponents();
  SetComponent(query, "?", query_class_table_, &query_);
}

void URL::set_query_new(StringPiece query) {
  ResetQueryComponents();
  SetComponent(query, "", query_class_table_, &query_);
}

void URL::set_fragment(StringPiece fragment) {
  SetComponent(fragment, "", fragment_map, &fragment_);
}

void URL::set_authority(StringPiece authority) {
  CHECK(protocol_info_->uses_authority == 1 && protocol_info_->uses_netloc == 0);
  is_parsed_ = true;
  if (authority.empty()) {
    arena_->Clear(&authority_);
    return;
  }
  arena_->Alloc(3 * authority.size() + 1, &authority_);
  MungeEscapesIntoBuffer(authority, &authority_, kAuthorityEscape, kNothingCharmap);
  arena_->Shrink(authority_.len() + 1, &authority_);
}

void URL::set_scheme_specific_part(StringPiece text) {
  CHECK(!is_parsed_);
  if (text.empty()) {
    arena_->Clear(&scheme_specific_part_);
    return;
  }
  arena_->Alloc(3 * text.size() + 1, &scheme_specific_part_);
  MungeEscapesIntoBuffer(text, &scheme_specific_part_, kSchemeSpecificCanonicalEscape,
                         kSchemeSpecificCanonicalUnescape);
  arena_->Shrink(scheme_specific_part_.len() + 1, &scheme_specific_part_);
}

void URL::SetComponents(StringPiece protocol, StringPiece host, uint16 port, StringPiece path,
                        StringPiece params, StringPiece query, StringPiece fragment) {
  set_protocol(protocol);
  set_host(host);
  port_ = port != 0 ? port : default_port_;
  set_path(path);
  set_params(params);
  set_query(query);
  set_fragment(fragment);
  is_parsed_ = true;
}
