#include "util/regexp/rgx/scanner.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/logging.h"
#include "util/regexp/re.h"
#include "util/vorl/lazy_static_ptr.h"

namespace rgx {

namespace scanner_internal {

ScannerText::ScannerText()
    : should_skip_(false), save_comments_(false), comments_(nullptr), comments_offset_(0) {}

ScannerText::~ScannerText() { delete comments_; }

void ScannerText::Initialize(StringPiece input) {
  buffer_ = input;
  input_ = input;
  should_skip_ = false;
  save_comments_ = false;
  delete comments_;
  comments_ = nullptr;
  comments_offset_ = 0;
}

int ScannerText::Offset() const { return static_cast<int>(input_.begin() - buffer_.begin()); }

int ScannerText::LineNumber() const {
  return 1 + static_cast<int>(std::count(buffer_.begin(), input_.begin(), '\n'));
}

int ScannerText::ColumnNumber() const {
  const char* p = input_.begin();
  const char* line_start = buffer_.begin();
  for (const char* q = p; q > buffer_.begin(); q--) {
    if (q[-1] == '\n') {
      line_start = q;
      break;
    }
  }
  return 1 + static_cast<int>(p - line_start);
}

std::string ScannerText::CurrentLine() const {
  const char* p = input_.begin();
  const char* start = buffer_.begin();
  for (const char* q = p; q > buffer_.begin(); q--) {
    if (q[-1] == '\n') {
      start = q;
      break;
    }
  }
  const char* end = static_cast<const char*>(memchr(p, '\n', buffer_.end() - p));
  if (end == nullptr) end = buffer_.end();
  return std::string(start, end - start);
}

bool ScannerText::LookingAtChar(char c) const { return !input_.empty() && input_[0] == c; }

void ScannerText::SaveSkipped(const char* start) {
  if (!save_comments_) return;
  if (comments_ == nullptr) comments_ = new std::vector<StringPiece>;
  if (input_.begin() > start) {
    comments_->push_back(StringPiece(start, static_cast<size_t>(input_.begin() - start)));
  }
}

void ScannerText::GetComments(int start, int end, std::vector<StringPiece>* out) const {
  if (comments_ == nullptr) return;
  for (const StringPiece& c : *comments_) {
    if (c.begin() >= buffer_.begin() + start && c.end() <= buffer_.begin() + end) {
      out->push_back(c);
    }
  }
}

void ScannerText::GetNextComments(std::vector<StringPiece>* out) {
  if (comments_ == nullptr) return;
  for (size_t i = comments_offset_; i < comments_->size(); i++) out->push_back((*comments_)[i]);
  comments_offset_ = static_cast<int>(comments_->size());
}

}  // namespace scanner_internal

LazyRGX cxx_comments_re = {"\\s|//.*\n|/[*](?:\n|.)*?[*]/", RGX::kCannedDefault,
                           TAVREL_ONCE_INIT, nullptr};

namespace scanner_internal {
namespace {

// The same comment pattern as an RE.
vorl::LazyStaticPtr<RE, const char*> re_cxx_comments = {"\\s|//.*\n|/[*](?:\n|.)*?[*]/"};

const RGX* CxxComments(const RGX*) { return cxx_comments_re.get(); }
const RE* CxxComments(const RE*) { return re_cxx_comments.get(); }

// Consumes one match of a skip pattern at the front of input.
bool ConsumeMatch(StringPiece* input, const RGX& re) {
  return RGX::ConsumeN(input, re, nullptr, 0);
}
bool ConsumeMatch(StringPiece* input, const RE& re) { return RE::Consume(input, re); }

}  // namespace

template <typename Pattern>
SkippingScanner<Pattern>::SkippingScanner()
    : skip_(nullptr), skip_mode_(kSkipFirstMatch), delete_skip_(false) {}

template <typename Pattern>
SkippingScanner<Pattern>::~SkippingScanner() {
  if (delete_skip_) delete skip_;
}

template <typename Pattern>
void SkippingScanner<Pattern>::Initialize(StringPiece input) {
  ScannerText::Initialize(input);
  if (delete_skip_) delete skip_;
  skip_ = nullptr;
  skip_mode_ = kSkipFirstMatch;
  delete_skip_ = false;
}

template <typename Pattern>
void SkippingScanner<Pattern>::InternalSetSkipRE(const Pattern* re, bool owned, RepeatMode mode) {
  if (delete_skip_) delete skip_;
  skip_ = re;
  delete_skip_ = owned;
  skip_mode_ = mode;
  if (re != nullptr) {
    should_skip_ = true;
    ConsumeSkip();
  } else {
    should_skip_ = false;
  }
}

template <typename Pattern>
void SkippingScanner<Pattern>::SetSkipExpression(const char* re) {
  InternalSetSkipRE(re == nullptr ? nullptr : new Pattern(re), re != nullptr, kSkipAllMatches);
}

template <typename Pattern>
void SkippingScanner<Pattern>::Skip(const char* re) {
  InternalSetSkipRE(re == nullptr ? nullptr : new Pattern(re), re != nullptr, kSkipFirstMatch);
}

template <typename Pattern>
void SkippingScanner<Pattern>::SetSkipRE(const Pattern* re) {
  InternalSetSkipRE(re, false, kSkipAllMatches);
}

template <typename Pattern>
void SkippingScanner<Pattern>::SkipCXXComments() {
  InternalSetSkipRE(CxxComments(skip_), false, kSkipAllMatches);
}

template <typename Pattern>
void SkippingScanner<Pattern>::DisableSkip() {
  CHECK(skip_ != NULL);
  should_skip_ = false;
}

template <typename Pattern>
void SkippingScanner<Pattern>::EnableSkip() {
  CHECK(skip_ != NULL);
  should_skip_ = true;
  ConsumeSkip();
}

template <typename Pattern>
void SkippingScanner<Pattern>::ConsumeSkip() {
  const char* start = input_.begin();
  if (skip_mode_ == kSkipAllMatches) {
    // An empty match ends the repetition.
    const char* before;
    do {
      before = input_.begin();
    } while (ConsumeMatch(&input_, *skip_) && input_.begin() != before);
  } else {
    ConsumeMatch(&input_, *skip_);
  }
  SaveSkipped(start);
}

template <typename Pattern>
bool SkippingScanner<Pattern>::ConsumeChar(char c) {
  if (!LookingAtChar(c)) return false;
  input_.remove_prefix(1);
  SkipAfterToken();
  return true;
}

template class SkippingScanner<RGX>;
template class SkippingScanner<RE>;

}  // namespace scanner_internal

Scanner::Scanner() { Initialize(StringPiece()); }

Scanner::Scanner(const std::string& input) {
  data_ = input;
  Initialize(data_);
}

Scanner::Scanner(const char* p, int len) { Initialize(StringPiece(p, static_cast<size_t>(len))); }

bool Scanner::LookingAt(const RGX& re) const {
  return re.Match(input_, 0, static_cast<int>(input_.size()), RGX::kAnchorStart, nullptr, 0);
}

bool Scanner::ConsumeN(Scanner* s, const RGX& re, const RGX::Arg* const args[], int n) {
  const bool result = RGX::ConsumeN(&s->input_, re, args, n);
  if (result) s->SkipAfterToken();
  return result;
}

const vorl::VariadicFunction2<bool, Scanner*, const RGX&, RGX::Arg, Scanner::ConsumeN>
    Scanner::Consume;

}  // namespace rgx
