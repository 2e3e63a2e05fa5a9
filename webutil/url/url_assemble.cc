// URL assembly, path normalisation, relative references and fingerprints.

#include <assert.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <string>

#include "base/commandlineflags.h"
#include "strings/number_format.h"
#include "strings/split_functions.h"
#include "util/hash/fingerprint.h"
#include "util/vorl/stl_util.h"
#include "webutil/url/url.h"

DEFINE_bool(normalize_urls, true,
            "False if you want to disable the url normalization of foo/index.html to foo/");

namespace {

using webutil_url::Buffer;
using webutil_url::FastEncoder;

size_t Length(const char* s) { return s != nullptr ? strlen(s) : 0; }

bool StartsWithSlash(const Buffer& b) { return !b.empty() && b[0] == '/'; }

bool EndsWith(StringPiece s, StringPiece suffix) { return s.ends_with(suffix); }

// The text of base's path up to and including its last "/", or empty.
StringPiece DirectoryOf(const Buffer& path) {
  const int slash = path.rfind('/');
  return slash < 0 ? StringPiece() : StringPiece(path.ptr(), static_cast<size_t>(slash + 1));
}

}  // namespace

// ---- Assembly ----------------------------------------------------------------

size_t URL::ComputeAssembleSize() const {
  if (!is_parsed_) return protocol_.len() + scheme_specific_part_.len() + 2;
  const size_t common = Length(protocol_info_->protocol) + path_.len() + params_.len() +
                        query_.len() + fragment_.len();
  if (protocol_info_->uses_netloc || !protocol_info_->uses_authority) {
    return common + login_.len() + host_.len() + 17;
  }
  return common + authority_.len() + 8;
}

void URL::AssembleIntoBuffer(Buffer* buf) const {
  FastEncoder e(buf->ptr(), buf->alloc());
  if (!is_parsed_) {
    if (!protocol_.empty()) {
      e.putbuf_without_null(protocol_);
      e.putsp_without_null(":");
    }
    e.putbuf_without_null(scheme_specific_part_);
  } else {
    const char* name = protocol_info_->protocol;
    const bool scheme = name != nullptr && name[0] != '\0';
    if (scheme) {
      e.putsp_without_null(name);
      e.putsp_without_null(":");
    }
    const bool slash_after_authority = path_.empty() || path_[0] != '/';
    if (protocol_info_->uses_netloc || !protocol_info_->uses_authority) {
      if (!host_.empty() || protocol_info_->allows_empty_host) {
        if (scheme || is_scheme_relative_) e.putsp_without_null("//");
        if (!login_.empty()) {
          e.putbuf_without_null(login_);
          e.putsp_without_null("@");
        }
        const bool bracket = HostIsIPv6Literal(host_);
        if (bracket) e.putsp_without_null("[");
        e.putbuf_without_null(host_);
        if (bracket) e.putsp_without_null("]");
        if (port_ != 0 && port_ != default_port_) {
          char digits[kFastToBufferSize];
          digits[0] = ':';
          char* end = FastUInt32ToBufferLeft(port_, digits + 1);
          e.putsp_without_null(StringPiece(digits, static_cast<size_t>(end - digits)));
        }
        if (slash_after_authority) e.putsp_without_null("/");
      }
    } else {
      e.putsp_without_null("//");
      e.putbuf_without_null(authority_);
      if (slash_after_authority) e.putsp_without_null("/");
    }
    e.putbuf_without_null(path_);
    e.putbuf_without_null(params_);
    e.putbuf_without_null(query_);
    if (!fragment_.empty()) {
      e.putsp_without_null("#");
      e.putbuf_without_null(fragment_);
    }
  }
  buf->terminate(buf->ptr() + e.length());
}

const char* URL::Assemble() {
  arena_->Alloc(ComputeAssembleSize(), &url_);
  AssembleIntoBuffer(&url_);
  return url_.ptr();
}

std::string URL::AssembleStringInternal(size_t* fragment_length) const {
  std::string text;
  STLStringResizeUninitialized(&text, ComputeAssembleSize());
  Buffer buf(&text[0], text.size());
  AssembleIntoBuffer(&buf);
  text.resize(buf.len());
  *fragment_length = fragment_.len();
  return text;
}

std::string URL::AssembleString() const {
  size_t fragment_length;
  return AssembleStringInternal(&fragment_length);
}

bool URL::AssembleWithLimits(std::string* out) const {
  size_t fragment_length;
  *out = AssembleStringInternal(&fragment_length);
  if (!is_parsed_) return is_valid_;
  if (fragment_length == 0) return is_valid_ && out->size() <= kMaxLenWithoutFrag;
  return is_valid_ && out->size() <= kMaxLenWithFrag &&
         out->size() - fragment_length - 1 <= kMaxLenWithoutFrag;
}

std::string URL::HostPort() const {
  if (host_.empty()) return std::string();
  std::string out;
  const bool bracket = HostIsIPv6Literal(host_);
  if (bracket) out += '[';
  out.append(host_.ptr(), host_.len());
  if (bracket) out += ']';
  if (port_ != 0 && port_ != default_port_) {
    char digits[kFastToBufferSize];
    FastUInt32ToBufferLeft(port_, digits);
    out += ':';
    out += digits;
  }
  return out;
}

size_t URL::ComputePathParamsQuerySize(size_t path_len, size_t params_len, size_t query_len) {
  return path_len + params_len + query_len + 4;
}

std::string URL::PathParamsQueryString() const {
  std::string text;
  text.reserve(ComputePathParamsQuerySize(path_.len(), params_.len(), query_.len()));
  if (!StartsWithSlash(path_)) text += '/';
  text.append(path_.str(), path_.len());
  text.append(params_.str(), params_.len());
  text.append(query_.str(), query_.len());
  return text;
}

const char* URL::PathParamsQuery() {
  char* const start = arena_->Alloc(
      ComputePathParamsQuerySize(path_.len(), params_.len(), query_.len()), &url_);
  char* p = start;
  if (!StartsWithSlash(path_)) *p++ = '/';
  for (const Buffer* b : {&path_, &params_, &query_}) {
    memcpy(p, b->str(), b->len());
    p += b->len();
  }
  url_.terminate(p);
  return start;
}

const std::vector<const char*>* URL::PathComponents() {
  if (path_components_ == nullptr) {
    path_components_.reset(new std::vector<const char*>);
  } else {
    path_components_->clear();
  }
  if (path_.empty()) {
    path_components_->push_back("");
    return path_components_.get();
  }
  char* copy = arena_->CopyString(path_, &path_components_buffer_);
  if (*copy == '/') ++copy;
  SplitToVector(copy, "/", path_components_.get(), false);
  return path_components_.get();
}

// ---- Normalisation ---------------------------------------------------------

void URL::NormalizePath() { NormalizePath(FLAGS_normalize_urls); }

void URL::NormalizePath(bool enable) {
  if (!enable || path_.empty()) return;
  char* const p = path_.ptr();
  size_t len = path_.len();
  for (const StringPiece index : {StringPiece("/index.html"), StringPiece("/index.htm")}) {
    if (EndsWith(StringPiece(p, len), index)) {
      len -= index.size() - 1;
      path_.terminate(p + len);
      break;
    }
  }
  assert('\0' == *(path_.str() + len));
  // Runs of "/" collapse to one, except that exactly two stay after ":" or
  // "%3a", where a URL is carried inside the path. Bytes before a run are
  // never slashes, so the output ends with the same ones.
  size_t r = 0;
  size_t w = 0;
  while (r < len) {
    if (p[r] != '/') {
      p[w++] = p[r++];
      continue;
    }
    size_t run = 1;
    while (r + run < len && p[r + run] == '/') ++run;
    const bool keep_two =
        run == 2 && ((w >= 1 && p[w - 1] == ':') || (w >= 3 && strncasecmp(p + w - 3, "%3a", 3) == 0));
    p[w++] = '/';
    if (keep_two) p[w++] = '/';
    r += run;
  }
  path_.terminate(p + w);
  CanonicalizePath();
}

void URL::CanonicalizePath() {
  char* const p = path_.ptr();
  if (p == nullptr) return;
  const size_t len = path_.len();
  size_t r = 0;
  size_t w = 0;
  while (r < len) {
    if (p[r] == '/' && r + 1 < len && p[r + 1] == '.') {
      if (r + 2 == len || p[r + 2] == '/') {
        r += 2;
        if (r == len) p[w++] = '/';
        continue;
      }
      if (p[r + 2] == '.' && (r + 3 == len || p[r + 3] == '/')) {
        r += 3;
        while (w > 0 && p[--w] != '/') {
        }
        if (r == len) p[w++] = '/';
        continue;
      }
    }
    p[w++] = p[r++];
  }
  path_.terminate(p + w);
}

bool URL::LightlyCanonicalizeAndVerify(bool reject_opaque) {
  arena_->Clear(&fragment_);
  if (!is_valid_) return false;
  NormalizePath();
  if (protocol_.empty()) return false;
  if (!is_parsed_) {
    if (reject_opaque || scheme_specific_part_.empty()) return false;
  } else {
    if (protocol_info_->uses_netloc && !protocol_info_->allows_empty_host && host_.empty()) {
      return false;
    }
    if (host_.find('%') >= 0) return false;
  }
  std::string scratch;
  return AssembleWithLimits(&scratch);
}

// ---- Relative references ---------------------------------------------------

void URL::ParseRelative(const URL& base, StringPiece text) {
  UrlOptions options;
  options.keep_empty_raw_query_components = keep_empty_raw_query_components_;
  ParseRelativeWithOptions(base, text, options);
}

void URL::ParseRelativeWithOptions(const URL& base, StringPiece text, const UrlOptions& options) {
  ParseInternal(text, base.protocol(), options);
  if (is_valid_) RelativizeWithBase(base);
}

void URL::RelativizeWithBase(const URL& base) {
  const ProtocolFlags* const row = protocol_info_;
  const ProtocolFlags* const base_row = base.protocol_info_;
  if (row != base_row && host_.empty() && !row->allows_empty_host && row->uses_relative &&
      base_row->uses_relative && row->uses_netloc && base_row->uses_netloc) {
    arena_->CopyString(base.host_, &host_);
  }
  if (!row->uses_relative) return;
  if (row == base_row) {
    const bool has_host = row->uses_netloc && !host_.empty();
    if (!has_host) {
      if (row->uses_netloc && !base.host_.empty()) {
        arena_->CopyString(base.host_, &host_);
        port_ = base.port_;
      }
      if (path_.empty()) {
        if (params_.empty()) {
          arena_->CopyString(base.path_, &path_);
          arena_->CopyString(base.params_, &params_);
          if (query_.empty()) {
            ResetQueryComponents();
            arena_->CopyString(base.query_, &query_);
          }
        } else {
          arena_->CopyString(DirectoryOf(base.path_), &path_);
        }
        return;
      }
      if (path_[0] != '/' && base.path_.find('/') >= 0) {
        // Joined in a string: the old path must stay readable while the new
        // one is written, whatever url_buffer_garbage does to old memory.
        std::string joined = DirectoryOf(base.path_).ToString();
        joined.append(path_.ptr(), path_.len());
        arena_->CopyString(joined, &path_);
      }
    }
  }
  CanonicalizePath();
}

// ---- Fingerprints ------------------------------------------------------------

uint64 URL::Fingerprint() const {
  const size_t size = ComputeAssembleSize();
  char stack[1024];
  std::unique_ptr<char[]> heap;
  char* const memory = size <= sizeof(stack) ? stack : (heap.reset(new char[size]), heap.get());
  Buffer buf(memory, size);
  AssembleIntoBuffer(&buf);
  return ::Fingerprint(buf.ptr(), buf.len());
}

uint64 URL::Fingerprint(StringPiece text) {
  return ::Fingerprint(text.data(), static_cast<size_t>(text.size()));
}

uint64 URL::Fingerprint(const char* text, int len) {
  return ::Fingerprint(text, static_cast<size_t>(len));
}

uint64 URL::NormalizedUrlFingerprint(const char* text) {
  return NormalizedUrlFingerprint(text, static_cast<int>(strlen(text)));
}

uint64 URL::NormalizedUrlFingerprint(const char* text, int len) {
  URL url(StringPiece(text, static_cast<size_t>(len)));
  url.NormalizePath();
  return url.Fingerprint();
}

uint64 URL::HostFingerprint() const { return ::Fingerprint(host_.ptr(), host_.len()); }
