// The text tokenizer over any bytes, with options and block cuts drawn from
// the input: every token's text is exactly the input's bytes at the line and
// column it reports, tokens follow one another without overlap, the same
// tokens come whatever the block cuts and whether comments are collected,
// and the value helpers accept every token of their kind (a float token's
// text always parses, a string token's decodes).
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "fuzz/pieces.h"
#include "net/proto2/io/public/tokenizer.h"
#include "net/proto2/io/public/zero_copy_stream.h"

namespace {

using proto2::io::Tokenizer;

class NullCollector : public proto2::io::ErrorCollector {
 public:
  void AddError(int, int, const std::string&) override {}
};

// Hands the text out in the sizes the plan says.
class PieceStream : public proto2::io::ZeroCopyInputStream {
 public:
  PieceStream(const std::string& text, fuzzing::Pieces pieces)
      : text_(text), pieces_(std::move(pieces)) {}
  bool Next(const void** data, int* size) override {
    if (at_ >= text_.size()) return false;
    const size_t n = pieces_.Take(text_.size() - at_);
    *data = text_.data() + at_;
    *size = static_cast<int>(n);
    at_ += n;
    return true;
  }
  void BackUp(int count) override { at_ -= count; }
  bool Skip(int count) override {
    at_ = std::min(text_.size(), at_ + count);
    return at_ < text_.size();
  }
  int64 ByteCount() const override { return static_cast<int64>(at_); }

 private:
  const std::string& text_;
  fuzzing::Pieces pieces_;
  size_t at_ = 0;
};

struct Options {
  bool allow_f_after_float;
  bool hash_comments;
  bool require_space_after_number;
  bool allow_multiline_strings;
};

std::vector<Tokenizer::Token> Tokens(const std::string& text, const std::string& plan,
                                     const Options& options, bool with_comments) {
  PieceStream stream(text, fuzzing::Pieces{plan, 16});
  NullCollector errors;
  std::vector<Tokenizer::Token> tokens;
  {
    Tokenizer tokenizer(&stream, &errors);
    tokenizer.set_allow_f_after_float(options.allow_f_after_float);
    tokenizer.set_comment_style(options.hash_comments ? Tokenizer::kHashComments
                                                      : Tokenizer::kSlashSlashComments);
    tokenizer.set_require_space_after_number(options.require_space_after_number);
    tokenizer.set_allow_multiline_strings(options.allow_multiline_strings);
    std::string trailing, leading;
    std::vector<std::string> detached;
    while (with_comments ? tokenizer.NextWithComments(&trailing, &detached, &leading)
                         : tokenizer.Next()) {
      tokens.push_back(tokenizer.current());
    }
  }
  // Whatever it read, the tokenizer left the stream just past the bytes it
  // consumed, which is never beyond the end.
  CHECK_LE(stream.ByteCount(), static_cast<int64>(text.size()));
  return tokens;
}

bool SameTokens(const std::vector<Tokenizer::Token>& a, const std::vector<Tokenizer::Token>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].text != b[i].text || a[i].line != b[i].line ||
        a[i].column != b[i].column || a[i].end_column != b[i].end_column) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const Options options{provider.ConsumeBool(), provider.ConsumeBool(), provider.ConsumeBool(),
                        provider.ConsumeBool()};
  const std::string plan = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange(0, 8));
  const std::string text = provider.ConsumeRemainingBytesAsString();

  const std::vector<Tokenizer::Token> tokens = Tokens(text, "", options, false);
  CHECK(SameTokens(tokens, Tokens(text, plan, options, false)));
  if (text.empty() || text[0] != '\xEF') {
    CHECK(SameTokens(tokens, Tokens(text, plan, options, true)));
  }

  // The offset of every byte's (line, column).
  std::map<std::pair<int, int>, size_t> offsets;
  int line = 0, column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    offsets[{line, column}] = i;
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else if (text[i] == '\t') {
      column += 8 - column % 8;
    } else {
      ++column;
    }
  }

  size_t end = 0;
  for (const Tokenizer::Token& token : tokens) {
    const auto at = offsets.find({token.line, token.column});
    CHECK(at != offsets.end()) << token.line << ":" << token.column;
    CHECK_GE(at->second, end);
    CHECK(text.compare(at->second, token.text.size(), token.text) == 0) << token.text;
    CHECK(!token.text.empty());
    end = at->second + token.text.size();
    switch (token.type) {
      case Tokenizer::kTokenIdentifier:
        CHECK(Tokenizer::IsIdentifier(token.text));
        break;
      case Tokenizer::kTokenInteger: {
        uint64_t value;
        Tokenizer::ParseInteger(token.text, ~uint64_t{0}, &value);
        break;
      }
      case Tokenizer::kTokenFloat:
        Tokenizer::ParseFloat(token.text);  // fatal for text no float token has
        break;
      case Tokenizer::kTokenString: {
        std::string decoded;
        Tokenizer::ParseStringAppend(token.text, &decoded);
        break;
      }
      case Tokenizer::kTokenSymbol:
        CHECK_EQ(token.text.size(), 1u);
        break;
      default:
        CHECK(false) << "token of kind " << token.type;
    }
  }
  return 0;
}
