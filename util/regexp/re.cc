#include "util/regexp/re.h"

#include <pcre.h>

#include <memory>
#include <string>
#include <utility>

#include "base/commandlineflags.h"
#include "base/debug_writers.h"
#include "base/logging.h"
#include "base/stack_dump.h"
#include "base/stringprintf.h"

DEFINE_int32(regexp_stack_limit, 262144, "default RE stack limit (bytes)");
DEFINE_int32(regexp_match_limit, 1000000,
             "default RE match limit (function calls)");

namespace {

// PCRE's recursion limit counts frames; a frame is taken as this many
// bytes of stack.
constexpr int kPCREFrameSize = 700;

// The front ends' result vectors: the whole match and 16 groups.
constexpr int kMaxArgs = 16;
constexpr int kVecSize = (1 + kMaxArgs) * 3;

const std::string& EmptyString() {
  static const std::string* const empty = new std::string;
  return *empty;
}

// Collects the front ends' arguments up to the first no_more_args.
int CollectArgs(const RE::Arg* args[kMaxArgs], const RE::Arg& a0,
                const RE::Arg& a1, const RE::Arg& a2, const RE::Arg& a3,
                const RE::Arg& a4, const RE::Arg& a5, const RE::Arg& a6,
                const RE::Arg& a7, const RE::Arg& a8, const RE::Arg& a9,
                const RE::Arg& a10, const RE::Arg& a11, const RE::Arg& a12,
                const RE::Arg& a13, const RE::Arg& a14, const RE::Arg& a15) {
  const RE::Arg* const all[kMaxArgs] = {&a0, &a1, &a2,  &a3,  &a4,  &a5,
                                        &a6, &a7, &a8,  &a9,  &a10, &a11,
                                        &a12, &a13, &a14, &a15};
  int n = 0;
  while (n < kMaxArgs && all[n] != &RE::no_more_args) {
    args[n] = all[n];
    n++;
  }
  return n;
}

#define RE_ARGS16_NAMES \
  a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15
#define RE_ARGS16_DEFINITION                                                \
  const RE::Arg &a0, const RE::Arg &a1, const RE::Arg &a2,                  \
      const RE::Arg &a3, const RE::Arg &a4, const RE::Arg &a5,              \
      const RE::Arg &a6, const RE::Arg &a7, const RE::Arg &a8,              \
      const RE::Arg &a9, const RE::Arg &a10, const RE::Arg &a11,            \
      const RE::Arg &a12, const RE::Arg &a13, const RE::Arg &a14,           \
      const RE::Arg &a15

}  // namespace

const RE::Arg RE::no_more_args(nullptr);
const RE::FullMatchFunctor RE::FullMatch = {};
const RE::PartialMatchFunctor RE::PartialMatch = {};
const RE::ConsumeFunctor RE::Consume = {};
const RE::FindAndConsumeFunctor RE::FindAndConsume = {};

RE::RE(const char* pattern) { Init(pattern, RE_Options()); }
RE::RE(const std::string& pattern) { Init(pattern, RE_Options()); }
RE::RE(const char* pattern, Option option) { Init(pattern, RE_Options(option)); }
RE::RE(const std::string& pattern, Option option) {
  Init(pattern, RE_Options(option));
}
RE::RE(const char* pattern, const RE_Options& options) { Init(pattern, options); }
RE::RE(const std::string& pattern, const RE_Options& options) {
  Init(pattern, options);
}

void RE::Init(const std::string& pattern, const RE_Options& options) {
  pattern_ = pattern;
  options_ = options.option();
  match_limit_ = options.match_limit();
  stack_limit_ = options.stack_limit();
  report_errors_ = options.report_errors();
  hit_limit_ = 0;
  error_ = &EmptyString();
  re_full_ = nullptr;
  re_partial_ = nullptr;

  if ((options_ & ~UTF8) != 0) {
    error_ = new std::string("illegal regexp option");
    if (report_errors_) {
      LOG(ERROR) << "Error compiling '" << pattern_ << "': illegal regexp option";
    }
    return;
  }

  re_partial_ = Compile(UNANCHORED);
  if (re_partial_ == nullptr) return;
  re_full_ = Compile(ANCHOR_BOTH);

  // A Unicode property class outside UTF-8 mode works on bytes, which is
  // rarely what the author meant: say so, with the place it was built.
  if (report_errors_ && (options_ & UTF8) == 0) {
    bool uses_property = false;
    for (size_t i = 0; i + 1 < pattern_.size(); i++) {
      if (pattern_[i] != '\\') continue;
      i++;  // the escaped byte is skipped
      if (pattern_[i] == 'p' || pattern_[i] == 'P') {
        uses_property = true;
        break;
      }
    }
    if (uses_property) {
      std::string trace;
      DumpStackTrace(1, DebugWriteToString, &trace);
      LOG(ERROR) << "Regexp '" << pattern_
                 << "' uses a Unicode property class and should be compiled"
                    " in UTF-8 mode (RE::UTF8)\n"
                 << trace;
    }
  }
}

RE::~RE() {
  if (re_full_ != nullptr) (*pcre_free)(re_full_);
  if (re_partial_ != nullptr) (*pcre_free)(re_partial_);
  if (error_ != &EmptyString()) delete error_;
}

pcre* RE::Compile(Anchor anchor) {
  const char* compile_error = nullptr;
  int error_offset = 0;
  std::string text;
  if (pattern_.find('\0') != std::string::npos) {
    // PCRE reads the pattern up to its first NUL: refuse rather than
    // match a shorter pattern. QuoteMeta writes NUL as \x00.
    compile_error = "NUL byte in regexp";
  } else {
    text = anchor == ANCHOR_BOTH ? "(?:" + pattern_ + ")\\z" : pattern_;
  }
  pcre* re = nullptr;
  if (compile_error == nullptr) {
    re = pcre_compile(text.c_str(), options_ & UTF8 ? PCRE_UTF8 : 0,
                      &compile_error, &error_offset, nullptr);
  }
  if (re == nullptr) {
    if (error_ == &EmptyString()) error_ = new std::string(compile_error);
    if (report_errors_) {
      LOG(ERROR) << "Error compiling '" << pattern_ << "': " << compile_error;
    }
  }
  return re;
}

int RE::NumberOfCapturingGroups() const {
  if (re_partial_ == nullptr) return -1;
  int result = 0;
  const int rc = pcre_fullinfo(re_partial_, nullptr, PCRE_INFO_CAPTURECOUNT, &result);
  CHECK_EQ(rc, 0);
  return result;
}

bool RE::HitLimit() const { return base::subtle::NoBarrier_Load(&hit_limit_) != 0; }

void RE::ClearHitLimit() { base::subtle::NoBarrier_Store(&hit_limit_, 0); }

int RE::TryMatch(const StringPiece& text, int startpos, Anchor anchor,
                 bool empty_ok, int* vec, int vecsize) const {
  pcre* re = anchor == ANCHOR_BOTH ? re_full_ : re_partial_;
  if (re == nullptr) {
    if (report_errors_) LOG(ERROR) << "Matching against invalid re: " << *error_;
    return 0;
  }

  const int match_limit =
      match_limit_ > 0 ? match_limit_ : FLAGS_regexp_match_limit;
  const int stack_limit =
      stack_limit_ > 0 ? stack_limit_ : FLAGS_regexp_stack_limit;
  pcre_extra extra = {};
  if (match_limit > 0) {
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT;
    extra.match_limit = match_limit;
  }
  if (stack_limit > 0) {
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit_recursion = stack_limit / kPCREFrameSize;
  }

  int options = 0;
  if (anchor != UNANCHORED) options |= PCRE_ANCHORED;
  if (!empty_ok) options |= PCRE_NOTEMPTY;

  // PCRE takes an int length; a longer text is refused by PCRE and
  // reported below.
  const int length = text.size() > kint32max ? -1 : static_cast<int>(text.size());
  int rc = pcre_exec(re, &extra, text.data() == nullptr ? "" : text.data(),
                     length, startpos, options, vec, vecsize);

  if (rc == 0) return vecsize / 2;  // vec too small: every pair is filled
  if (rc > 0) return rc;
  switch (rc) {
    case PCRE_ERROR_NOMATCH:
      return 0;
    case PCRE_ERROR_MATCHLIMIT:
      base::subtle::NoBarrier_Store(&hit_limit_, 1);
      if (report_errors_) {
        LOG(WARNING) << "Exceeded match limit of " << match_limit
                     << " when matching '" << pattern_ << "'"
                     << " against text that is " << text.size() << " bytes.";
      }
      return 0;
    case PCRE_ERROR_RECURSIONLIMIT:
      base::subtle::NoBarrier_Store(&hit_limit_, 1);
      if (report_errors_) {
        LOG(WARNING) << "Exceeded stack limit of " << stack_limit
                     << " when matching '" << pattern_ << "'"
                     << " against text that is " << text.size() << " bytes.";
      }
      return 0;
    default:
      if (report_errors_) {
        LOG(ERROR) << "Unexpected return code: " << rc << " when matching '"
                   << pattern_ << "'"
                   << ", re=" << static_cast<const void*>(re)
                   << ", text=" << text << ", vec=" << static_cast<void*>(vec)
                   << ", vecsize=" << vecsize;
      }
      return 0;
  }
}

bool RE::DoMatchImpl(const StringPiece& text, Anchor anchor, int* consumed,
                     const Arg* const* args, int n, int* vec,
                     int vecsize) const {
  CHECK_GE(vecsize, (1 + n) * 3);
  const int matches = TryMatch(text, 0, anchor, true, vec, vecsize);
  if (matches == 0) return false;

  *consumed = vec[1];
  if (n == 0 || args == nullptr) return true;
  if (NumberOfCapturingGroups() < n) return false;

  for (int i = 0; i < n; i++) {
    const int start = vec[2 * (i + 1)];
    const int limit = vec[2 * (i + 1) + 1];
    // A group that did not take part has offsets -1: zero bytes.
    const bool took_part = start >= 0 && i + 1 < matches;
    if (!args[i]->Parse(took_part ? text.data() + start : nullptr,
                        took_part ? limit - start : 0)) {
      return false;
    }
  }
  return true;
}

bool RE::DoMatch(const StringPiece& text, Anchor anchor, int* consumed,
                 const Arg* const* args, int n) const {
  CHECK_GE(n, 0);
  const int vecsize = (1 + n) * 3;
  std::unique_ptr<int[]> vec(new int[vecsize]);
  return DoMatchImpl(text, anchor, consumed, args, n, vec.get(), vecsize);
}

bool RE::FullMatchFunctor::operator()(const StringPiece& text, const RE& re,
                                      RE_ARGS16_DEFINITION) const {
  const Arg* args[kMaxArgs];
  const int n = CollectArgs(args, RE_ARGS16_NAMES);
  int consumed;
  int vec[kVecSize];
  return re.DoMatchImpl(text, ANCHOR_BOTH, &consumed, args, n, vec, kVecSize);
}

bool RE::PartialMatchFunctor::operator()(const StringPiece& text, const RE& re,
                                         RE_ARGS16_DEFINITION) const {
  const Arg* args[kMaxArgs];
  const int n = CollectArgs(args, RE_ARGS16_NAMES);
  int consumed;
  int vec[kVecSize];
  return re.DoMatchImpl(text, UNANCHORED, &consumed, args, n, vec, kVecSize);
}

bool RE::ConsumeFunctor::operator()(StringPiece* input, const RE& re,
                                    RE_ARGS16_DEFINITION) const {
  const Arg* args[kMaxArgs];
  const int n = CollectArgs(args, RE_ARGS16_NAMES);
  int consumed;
  int vec[kVecSize];
  if (!re.DoMatchImpl(*input, ANCHOR_START, &consumed, args, n, vec, kVecSize)) {
    return false;
  }
  input->remove_prefix(consumed);
  return true;
}

bool RE::FindAndConsumeFunctor::operator()(StringPiece* input, const RE& re,
                                           RE_ARGS16_DEFINITION) const {
  const Arg* args[kMaxArgs];
  const int n = CollectArgs(args, RE_ARGS16_NAMES);
  int consumed;
  int vec[kVecSize];
  if (!re.DoMatchImpl(*input, UNANCHORED, &consumed, args, n, vec, kVecSize)) {
    return false;
  }
  input->remove_prefix(consumed);
  return true;
}

bool RE::Rewrite(std::string* out, const StringPiece& rewrite,
                 const StringPiece& text, const int* vec, int veclen) const {
  const char* const end = rewrite.data() + rewrite.size();
  for (const char* s = rewrite.data(); s < end; s++) {
    const char c = *s;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (s + 1 == end) {
      if (report_errors_) LOG(ERROR) << "invalid rewrite pattern: " << rewrite;
      return false;
    }
    const char d = *++s;
    if ('0' <= d && d <= '9') {
      const int n = d - '0';
      if (n >= veclen) {
        if (n <= NumberOfCapturingGroups()) continue;  // did not take part
        if (report_errors_) {
          LOG(ERROR) << "requested group " << n << " in regexp " << rewrite;
        }
        return false;
      }
      const int start = vec[2 * n];
      if (start >= 0) out->append(text.data() + start, vec[2 * n + 1] - start);
    } else if (d == '\\') {
      out->push_back('\\');
    } else {
      if (report_errors_) LOG(ERROR) << "invalid rewrite pattern: " << rewrite;
      return false;
    }
  }
  return true;
}

bool RE::Replace(std::string* str, const RE& re, const StringPiece& rewrite) {
  int vec[kVecSize];
  const int matches = re.TryMatch(*str, 0, UNANCHORED, true, vec, kVecSize);
  if (matches == 0) return false;
  std::string s;
  if (!re.Rewrite(&s, rewrite, *str, vec, matches)) return false;
  str->replace(vec[0], vec[1] - vec[0], s);
  return true;
}

int RE::GlobalReplace(std::string* str, const RE& re,
                      const StringPiece& rewrite) {
  int count = 0;
  int vec[kVecSize];
  std::string out;
  int start = 0;
  bool last_match_was_empty = false;

  // The matches see the whole string as context; start is only where the
  // search begins.
  while (start <= static_cast<int>(str->size())) {
    int matches;
    if (last_match_was_empty) {
      // Not another empty match at the same place: a non-empty one there,
      // or move on by one byte.
      matches = re.TryMatch(*str, start, ANCHOR_START, false, vec, kVecSize);
      if (matches <= 0) {
        if (start < static_cast<int>(str->size())) out.push_back((*str)[start]);
        start++;
        last_match_was_empty = false;
        continue;
      }
    } else {
      matches = re.TryMatch(*str, start, UNANCHORED, true, vec, kVecSize);
      if (matches <= 0) break;
    }
    const int matchstart = vec[0];
    const int matchend = vec[1];
    out.append(*str, start, matchstart - start);
    re.Rewrite(&out, rewrite, *str, vec, matches);  // errors are logged
    start = matchend;
    count++;
    last_match_was_empty = matchstart == matchend;
  }

  if (count == 0) return 0;
  if (start < static_cast<int>(str->size())) out.append(*str, start, std::string::npos);
  std::swap(out, *str);
  return count;
}

bool RE::Extract(const StringPiece& text, const RE& re,
                 const StringPiece& rewrite, std::string* out) {
  int vec[kVecSize];
  const int matches = re.TryMatch(text, 0, UNANCHORED, true, vec, kVecSize);
  if (matches == 0) return false;
  out->clear();
  return re.Rewrite(out, rewrite, text, vec, matches);
}

std::string RE::QuoteMeta(const StringPiece& unquoted) {
  std::string result;
  result.reserve(unquoted.size() * 2);
  for (char c : unquoted) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (('a' <= u && u <= 'z') || ('A' <= u && u <= 'Z') ||
        ('0' <= u && u <= '9') || u == '_' || u >= 0x80) {
      result.push_back(c);
    } else if (u == 0) {
      result.append("\\x00");
    } else {
      result.push_back('\\');
      result.push_back(c);
    }
  }
  return result;
}

bool RE::CheckRewriteString(const StringPiece& rewrite,
                            std::string* error) const {
  int max_token = -1;
  const char* const end = rewrite.data() + rewrite.size();
  for (const char* s = rewrite.data(); s < end; s++) {
    if (*s != '\\') continue;
    if (++s == end) {
      *error = "Rewrite schema error: '\\' not allowed at end.";
      return false;
    }
    const char c = *s;
    if (c == '\\') continue;
    if (c < '0' || c > '9') {
      *error = "Rewrite schema error: '\\' must be followed by a digit or '\\'.";
      return false;
    }
    if (c - '0' > max_token) max_token = c - '0';
  }
  const int groups = NumberOfCapturingGroups();
  if (groups >= max_token) return true;
  SStringPrintf(error,
                "Rewrite schema requests %d matches, but the regexp only has "
                "%d parenthesized subexpressions.",
                max_token, groups);
  return false;
}
