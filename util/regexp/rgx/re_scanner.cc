#include "util/regexp/rgx/re_scanner.h"

#include <string>

Scanner::Scanner() { Initialize(StringPiece()); }

Scanner::Scanner(const std::string& input) {
  data_ = input;
  Initialize(data_);
}

Scanner::Scanner(const char* p, int len) { Initialize(StringPiece(p, static_cast<size_t>(len))); }

bool Scanner::LookingAt(const RE& re) const {
  int consumed;
  return re.DoMatch(input_, RE::ANCHOR_START, &consumed, nullptr, 0);
}

bool Scanner::Consume(const RE& re, const RE::Arg& arg0, const RE::Arg& arg1,
                      const RE::Arg& arg2) {
  const bool result = RE::Consume(&input_, re, arg0, arg1, arg2);
  if (result) SkipAfterToken();
  return result;
}
