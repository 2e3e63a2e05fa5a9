#include "strings/escaping.h"

#include <string>
#include <vector>

#include "strings/charset.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Hexadecimal digit helpers") {
  EXPECT_EQ(strings::hex_digit_to_int('0'), 0);
  EXPECT_EQ(strings::hex_digit_to_int('9'), 9);
  EXPECT_EQ(strings::hex_digit_to_int('a'), 10);
  EXPECT_EQ(strings::hex_digit_to_int('F'), 15);
  EXPECT_EQ(strings::int_to_lower_hex_digit(11), 'b');
  EXPECT_EQ(strings::int_to_lower_hex_digit(3), '3');
  EXPECT_EQ(strings::int_to_hex_digit(11), 'B');
  EXPECT_EQ(strings::int_to_hex_digit(0), '0');
  EXPECT_DEATH(strings::hex_digit_to_int('g'),
               "Check failed: ascii_isxdigit(c) ");
  EXPECT_DEATH(strings::int_to_hex_digit(16),
               "Check failed: (i >= 0) && (i <= 15) ");
  EXPECT_DEATH(strings::int_to_lower_hex_digit(-1),
               "Check failed: (i >= 0) && (i <= 15) ");
}

TEST_CASE("CEscape writes named and octal escapes") {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {std::string("\x00\x07\x09\x22\x7f\xe9", 6),
       "\\000\\007\\t\\\"\\177\\351"},
      {"?", "?"},
      {"'", "\\'"},
      {"\\", "\\\\"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"plain text", "plain text"},
      {"\xc3\xa9\n", "\\303\\251\\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.out);
    EXPECT_EQ(strings::CEscape(c.in), c.out);
    EXPECT_EQ(strings::CEscapedLength(c.in), c.out.size());
  }
  std::string dest = "x=";
  strings::CEscapeAndAppend("\t", &dest);
  strings::CEscapeAndAppend("ok", &dest);
  EXPECT_EQ(dest, "x=\\tok");
}

TEST_CASE("Hexadecimal and UTF-8-safe escapes") {
  EXPECT_EQ(strings::CHexEscape("\x01" "a"), "\\x01\\x61");
  EXPECT_EQ(strings::CHexEscape("\x01" "g"), "\\x01g");
  EXPECT_EQ(strings::CHexEscape("\xff\t\x01\n1"), "\\xff\\t\\x01\\n1");
  EXPECT_EQ(strings::Utf8SafeCEscape("\xc3\xa9\n"), "\xc3\xa9\\n");
  EXPECT_EQ(strings::Utf8SafeCEscape(std::string("\x01", 1)), "\\001");
  EXPECT_EQ(strings::Utf8SafeCHexEscape("\xc3\xa9\x02"), "\xc3\xa9\\x02");
  EXPECT_EQ(strings::Utf8SafeCHexEscape("\x02" "b\xc3"), "\\x02\\x62\xc3");
}

TEST_CASE("CUnescape decodes escapes and stops at the first problem") {
  struct Case {
    std::string in;
    bool ok;
    std::string out_or_error;
  } cases[] = {
      {"\\101\\x41\\u0041", true, "AAA"},
      {"\\x0041", true, "A"},
      {"\\a\\b\\f\\n\\r\\t\\v\\\\\\?\\'\\\"", true, "\a\b\f\n\r\t\v\\?'\""},
      {"\\0", true, std::string("\0", 1)},
      {"\\18", true, "\x01" "8"},
      {"\\U0001F600", true, "\xf0\x9f\x98\x80"},
      {"\\uD800", true, "\xed\xa0\x80"},
      {"\\X7a", true, "z"},
      {"\\777", false, "Value of \\777 exceeds 0xff"},
      {"\\x100", false, "Value of \\x100 exceeds 0xff"},
      {"\\X1000000000000000000", false,
       "Value of \\X1000000000000000000 exceeds 0xff"},
      {"abc\\", false, "String cannot end with \\"},
      {"\\x", false, "String cannot end with \\x"},
      {"\\xg", false, "\\x cannot be followed by a non-hex digit"},
      {"\\u12", false, "\\u must be followed by 4 hex digits: \\u"},
      {"\\u12zz", false, "\\u must be followed by 4 hex digits: \\u12"},
      {"\\U1234", false, "\\U must be followed by 8 hex digits: \\U"},
      {"\\U0000004g", false, "\\U must be followed by 8 hex digits: \\U0000004"},
      {"\\U00110000", false,
       "Value of \\U00110000 exceeds Unicode limit (0x10FFFF)"},
      {"\\q", false, "Unknown escape sequence: \\q"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "untouched";
    std::string error = "untouched";
    EXPECT_EQ(strings::CUnescape(c.in, &out, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out_or_error);
      EXPECT_EQ(error, "untouched");
    } else {
      EXPECT_EQ(error, c.out_or_error);
      EXPECT_EQ(out.size(), c.in.size());
    }
  }
  std::string out;
  EXPECT_FALSE(strings::CUnescape("\\q", &out));
  EXPECT(strings::CUnescape("", &out, nullptr));
  EXPECT_EQ(out, "");
}

TEST_CASE("CUnescapeForNullTerminatedString keeps zero escapes as written") {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\\0b", "a\\0b"},
      {"\\000", "\\000"},
      {"\\x00", "\\x00"},
      {"\\u0000", "\\u0000"},
      {"\\U00000000", "\\U00000000"},
      {"\\x41\\0", "A\\0"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out;
    std::string error;
    EXPECT(strings::CUnescapeForNullTerminatedString(c.in, &out, &error));
    EXPECT_EQ(out, c.out);
  }
  std::string out;
  EXPECT(strings::CUnescape("a\\0b", &out));
  EXPECT_EQ(out, std::string("a\0b", 3));
}

TEST_CASE("CUnescape works in place") {
  char buf[] = "plain\\x41\\u00e9\\0tail";
  const size_t n = sizeof buf - 1;
  ptrdiff_t len = 0;
  std::string error;
  EXPECT(strings::CUnescape(StringPiece(buf, n), buf, &len, &error));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)),
            std::string("plainA\xc3\xa9\0tail", 13));
  char keep[] = "x\\0y";
  EXPECT(strings::CUnescapeForNullTerminatedString(
      StringPiece(keep, 4), keep, &len, &error));
  EXPECT_EQ(std::string(keep, static_cast<size_t>(len)), "x\\0y");
}

TEST_CASE("The older unescaper reports each problem and carries on") {
  struct Case {
    std::string in;
    std::string out;
    std::vector<std::string> errors;
  } cases[] = {
      {"a\\qb", "ab", {"Unknown escape sequence: \\q"}},
      {"\\xg", "g", {"\\x cannot be followed by a non-hex digit: \\xg"}},
      {"\\Xg", "g", {"\\x cannot be followed by a non-hex digit: \\Xg"}},
      {"\\777", "\xff", {"Value of \\777 exceeds 8 bits"}},
      {"\\x141", "A", {"Value of \\x141 exceeds 8 bits"}},
      {"\\x", "", {"String cannot end with \\x"}},
      {"ab\\", "ab", {"String cannot end with \\: ab\\"}},
      {"\\u41z", "Az", {"\\u must be followed by 4 hex digits: \\u41"}},
      {"\\U41", "A", {"\\U must be followed by 8 hex digits: \\U41"}},
      {"\\U0011000041", "\xf0\x91\x80\x80" "41",
       {"Value of \\U00110000 exceeds Unicode limit (0x10FFFF)"}},
      {"\\q\\w", "", {"Unknown escape sequence: \\q",
                      "Unknown escape sequence: \\w"}},
      {"\\101\\n\\u00e9", "A\n\xc3\xa9", {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::vector<std::string> errors;
    std::string out;
    const int len = strings::UnescapeCEscapeString(c.in, &out, &errors);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(len, static_cast<int>(c.out.size()));
    EXPECT_EQ(errors, c.errors);

    std::vector<char> buf(c.in.size() + 1);
    errors.clear();
    EXPECT_EQ(strings::UnescapeCEscapeSequences(c.in.c_str(), buf.data(),
                                                &errors),
              len);
    EXPECT_EQ(std::string(buf.data()), c.out.substr(0, strlen(c.out.c_str())));
    EXPECT_EQ(errors, c.errors);
  }
  EXPECT_EQ(strings::UnescapeCEscapeString("x\\ty"), "x\ty");
}

TEST_CASE("The older unescaper works in place and logs without a vector") {
  std::string s = "abc\\x41\\n";
  EXPECT_EQ(strings::UnescapeCEscapeString(s, &s), 5);
  EXPECT_EQ(s, "abcA\n");
  char buf[] = "\\q";
  const testing::ChildResult r = testing::RunInChild(
      [&] { strings::UnescapeCEscapeSequences(buf, buf); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_MESSAGE(r.err.find("Unknown escape sequence: \\q") != std::string::npos,
                 r.Describe());
  // An ERROR line.
  EXPECT_MESSAGE(r.err.find("\nE") != std::string::npos, r.Describe());
  EXPECT_DEATH(strings::UnescapeCEscapeString("x", nullptr),
               "Check failed: dest ");
}

}  // namespace

TEST_CASE("BackslashEscape puts a backslash before each byte of the set only") {
  const strings::CharSet special("*?[\\");
  EXPECT_EQ(strings::BackslashEscape("a*b?[c]\\d", special), "a\\*b\\?\\[c]\\\\d");
  EXPECT_EQ(strings::BackslashEscape("", special), "");
  EXPECT_EQ(strings::BackslashEscape("{x}", special), "{x}");
}
