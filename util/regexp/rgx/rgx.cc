#include "util/regexp/rgx/rgx.h"

#include <string.h>

#include <map>
#include <memory>
#include <string>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/escaping.h"
#include "util/regexp/rgx/prog.h"
#include "util/regexp/rgx/regexp.h"
#include "util/regexp/rgx/sparse_array.h"

DEFINE_bool(trace_rgx, false, "trace RGX execution");

namespace {

TavrelOnceType empty_once = TAVREL_ONCE_INIT;
const std::string* empty_string;
const std::map<std::string, int>* empty_named_groups;
const std::map<int, std::string>* empty_group_names;

void InitEmpty() {
  empty_string = new std::string;
  empty_named_groups = new std::map<std::string, int>;
  empty_group_names = new std::map<int, std::string>;
}

// The parser's codes 0 and 2-13 pass through; any other is internal.
RGX::ErrorCode RegexpErrorToRGX(rgx::RegexpStatusCode code) {
  if (code == rgx::kRegexpSuccess) return RGX::kErrorNone;
  if (code >= rgx::kRegexpBadEscape && code <= rgx::kRegexpBadNamedCapture) {
    return static_cast<RGX::ErrorCode>(code);
  }
  return RGX::kErrorInternal;
}

// The pattern as logged: at most 100 bytes, then "...".
std::string Trunc(const std::string& pattern) {
  if (pattern.size() < 100) return pattern;
  return pattern.substr(0, 100) + "...";
}

}  // namespace

RGX::Options::Options(CannedOptions canned) : Options() {
  switch (canned) {
    case kCannedLatin1:
      encoding_ = kLatin1;
      break;
    case kCannedPosix:
      posix_syntax_ = true;
      longest_match_ = true;
      break;
    case kCannedQuiet:
      log_errors_ = false;
      break;
    case kCannedDefault:
      break;
  }
}

int RGX::Options::ParseFlags() const {
  int flags = rgx::Regexp::ClassNL;
  switch (encoding_) {
    case kLatin1:
      flags |= rgx::Regexp::Latin1;
      break;
    case kUtf8:
      break;
    default:
      if (log_errors_) LOG(ERROR) << "Unknown encoding " << static_cast<int>(encoding_);
      break;
  }
  if (!posix_syntax_) flags |= rgx::Regexp::LikePerl;
  if (literal_) flags |= rgx::Regexp::Literal;
  if (never_nl_) flags |= rgx::Regexp::NeverNL;
  if (dot_nl_) flags |= rgx::Regexp::DotNL;
  if (never_capture_) flags |= rgx::Regexp::NeverCapture;
  if (!case_sensitive_) flags |= rgx::Regexp::FoldCase;
  if (perl_classes_) flags |= rgx::Regexp::PerlClasses;
  if (word_boundary_) flags |= rgx::Regexp::PerlB;
  if (one_line_) flags |= rgx::Regexp::OneLine;
  return flags;
}

RGX::RGX(const char* pattern) { Init(pattern, Options()); }
RGX::RGX(const std::string& pattern) { Init(pattern, Options()); }
RGX::RGX(const StringPiece& pattern) { Init(pattern, Options()); }
RGX::RGX(const StringPiece& pattern, const Options& options) { Init(pattern, options); }

void RGX::Init(const StringPiece& pattern, const Options& options) {
  TavrelOnceInit(&empty_once, InitEmpty);

  pattern_ = std::string(pattern.data(), pattern.size());
  options_.Copy(options);
  prefix_foldcase_ = false;
  entire_regexp_ = nullptr;
  suffix_regexp_ = nullptr;
  prog_ = nullptr;
  is_one_pass_ = false;
  reverse_prog_ = nullptr;
  error_.store(empty_string, std::memory_order_relaxed);
  error_code_.store(kErrorNone, std::memory_order_relaxed);
  num_captures_ = -1;
  named_groups_ = nullptr;
  group_names_ = nullptr;

  rgx::RegexpStatus status;
  entire_regexp_ = rgx::Regexp::Parse(
      pattern_, static_cast<rgx::Regexp::ParseFlags>(options_.ParseFlags()), &status);
  if (entire_regexp_ == nullptr) {
    if (options_.log_errors()) {
      LOG(ERROR) << "Error parsing '" << Trunc(pattern_) << "': " << status.Text();
    }
    error_.store(new std::string(status.Text()), std::memory_order_relaxed);
    error_code_.store(RegexpErrorToRGX(status.code()), std::memory_order_relaxed);
    error_arg_ = std::string(status.error_arg().data(), status.error_arg().size());
    return;
  }

  rgx::Regexp* suffix;
  if (entire_regexp_->RequiredPrefix(&required_prefix_, &prefix_foldcase_, &suffix)) {
    suffix_regexp_ = suffix;
  } else {
    required_prefix_.clear();
    prefix_foldcase_ = false;
    suffix_regexp_ = entire_regexp_->Incref();
  }

  prog_ = suffix_regexp_->CompileToProg(options_.max_mem() * 2 / 3);
  if (prog_ == nullptr) {
    if (options_.log_errors()) LOG(ERROR) << "Error compiling '" << Trunc(pattern_) << "'";
    error_.store(new std::string("pattern too large - compile failed"),
                 std::memory_order_relaxed);
    error_code_.store(kErrorPatternTooLarge, std::memory_order_relaxed);
    return;
  }

  is_one_pass_ = prog_->IsOnePass();
}

RGX::~RGX() {
  if (suffix_regexp_ != nullptr) suffix_regexp_->Decref();
  if (entire_regexp_ != nullptr) entire_regexp_->Decref();
  delete prog_;
  delete reverse_prog_;
  const std::string* error = error_.load(std::memory_order_relaxed);
  if (error != empty_string) delete error;
  if (named_groups_ != nullptr && named_groups_ != empty_named_groups) delete named_groups_;
  if (group_names_ != nullptr && group_names_ != empty_group_names) delete group_names_;
}

void RGX::SetError(ErrorCode code, const std::string& text) const {
  // Published to concurrent ok() callers: the text before the code.
  error_.store(new std::string(text), std::memory_order_release);
  error_code_.store(code, std::memory_order_release);
}

void RGX::InitReverseProg(const RGX* re) {
  re->reverse_prog_ = re->suffix_regexp_->CompileToReverseProg(re->options_.max_mem() / 3);
  if (re->reverse_prog_ == nullptr) {
    if (re->options_.log_errors()) {
      LOG(ERROR) << "Error reverse compiling '" << Trunc(re->pattern_) << "'";
    }
    re->SetError(kErrorPatternTooLarge, "pattern too large - reverse compile failed");
  }
}

rgx::Prog* RGX::ReverseProg() const {
  rprog_once_.Init(&RGX::InitReverseProg, this);
  return reverse_prog_;
}

int RGX::ProgramSize() const {
  if (prog_ == nullptr) return -1;
  return prog_->size();
}

int RGX::ProgramFanout(std::map<int, int>* histogram) const {
  if (prog_ == nullptr) return -1;
  rgx::SparseArray<int> fanout(prog_->size());
  prog_->Fanout(&fanout);
  histogram->clear();
  for (const auto& iv : fanout) {
    int bucket = 0;
    while ((1 << bucket) < iv.value()) bucket++;
    (*histogram)[bucket]++;
  }
  return histogram->rbegin()->first;
}

void RGX::InitNumCaptures(const RGX* re) {
  if (re->suffix_regexp_ != nullptr) re->num_captures_ = re->suffix_regexp_->NumCaptures();
}

int RGX::NumberOfCapturingGroups() const {
  num_captures_once_.Init(&RGX::InitNumCaptures, this);
  return num_captures_;
}

void RGX::InitNamedGroups(const RGX* re) {
  if (re->suffix_regexp_ != nullptr) re->named_groups_ = re->suffix_regexp_->NamedCaptures();
  if (re->named_groups_ == nullptr) re->named_groups_ = empty_named_groups;
}

const std::map<std::string, int>& RGX::NamedCapturingGroups() const {
  named_groups_once_.Init(&RGX::InitNamedGroups, this);
  return *named_groups_;
}

void RGX::InitGroupNames(const RGX* re) {
  if (re->suffix_regexp_ != nullptr) re->group_names_ = re->suffix_regexp_->CaptureNames();
  if (re->group_names_ == nullptr) re->group_names_ = empty_group_names;
}

const std::map<int, std::string>& RGX::CapturingGroupNames() const {
  group_names_once_.Init(&RGX::InitGroupNames, this);
  return *group_names_;
}

namespace {

// Compares the required prefix (lower case when folding) with text.
bool PrefixMatches(const std::string& prefix, bool foldcase, const char* text) {
  if (!foldcase) return memcmp(prefix.data(), text, prefix.size()) == 0;
  for (size_t i = 0; i < prefix.size(); i++) {
    uint8 c = static_cast<uint8>(text[i]);
    if ('A' <= c && c <= 'Z') c += 'a' - 'A';
    if (c != static_cast<uint8>(prefix[i])) return false;
  }
  return true;
}

}  // namespace

bool RGX::Match(const StringPiece& text, int startpos, int endpos, Anchor re_anchor,
                StringPiece* submatch, int nsubmatch) const {
  if (!ok() || suffix_regexp_ == nullptr) {
    if (options_.log_errors()) LOG(ERROR) << "Invalid RGX: " << error();
    return false;
  }
  if (startpos < 0 || startpos > endpos || endpos > static_cast<int>(text.size())) {
    if (options_.log_errors()) {
      LOG(ERROR) << "RGX: invalid startpos, endpos pair. ["
                 << "startpos: " << startpos << ", "
                 << "endpos: " << endpos << ", "
                 << "text size: " << text.size() << "]";
    }
    return false;
  }

  StringPiece subtext(text.data() + startpos, static_cast<size_t>(endpos - startpos));
  StringPiece match;
  StringPiece* matchp = nsubmatch == 0 ? nullptr : &match;
  int ncap = 1 + NumberOfCapturingGroups();
  if (ncap > nsubmatch) ncap = nsubmatch;

  // A pattern that begins with a text anchor cannot match later on.
  if (prog_->anchor_start() && startpos != 0) return false;
  if (prog_->anchor_start() && prog_->anchor_end()) {
    re_anchor = kAnchorBoth;
  } else if (prog_->anchor_start() && re_anchor != kAnchorBoth) {
    re_anchor = kAnchorStart;
  }

  // The literal prefix is compared with plain bytes; the automata see the
  // rest.
  int prefixlen = 0;
  if (!required_prefix_.empty()) {
    if (startpos != 0) return false;
    prefixlen = static_cast<int>(required_prefix_.size());
    if (prefixlen > static_cast<int>(subtext.size())) return false;
    if (!PrefixMatches(required_prefix_, prefix_foldcase_, subtext.data())) return false;
    subtext.remove_prefix(prefixlen);
    if (re_anchor != kAnchorBoth) re_anchor = kAnchorStart;
  }

  rgx::Prog::Anchor anchor = rgx::Prog::kUnanchored;
  rgx::Prog::MatchKind kind =
      options_.longest_match() ? rgx::Prog::kLongestMatch : rgx::Prog::kFirstMatch;
  const bool can_one_pass = is_one_pass_ && ncap <= kOnePassSubmatchLimit;
  const bool can_bit_state = prog_->size() <= kBitStateProgramLimit;
  const int64 bit_state_text_max = kBitStateBitLimit / prog_->size();

  auto trace = [&](const char* what) {
    if (FLAGS_trace_rgx) {
      LOG(INFO) << "Match " << Trunc(pattern_) << " [" << strings::CEscape(subtext) << "]"
                << what;
    }
  };

  bool dfa_failed = false;
  bool skipped_test = false;
  switch (re_anchor) {
    default:
    case kAnchorNone: {
      if (!prog_->SearchDFA(subtext, text, anchor, kind, matchp, &dfa_failed, nullptr)) {
        if (dfa_failed) {
          trace(" DFA failed.");
          skipped_test = true;
          break;
        }
        trace(" used DFA - no match.");
        return false;
      }
      trace(" used DFA - match");
      if (matchp == nullptr) return true;
      // The reversed program finds where the match starts.
      rgx::Prog* prog = ReverseProg();
      if (prog == nullptr) return false;
      if (!prog->SearchDFA(match, text, rgx::Prog::kAnchored, rgx::Prog::kLongestMatch,
                           &match, &dfa_failed, nullptr)) {
        if (dfa_failed) {
          trace(" reverse DFA failed.");
          skipped_test = true;
          break;
        }
        trace(" DFA inconsistency.");
        if (options_.log_errors()) LOG(ERROR) << "DFA inconsistency";
        return false;
      }
      trace(" used reverse DFA.");
      break;
    }

    case kAnchorBoth:
    case kAnchorStart:
      if (re_anchor == kAnchorBoth) kind = rgx::Prog::kFullMatch;
      anchor = rgx::Prog::kAnchored;
      // Short anchored texts go straight to a submatch engine.
      if (can_one_pass && text.size() <= 4096 && (ncap > 1 || text.size() <= 8)) {
        trace(" skipping DFA for OnePass.");
        skipped_test = true;
        break;
      }
      if (can_bit_state && static_cast<int64>(text.size()) <= bit_state_text_max && ncap > 1) {
        trace(" skipping DFA for BitState.");
        skipped_test = true;
        break;
      }
      if (!prog_->SearchDFA(subtext, text, anchor, kind, &match, &dfa_failed, nullptr)) {
        if (dfa_failed) {
          trace(" DFA failed.");
          skipped_test = true;
          break;
        }
        trace(" used DFA - no match.");
        return false;
      }
      break;
  }

  if (!skipped_test && ncap <= 1) {
    if (ncap == 1) submatch[0] = match;
  } else {
    StringPiece subtext1;
    if (skipped_test) {
      subtext1 = subtext;
    } else {
      // The DFA fixed both ends.
      subtext1 = match;
      anchor = rgx::Prog::kAnchored;
      kind = rgx::Prog::kFullMatch;
    }

    if (can_one_pass && anchor != rgx::Prog::kUnanchored) {
      trace(" using OnePass.");
      if (!prog_->SearchOnePass(subtext1, text, anchor, kind, submatch, ncap)) {
        if (!skipped_test && options_.log_errors()) LOG(ERROR) << "SearchOnePass inconsistency";
        return false;
      }
    } else if (can_bit_state && static_cast<int64>(subtext1.size()) <= bit_state_text_max) {
      trace(" using BitState.");
      if (!prog_->SearchBitState(subtext1, text, anchor, kind, submatch, ncap)) {
        if (!skipped_test && options_.log_errors()) LOG(ERROR) << "SearchBitState inconsistency";
        return false;
      }
    } else {
      trace(" using NFA.");
      if (!prog_->SearchNFA(subtext1, text, anchor, kind, submatch, ncap)) {
        if (!skipped_test && options_.log_errors()) LOG(ERROR) << "SearchNFA inconsistency";
        return false;
      }
    }
  }

  // The prefix belongs to the whole match.
  if (prefixlen > 0 && nsubmatch > 0) {
    submatch[0] = StringPiece(submatch[0].data() - prefixlen,
                              submatch[0].size() + static_cast<size_t>(prefixlen));
  }
  for (int i = ncap; i < nsubmatch; i++) submatch[i] = StringPiece();
  return true;
}

bool RGX::DoMatch(const StringPiece& text, Anchor anchor, int* consumed,
                  const Arg* const args[], int n) const {
  if (!ok()) {
    if (options_.log_errors()) LOG(ERROR) << "Invalid RGX: " << error();
    return false;
  }

  const int nvec = n == 0 && consumed == nullptr ? 0 : n + 1;
  StringPiece stkvec[kSubmatchStackViews];
  std::unique_ptr<StringPiece[]> heapvec;
  StringPiece* vec = stkvec;
  if (nvec > kSubmatchStackViews) {
    heapvec.reset(new StringPiece[nvec]);
    vec = heapvec.get();
  }

  if (!Match(text, 0, static_cast<int>(text.size()), anchor, vec, nvec)) return false;
  if (consumed != nullptr) *consumed = static_cast<int>(vec[0].end() - text.begin());
  if (n == 0 || args == nullptr) return true;

  const int ncap = NumberOfCapturingGroups();
  if (ncap < n) {
    VLOG(1) << "Asked for " << n << " but only have " << ncap;
    return false;
  }
  for (int i = 0; i < n; i++) {
    const StringPiece& s = vec[i + 1];
    if (!args[i]->Parse(s.data(), static_cast<int>(s.size()))) {
      VLOG(1) << "Parse error on #" << i << " " << std::string(s.data(), s.size()) << " "
              << static_cast<const void*>(s.data()) << "/" << s.size();
      return false;
    }
  }
  return true;
}

bool RGX::FullMatchN(const StringPiece& text, const RGX& re, const Arg* const args[], int n) {
  return re.DoMatch(text, kAnchorBoth, nullptr, args, n);
}

bool RGX::PartialMatchN(const StringPiece& text, const RGX& re, const Arg* const args[],
                        int n) {
  return re.DoMatch(text, kAnchorNone, nullptr, args, n);
}

bool RGX::ConsumeN(StringPiece* input, const RGX& re, const Arg* const args[], int n) {
  int consumed;
  if (!re.DoMatch(*input, kAnchorStart, &consumed, args, n)) return false;
  input->remove_prefix(consumed);
  return true;
}

bool RGX::FindAndConsumeN(StringPiece* input, const RGX& re, const Arg* const args[],
                          int n) {
  int consumed;
  if (!re.DoMatch(*input, kAnchorNone, &consumed, args, n)) return false;
  input->remove_prefix(consumed);
  return true;
}

const vorl::VariadicFunction2<bool, const StringPiece&, const RGX&, RGX::Arg,
                              RGX::FullMatchN>
    RGX::FullMatch;
const vorl::VariadicFunction2<bool, const StringPiece&, const RGX&, RGX::Arg,
                              RGX::PartialMatchN>
    RGX::PartialMatch;
const vorl::VariadicFunction2<bool, StringPiece*, const RGX&, RGX::Arg, RGX::ConsumeN>
    RGX::Consume;
const vorl::VariadicFunction2<bool, StringPiece*, const RGX&, RGX::Arg, RGX::FindAndConsumeN>
    RGX::FindAndConsume;

RGX* LazyRGX::get() const {
  TavrelOnceInitArg(&once_, &LazyRGX::Init, this);
  return ptr_;
}

void LazyRGX::Init(const LazyRGX* lazy) {
  lazy->ptr_ = new RGX(lazy->pattern_, RGX::Options(lazy->options_));
}
