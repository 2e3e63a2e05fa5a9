#include "strings/simpletokenizer.h"

#include <string.h>

#include "base/logging.h"
#include "strings/ascii_ctype.h"

SimpleTokenizer::SimpleTokenizer()
    : num_delimiters_(0),
      num_skip_(0),
      preserve_case_(false),
      cursor_(nullptr),
      left_(0),
      has_input_(false) {
  delimiters_[0] = '\0';
  skiplist_[0] = '\0';
  token_[0] = '\0';
}

SimpleTokenizer::~SimpleTokenizer() = default;

void SimpleTokenizer::Initialize(const char* text, int length) {
  cursor_ = text;
  left_ = length;
  has_input_ = true;
}

void SimpleTokenizer::PreserveCase(bool preserve) { preserve_case_ = preserve; }

void SimpleTokenizer::SetDelimiterList(const char* delimiters, int count) {
  if (count % 2 != 0 || count < 0 || count > kMaxNumDelimiters) {
    LOG(FATAL) << "Can only pass even number of delimiters with a min of 0"
               << " and max of kMaxNumDelimiters delimiters.";
  }
  CHECK(delimiters != NULL);
  num_delimiters_ = count;
  if (count < 1) {
    delimiters_[0] = '\0';
    return;
  }
  strncpy(delimiters_, delimiters, static_cast<size_t>(count));
  delimiters_[count] = '\0';
}

void SimpleTokenizer::SetSkipList(const char* skiplist, int count) {
  if (count < 0 || count > kMaxNumSkip) {
    LOG(WARNING) << "SimpleTokenizer:: Too many whitespace characters passed.";
    return;
  }
  CHECK(skiplist != NULL);
  num_skip_ = count;
  if (count < 1) {
    skiplist_[0] = '\0';
    return;
  }
  strncpy(skiplist_, skiplist, static_cast<size_t>(count));
  skiplist_[count] = '\0';
}

bool SimpleTokenizer::CheckState() {
  return has_input_ && cursor_ != nullptr && left_ > 0;
}

char SimpleTokenizer::GetNextChar() {
  --left_;
  return *cursor_++;
}

void SimpleTokenizer::DoneScanning() {
  has_input_ = false;
  left_ = 0;
}

void SimpleTokenizer::UnGetChar(char) {
  --cursor_;
  ++left_;
}

bool SimpleTokenizer::PreGetCharDoneScanning() { return left_ <= 0; }

bool SimpleTokenizer::Same(char a, char b) const {
  return a == b || (!preserve_case_ && ascii_tolower(a) == ascii_tolower(b));
}

bool SimpleTokenizer::IsSkip(char c) const {
  for (int i = 0; i < num_skip_; ++i) {
    if (Same(skiplist_[i], c)) return true;
  }
  return false;
}

char SimpleTokenizer::IsStartDelimiter(char c) const {
  for (int i = 0; i + 1 < num_delimiters_; i += 2) {
    if (Same(delimiters_[i], c)) return delimiters_[i + 1];
  }
  return '\0';
}

void SimpleTokenizer::SkipUntil(char end) {
  while (!PreGetCharDoneScanning()) {
    if (GetNextChar() == end) return;
  }
  DoneScanning();
}

void SimpleTokenizer::Skip() {
  if (!CheckState()) return;
  while (!PreGetCharDoneScanning()) {
    const char c = GetNextChar();
    const char end = IsStartDelimiter(c);
    if (end != '\0') {
      SkipUntil(end);
    } else if (!IsSkip(c)) {
      UnGetChar(c);
      return;
    }
  }
  DoneScanning();
}

const char* SimpleTokenizer::NextToken() {
  if (!CheckState()) return nullptr;
  Skip();
  if (!CheckState()) return nullptr;
  int length = 0;
  while (length < kMaxTokenLength) {
    if (PreGetCharDoneScanning()) {
      DoneScanning();
      break;
    }
    const char c = GetNextChar();
    if (IsSkip(c)) {
      UnGetChar(c);
      break;
    }
    const char end = IsStartDelimiter(c);
    if (end != '\0') {
      // The skip reads the start byte again: a pair of one byte removes
      // just that byte, other pairs the whole section.
      UnGetChar(c);
      SkipUntil(end);
      continue;
    }
    token_[length++] = preserve_case_ ? c : ascii_tolower(c);
  }
  token_[length] = '\0';
  return token_;
}

char* SimpleTokenizer::GetNextToken() {
  const char* token = NextToken();
  return token == nullptr ? nullptr : strdup(token);
}

void SimpleTokenizer::SkipAhead(int n) {
  for (int i = 0; i < n; ++i) {
    if (NextToken() == nullptr) return;
  }
}
