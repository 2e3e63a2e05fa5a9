#include "strings/split.h"

#include "base/logging.h"
#include "strings/ascii_ctype.h"

namespace strings {
namespace delimiter {
namespace {

StringPiece EndOf(StringPiece text) { return StringPiece(text.end(), 0); }

// The search shared by Literal and AnyOf: an empty delimiter separates
// every byte; otherwise the policy's hit of the policy's length.
template <typename FindPolicy>
StringPiece GenericFind(StringPiece text, StringPiece delimiter, size_t pos,
                        FindPolicy find_policy) {
  if (delimiter.empty() && !text.empty()) {
    return StringPiece(text.begin() + pos + 1, 0);
  }
  const StringPiece::size_type found = find_policy.Find(text, delimiter, pos);
  if (found == StringPiece::npos) return EndOf(text);
  return StringPiece(text.begin() + found, find_policy.Length(delimiter));
}

struct LiteralPolicy {
  StringPiece::size_type Find(StringPiece text, StringPiece delimiter,
                              size_t pos) const {
    return text.find(delimiter, pos);
  }
  stringpiece_ssize_type Length(StringPiece delimiter) const {
    return delimiter.size();
  }
};

struct AnyOfPolicy {
  StringPiece::size_type Find(StringPiece text, StringPiece delimiter,
                              size_t pos) const {
    return text.find_first_of(delimiter, pos);
  }
  stringpiece_ssize_type Length(StringPiece) const { return 1; }
};

StringPiece FindByte(StringPiece text, char c, size_t pos) {
  const StringPiece::size_type found = text.find(c, pos);
  if (found == StringPiece::npos) return EndOf(text);
  return StringPiece(text.begin() + found, 1);
}

}  // namespace

Literal::Literal(StringPiece sp) : delimiter_(sp.data(), static_cast<size_t>(sp.size())) {}

StringPiece Literal::Find(StringPiece text, size_t pos) const {
  if (delimiter_.size() == 1) return FindByte(text, delimiter_[0], pos);
  return GenericFind(text, delimiter_, pos, LiteralPolicy());
}

StringPiece SingleChar::Find(StringPiece text, size_t pos) const {
  return FindByte(text, c_, pos);
}

AnyOf::AnyOf(StringPiece sp) : delimiters_(sp.data(), static_cast<size_t>(sp.size())) {}

StringPiece AnyOf::Find(StringPiece text, size_t pos) const {
  return GenericFind(text, delimiters_, pos, AnyOfPolicy());
}

FixedLength::FixedLength(int64 length) : length_(length) {
  CHECK_GT(length, 0);
}

StringPiece FixedLength::Find(StringPiece text, size_t pos) const {
  const size_t remaining = static_cast<size_t>(text.size()) - pos;
  if (remaining > static_cast<uint64>(length_)) {
    return StringPiece(text.begin() + pos + length_, 0);
  }
  return EndOf(text);
}

}  // namespace delimiter

bool SkipWhitespace::operator()(StringPiece sp) const {
  for (char c : sp) {
    if (!ascii_isspace(c)) return true;
  }
  return false;
}

namespace internal {

void ViewsToStrings(const std::vector<StringPiece>& views,
                    std::vector<std::string>* strings) {
  strings->resize(views.size());
  for (size_t i = 0; i < views.size(); ++i) views[i].CopyToString(&(*strings)[i]);
}

}  // namespace internal
}  // namespace strings
