#include "util/regexp/rgx/re_scanner.h"

#include <string>

#include "base/logging.h"
#include "util/vorl/lazy_static_ptr.h"

namespace {

// The comment pattern of rgx::cxx_comments_re.
vorl::LazyStaticPtr<RE, const char*> cxx_comments = {"\\s|//.*\n|/[*](?:\n|.)*?[*]/"};

}  // namespace

Scanner::Scanner() : skip_(nullptr), skip_mode_(kSkipFirstMatch), delete_skip_(false) {
  Initialize(StringPiece());
}

Scanner::Scanner(const std::string& input)
    : skip_(nullptr), skip_mode_(kSkipFirstMatch), delete_skip_(false) {
  data_ = input;
  Initialize(data_);
}

Scanner::Scanner(const char* p, int len)
    : skip_(nullptr), skip_mode_(kSkipFirstMatch), delete_skip_(false) {
  Initialize(StringPiece(p, static_cast<size_t>(len)));
}

Scanner::~Scanner() {
  if (delete_skip_) delete skip_;
}

void Scanner::Initialize(StringPiece input) {
  ScannerText::Initialize(input);
  if (delete_skip_) delete skip_;
  skip_ = nullptr;
  skip_mode_ = kSkipFirstMatch;
  delete_skip_ = false;
}

void Scanner::InternalSetSkipRE(const RE* re, bool owned, RepeatMode mode) {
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

void Scanner::SetSkipExpression(const char* re) {
  InternalSetSkipRE(re == nullptr ? nullptr : new RE(re), re != nullptr, kSkipAllMatches);
}

void Scanner::Skip(const char* re) {
  InternalSetSkipRE(re == nullptr ? nullptr : new RE(re), re != nullptr, kSkipFirstMatch);
}

void Scanner::SetSkipRE(const RE* re) { InternalSetSkipRE(re, false, kSkipAllMatches); }

void Scanner::SkipCXXComments() { InternalSetSkipRE(cxx_comments.get(), false, kSkipAllMatches); }

void Scanner::DisableSkip() {
  CHECK(skip_ != NULL);
  should_skip_ = false;
}

void Scanner::EnableSkip() {
  CHECK(skip_ != NULL);
  should_skip_ = true;
  ConsumeSkip();
}

void Scanner::ConsumeSkip() {
  const char* start = input_.begin();
  if (skip_mode_ == kSkipAllMatches) {
    // An empty match ends the repetition.
    const char* before;
    do {
      before = input_.begin();
    } while (RE::Consume(&input_, *skip_) && input_.begin() != before);
  } else {
    RE::Consume(&input_, *skip_);
  }
  SaveSkipped(start);
}

bool Scanner::LookingAt(const RE& re) const {
  int consumed;
  return re.DoMatch(input_, RE::ANCHOR_START, &consumed, nullptr, 0);
}

bool Scanner::ConsumeChar(char c) {
  if (!LookingAtChar(c)) return false;
  input_.remove_prefix(1);
  if (should_skip_) ConsumeSkip();
  return true;
}

bool Scanner::Consume(const RE& re, const RE::Arg& arg0, const RE::Arg& arg1,
                      const RE::Arg& arg2) {
  const bool result = RE::Consume(&input_, re, arg0, arg1, arg2);
  if (result && should_skip_) ConsumeSkip();
  return result;
}
