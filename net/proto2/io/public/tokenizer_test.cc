#include "net/proto2/io/public/tokenizer.h"

#include <stdint.h>

#include <limits>
#include <string>
#include <vector>

#include "base/logging.h"
#include "net/proto2/io/public/test_streams.h"
#include "net/proto2/io/public/zero_copy_stream_impl_lite.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace io {
namespace {

using proto2_test::RecordingInputStream;

// Errors as "line:column: message", one per line.
class TextErrorCollector : public ErrorCollector {
 public:
  void AddError(int line, int column, const std::string& message) override {
    text += std::to_string(line) + ":" + std::to_string(column) + ": " + message + "\n";
  }
  std::string text;
};

struct Lexed {
  std::vector<Tokenizer::Token> tokens;
  std::string errors;
};

// Every token of input, read in blocks of block_size bytes.
Lexed Lex(const std::string& input, int block_size = 1 << 20, bool allow_f_after_float = false,
          bool require_space_after_number = true,
          Tokenizer::CommentStyle style = Tokenizer::kSlashSlashComments) {
  RecordingInputStream stream(input, {block_size});
  Lexed lexed;
  TextErrorCollector errors;
  {
    Tokenizer tokenizer(&stream, &errors);
    tokenizer.set_allow_f_after_float(allow_f_after_float);
    tokenizer.set_require_space_after_number(require_space_after_number);
    tokenizer.set_comment_style(style);
    while (tokenizer.Next()) lexed.tokens.push_back(tokenizer.current());
    CHECK_EQ(tokenizer.current().type, Tokenizer::kTokenEnd);
    CHECK(tokenizer.current().text.empty());
  }
  lexed.errors = errors.text;
  return lexed;
}

std::string Describe(const std::vector<Tokenizer::Token>& tokens) {
  static const char* const kKinds[] = {"start", "end", "id", "int", "float", "string", "sym"};
  std::string out;
  for (const Tokenizer::Token& t : tokens) {
    out += std::string(kKinds[t.type]) + "(" + t.text + ")@" + std::to_string(t.line) + ":" +
           std::to_string(t.column) + "-" + std::to_string(t.end_column) + " ";
  }
  return out;
}

TEST_CASE("Tokens carry their kind, text and 0-based position, in any block size") {
  struct Case {
    const char* input;
    const char* tokens;
  } const kCases[] = {
      {"", ""},
      {"foo_1 Bar", "id(foo_1)@0:0-5 id(Bar)@0:6-9 "},
      {"\tx", "id(x)@0:8-9 "},
      {"ab\tx", "id(ab)@0:0-2 id(x)@0:8-9 "},
      {"a\n  b", "id(a)@0:0-1 id(b)@1:2-3 "},
      {"0x1F 017 0 123", "int(0x1F)@0:0-4 int(017)@0:5-8 int(0)@0:9-10 int(123)@0:11-14 "},
      {"0.5 1e5 0e1 .25 1.5E-3", "float(0.5)@0:0-3 float(1e5)@0:4-7 float(0e1)@0:8-11 "
                                 "float(.25)@0:12-15 float(1.5E-3)@0:16-22 "},
      {"'a\\'b' \"c\"", "string('a\\'b')@0:0-6 string(\"c\")@0:7-10 "},
      {"'it''s'", "string('it')@0:0-4 string('s')@0:4-7 "},
      {"{a/b}", "sym({)@0:0-1 id(a)@0:1-2 sym(/)@0:2-3 id(b)@0:3-4 sym(})@0:4-5 "},
      {"a // c\n/* d\n */ b", "id(a)@0:0-1 id(b)@2:4-5 "},
      {"a . b", "id(a)@0:0-1 sym(.)@0:2-3 id(b)@0:4-5 "},
      {"a .5", "id(a)@0:0-1 float(.5)@0:2-4 "},
  };
  for (const Case& c : kCases) {
    const std::string input = c.input;
    CAPTURE(input);
    for (int block_size : {1, 2, 3, 1 << 20}) {
      CAPTURE(block_size);
      const Lexed lexed = Lex(c.input, block_size);
      EXPECT_EQ(Describe(lexed.tokens), c.tokens);
      EXPECT_EQ(lexed.errors, "");
    }
  }
}

TEST_CASE("Every lexical error is reported at its position and scanning goes on") {
  struct Case {
    const char* input;
    const char* tokens;
    const char* errors;
  } const kCases[] = {
      {"a\x01\x02 b", "id(a)@0:0-1 id(b)@0:4-5 ",
       "0:1: Invalid control characters encountered in text.\n"},
      {"a.5", "id(a)@0:0-1 float(.5)@0:1-3 ",
       "0:1: Need space between identifier and decimal point.\n"},
      {"\xC3", "sym(\xC3)@0:0-1 ", "0:0: Interpreting non ascii codepoint 195.\n"},
      {"0x", "int(0x)@0:0-2 ", "0:2: \"0x\" must be followed by hex digits.\n"},
      {"08", "int(08)@0:0-2 ", "0:1: Numbers starting with leading zero must be in octal.\n"},
      {"1e+", "float(1e+)@0:0-3 ", "0:3: \"e\" must be followed by exponent.\n"},
      {"5abc", "int(5)@0:0-1 id(abc)@0:1-4 ", "0:1: Need space between number and identifier.\n"},
      {"1.2.3", "float(1.2)@0:0-3 float(.3)@0:3-5 ",
       "0:3: Already saw decimal point or exponent; can't have another one.\n"},
      {"0x1.5", "int(0x1)@0:0-3 float(.5)@0:3-5 ", "0:3: Hex and octal numbers must be integers.\n"},
      {"'ab", "string('ab)@0:0-3 ", "0:3: Unexpected end of string.\n"},
      {"'a\nb'", "string('a)@0:0-2 id(b)@1:0-1 string(')@1:1-2 ",
       "0:2: String literals cannot cross line boundaries.\n1:2: Unexpected end of string.\n"},
      {"'\\xg'", "string('\\xg')@0:0-5 ", "0:3: Expected hex digits for escape sequence.\n"},
      {"'\\u12g'", "string('\\u12g')@0:0-7 ",
       "0:5: Expected four hex digits for \\u escape sequence.\n"},
      {"'\\U00200000'", "string('\\U00200000')@0:0-12 ",
       "0:5: Expected eight hex digits up to 10ffff for \\U escape sequence\n"},
      {"'\\q'", "string('\\q')@0:0-4 ", "0:2: Invalid escape sequence in string literal.\n"},
      {"/* a /* b */ c", "id(c)@0:13-14 ",
       "0:6: \"/*\" inside block comment.  Block comments cannot be nested.\n"},
      {"x\n /* a", "id(x)@0:0-1 ",
       "1:5: End-of-file inside block comment.\n1:1:   Comment started here.\n"},
  };
  for (const Case& c : kCases) {
    const std::string input = c.input;
    CAPTURE(input);
    for (int block_size : {1, 1 << 20}) {
      CAPTURE(block_size);
      const Lexed lexed = Lex(c.input, block_size);
      EXPECT_EQ(Describe(lexed.tokens), c.tokens);
      EXPECT_EQ(lexed.errors, c.errors);
    }
  }
}

TEST_CASE("A NUL byte in the text is a control character") {
  const Lexed lexed = Lex(std::string("a\0\0b", 4));
  EXPECT_EQ(Describe(lexed.tokens), "id(a)@0:0-1 id(b)@0:3-4 ");
  EXPECT_EQ(lexed.errors, "0:1: Invalid control characters encountered in text.\n");
}

TEST_CASE("Number options: f after a float, and space after a number") {
  EXPECT_EQ(Describe(Lex("1f 2.5F", 1 << 20, true).tokens), "float(1f)@0:0-2 float(2.5F)@0:3-7 ");
  const Lexed plain = Lex("1f", 1 << 20, false);
  EXPECT_EQ(Describe(plain.tokens), "int(1)@0:0-1 id(f)@0:1-2 ");
  EXPECT_EQ(plain.errors, "0:1: Need space between number and identifier.\n");
  const Lexed relaxed = Lex("5abc", 1 << 20, false, false);
  EXPECT_EQ(Describe(relaxed.tokens), "int(5)@0:0-1 id(abc)@0:1-4 ");
  EXPECT_EQ(relaxed.errors, "");
}

TEST_CASE("Hash comments: # starts a comment and slashes are symbols") {
  const Lexed lexed = Lex("a # c\n//b", 1 << 20, false, true, Tokenizer::kHashComments);
  EXPECT_EQ(Describe(lexed.tokens), "id(a)@0:0-1 sym(/)@1:0-1 sym(/)@1:1-2 id(b)@1:2-3 ");
}

TEST_CASE("Multiline strings are allowed when asked") {
  RecordingInputStream stream("'a\nb'", {1 << 20});
  TextErrorCollector errors;
  Tokenizer tokenizer(&stream, &errors);
  tokenizer.set_allow_multiline_strings(true);
  REQUIRE(tokenizer.Next());
  EXPECT_EQ(tokenizer.current().text, "'a\nb'");
  EXPECT_FALSE(tokenizer.Next());
  EXPECT_EQ(errors.text, "");
}

TEST_CASE("The tokenizer hands the unread bytes back to the stream") {
  RecordingInputStream stream("abc def ghi", {6});
  TextErrorCollector errors;
  {
    Tokenizer tokenizer(&stream, &errors);
    REQUIRE(tokenizer.Next());
    EXPECT_EQ(tokenizer.current().text, "abc");
  }
  EXPECT_EQ(stream.backups, std::vector<int>{3});
  EXPECT_EQ(stream.ByteCount(), 3);
}

TEST_CASE("End of input gives kTokenEnd again and again") {
  ArrayInputStream input("  x", 3);
  TextErrorCollector errors;
  Tokenizer tokenizer(&input, &errors);
  EXPECT_EQ(tokenizer.current().type, Tokenizer::kTokenStart);
  REQUIRE(tokenizer.Next());
  EXPECT_FALSE(tokenizer.Next());
  EXPECT_EQ(tokenizer.previous().text, "x");
  EXPECT_FALSE(tokenizer.Next());
  EXPECT_EQ(tokenizer.current().type, Tokenizer::kTokenEnd);
  EXPECT_EQ(tokenizer.current().column, 3);
}

struct Comments {
  std::string trailing;
  std::vector<std::string> detached;
  std::string leading;
};

// NextWithComments over input until the token after_text is current, then
// once more.
Comments CommentsAfter(const std::string& input, const std::string& after_text,
                       std::string* next_text, std::string* errors_text = nullptr) {
  RecordingInputStream stream(input, {3});
  TextErrorCollector errors;
  Tokenizer tokenizer(&stream, &errors);
  Comments comments;
  if (!after_text.empty()) {
    while (tokenizer.current().text != after_text) {
      CHECK(tokenizer.NextWithComments(nullptr, nullptr, nullptr));
    }
  }
  tokenizer.NextWithComments(&comments.trailing, &comments.detached, &comments.leading);
  *next_text = tokenizer.current().text;
  if (errors_text != nullptr) *errors_text = errors.text;
  return comments;
}

TEST_CASE("NextWithComments sorts trailing, detached and leading comments") {
  struct Case {
    const char* input;
    const char* after;
    const char* next;
    const char* trailing;
    std::vector<std::string> detached;
    const char* leading;
  } const kCases[] = {
      {"a; // t\n// l1\n// l2\n\n// d\nb", ";", "b", " t\n", {" l1\n l2\n"}, " d\n"},
      {"a;\n// lead\nb", ";", "b", "", {}, " lead\n"},
      {"a; /* t */\nb", ";", "b", " t ", {}, ""},
      {"a; /* x */ b", ";", "b", "", {}, ""},
      {"a;\n\n// c\n}", ";", "}", "", {" c\n"}, ""},
      {"a;\n// c\n)", ";", ")", " c\n", {}, ""},
      {"a;\n/* one\n   * two */\nb", ";", "b", "", {}, " one\n two "},
      {"// first\n\n// second\nx", "", "x", "", {" first\n"}, " second\n"},
      {"\xEF\xBB\xBFx", "", "x", "", {}, ""},
      {"a; /b", ";", "/", "", {}, ""},
  };
  for (const Case& c : kCases) {
    const std::string input = c.input;
    CAPTURE(input);
    std::string next;
    const Comments comments = CommentsAfter(c.input, c.after, &next);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(comments.trailing, c.trailing);
    EXPECT_EQ(comments.detached, c.detached);
    EXPECT_EQ(comments.leading, c.leading);
  }
}

TEST_CASE("NextWithComments refuses a 0xEF that opens no byte-order mark") {
  std::string next, errors;
  CommentsAfter("\xEF\xBBx", "", &next, &errors);
  EXPECT_EQ(errors,
            "0:2: Proto file starts with 0xEF but not UTF-8 BOM. Only UTF-8 is accepted for "
            "proto file.\n");
}

TEST_CASE("A lone slash returned by NextWithComments moves the previous token along") {
  RecordingInputStream stream("a /", {1 << 20});
  TextErrorCollector errors;
  Tokenizer tokenizer(&stream, &errors);
  REQUIRE(tokenizer.NextWithComments(nullptr, nullptr, nullptr));
  REQUIRE(tokenizer.NextWithComments(nullptr, nullptr, nullptr));
  EXPECT_EQ(tokenizer.current().text, "/");
  EXPECT_EQ(tokenizer.current().column, 2);
  EXPECT_EQ(tokenizer.current().end_column, 3);
  EXPECT_EQ(tokenizer.previous().text, "a");
}

TEST_CASE("ParseInteger reads decimal, octal and hex up to the maximum") {
  const uint64_t kMax = ~uint64_t{0};
  struct Case {
    const char* text;
    uint64_t max;
    bool ok;
    uint64_t value;
  } const kCases[] = {
      {"18446744073709551615", kMax, true, kMax},
      {"18446744073709551616", kMax, false, 0},
      {"0777", 511, true, 511},
      {"0777", 510, false, 0},
      {"09", kMax, false, 0},
      {"0x1F", kMax, true, 31},
      {"0XfF", 255, true, 255},
      {"0x100", 255, false, 0},
      {"0x", kMax, true, 0},
      {"0", kMax, true, 0},
      {"12a", kMax, false, 0},
      {"7", 6, false, 0},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.text);
    CAPTURE(c.max);
    uint64_t value = 12345;
    EXPECT_EQ(Tokenizer::ParseInteger(c.text, c.max, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 12345);
  }
}

TEST_CASE("ParseFloat reads float token text, with f and bare exponents") {
  struct Case {
    const char* text;
    double value;
  } const kCases[] = {
      {"1.5", 1.5}, {".25", 0.25}, {"1e3", 1000.0}, {"2.5f", 2.5},
      {"1F", 1.0},  {"1e", 1.0},   {"1e+", 1.0},   {"3E-1", 0.3},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.text);
    EXPECT_EQ(Tokenizer::ParseFloat(c.text), c.value);
  }
  EXPECT_EQ(Tokenizer::ParseFloat("1e400"), std::numeric_limits<double>::infinity());
}

TEST_CASE("ParseFloat and ParseStringAppend stop the process on text no token has") {
  EXPECT_DEATH(Tokenizer::ParseFloat("-1.5"),
               " Tokenizer::ParseFloat() passed text that could not have been tokenized as a "
               "float: -1.5");
  EXPECT_DEATH(Tokenizer::ParseFloat("1.5x\n"),
               "could not have been tokenized as a float: 1.5x\\n");
  std::string out;
  EXPECT_DEATH(Tokenizer::ParseStringAppend("", &out),
               " Tokenizer::ParseStringAppend() passed text that could not have been tokenized "
               "as a string: ");
}

TEST_CASE("ParseStringAppend decodes escapes onto the end of the output") {
  struct Case {
    const char* text;
    std::string bytes;
  } const kCases[] = {
      {"'abc'", "abc"},
      {"\"\\x41\\101\\n\"", "AA\n"},
      {"'\\ud83d\\ude00'", "\xF0\x9F\x98\x80"},
      {"'\\ud83d'", "\xED\xA0\xBD"},
      {"'\\ud83dx'", "\xED\xA0\xBDx"},
      {"'\\U0001F600'", "\xF0\x9F\x98\x80"},
      {"'\\u00e9'", "\xC3\xA9"},
      {"'\\U7fffffff'", "\\U7fffffff"},
      {"'\\777'", "\xFF"},
      {"'\\x'", std::string(1, '\0')},
      {"'\\a\\b\\f\\r\\t\\v\\\\\\'\\\"\\?\\q'", "\a\b\f\r\t\v\\'\"??"},
      {"'\\u12'", "u12"},
      {"'ab", "ab"},
      {"'a\\", "a\\"},
      {"\"it's\"", "it's"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.text);
    std::string out = "kept:";
    Tokenizer::ParseStringAppend(c.text, &out);
    EXPECT_EQ(out, "kept:" + c.bytes);
  }
}

TEST_CASE("IsIdentifier wants a letter or underscore, then alphanumerics") {
  EXPECT(Tokenizer::IsIdentifier("_a1"));
  EXPECT(Tokenizer::IsIdentifier("Z"));
  EXPECT_FALSE(Tokenizer::IsIdentifier("1a"));
  EXPECT_FALSE(Tokenizer::IsIdentifier(""));
  EXPECT_FALSE(Tokenizer::IsIdentifier("a-b"));
  EXPECT_FALSE(Tokenizer::IsIdentifier("a\xC3\xA9"));
}

}  // namespace
}  // namespace io
}  // namespace proto2
