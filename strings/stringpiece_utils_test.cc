#include "strings/stringpiece_utils.h"

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("Whitespace removal from views counts what it drops") {
  StringPiece s(" \t\v x y \f\r\n");
  EXPECT_EQ(strings::RemoveLeadingWhitespace(&s), 4);
  EXPECT_EQ(s, "x y \f\r\n");
  EXPECT_EQ(strings::RemoveTrailingWhitespace(&s), 4);
  EXPECT_EQ(s, "x y");
  StringPiece t("  a  ");
  EXPECT_EQ(strings::RemoveWhitespaceContext(&t), 4);
  EXPECT_EQ(t, "a");
  StringPiece blank("   ");
  EXPECT_EQ(strings::RemoveWhitespaceContext(&blank), 3);
  EXPECT(blank.empty());
  // Bytes above 127 are never whitespace.
  StringPiece nbsp("\xa0x");
  EXPECT_EQ(strings::RemoveLeadingWhitespace(&nbsp), 0);
}

TEST_CASE("RemoveUntil drops through the first occurrence") {
  StringPiece s("key=value");
  EXPECT_EQ(strings::RemoveUntil(&s, '='), 4);
  EXPECT_EQ(s, "value");
  StringPiece t("key=value");
  EXPECT_EQ(strings::RemoveUntil(&t, ':'), 9);
  EXPECT(t.empty());
}

TEST_CASE("ConsumeLeadingDigits parses 64-bit values and refuses overflow") {
  StringPiece s("18446744073709551615x");
  uint64 value = 0;
  EXPECT(strings::ConsumeLeadingDigits(&s, &value));
  EXPECT_EQ(value, kuint64max);
  EXPECT_EQ(s, "x");

  StringPiece too_big("18446744073709551616");
  value = 7;
  EXPECT_FALSE(strings::ConsumeLeadingDigits(&too_big, &value));
  EXPECT_EQ(too_big, "18446744073709551616");
  EXPECT_EQ(value, 7u);

  StringPiece much_too_big("184467440737095516150");
  EXPECT_FALSE(strings::ConsumeLeadingDigits(&much_too_big, &value));

  StringPiece none("x1");
  EXPECT_FALSE(strings::ConsumeLeadingDigits(&none, &value));
  EXPECT_EQ(none, "x1");
  StringPiece empty;
  EXPECT_FALSE(strings::ConsumeLeadingDigits(&empty, &value));
  StringPiece zeros("007");
  EXPECT(strings::ConsumeLeadingDigits(&zeros, &value));
  EXPECT_EQ(value, 7u);
}

TEST_CASE("Case-insensitive view comparisons") {
  EXPECT(strings::EqualIgnoreCase("Content-Type", "content-type"));
  EXPECT_FALSE(strings::EqualIgnoreCase("abc", "abcd"));
  EXPECT_FALSE(strings::EqualIgnoreCase("\xc4", "\xe4"));
  EXPECT(strings::StartsWithIgnoreCase("Hello World", "hello"));
  EXPECT_FALSE(strings::StartsWithIgnoreCase("He", "hello"));
  EXPECT(strings::StartsWithIgnoreCase("x", ""));
  EXPECT(strings::EndsWithIgnoreCase("Hello World", "WORLD"));
  EXPECT_FALSE(strings::EndsWithIgnoreCase("World", "hello World"));
  EXPECT_EQ(strings::FindIgnoreCase("Hello World", "WORLD"), 6u);
  EXPECT_EQ(strings::FindIgnoreCase("abc", "abcd"), StringPiece::npos);
  EXPECT_EQ(strings::FindIgnoreCase("abc", ""), 0u);
  EXPECT_EQ(strings::FindIgnoreCase("", ""), 0u);
  EXPECT_EQ(strings::FindIgnoreCase("aAaB", "ab"), 2u);
}

TEST_CASE("FindLongestCommonPrefix views into the first argument") {
  const std::string a = "abc";
  const StringPiece p = strings::FindLongestCommonPrefix(a, "abd");
  EXPECT_EQ(p, "ab");
  EXPECT(p.data() == a.data());
  EXPECT(strings::FindLongestCommonPrefix("", "abc").data() == nullptr);
  EXPECT(strings::FindLongestCommonPrefix("abc", "").data() == nullptr);
  EXPECT_EQ(strings::FindLongestCommonPrefix("abc", "xbc"), "");
  EXPECT_EQ(strings::FindLongestCommonPrefix("abc", "abc"), "abc");
}

TEST_CASE("ParseInt32Prefix and ParseInt64Prefix report what they consumed") {
  size_t consumed = 99;
  EXPECT_EQ(strings::ParseInt32Prefix(" 42abc", &consumed, 10), 42);
  EXPECT_EQ(consumed, 3u);
  EXPECT_EQ(strings::ParseInt32Prefix("xyz", &consumed, 10), 0);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(strings::ParseInt32Prefix("0x1f!", &consumed, 0), 31);
  EXPECT_EQ(consumed, 4u);
  EXPECT_EQ(strings::ParseInt32Prefix("99999999999", nullptr, 10), kint32max);
  // Only the view's bytes are parsed.
  EXPECT_EQ(strings::ParseInt32Prefix(StringPiece("1234", 2), &consumed, 10),
            12);
  EXPECT_EQ(consumed, 2u);
  EXPECT_EQ(strings::ParseInt64Prefix("-9223372036854775808 ", &consumed, 10),
            kint64min);
  EXPECT_EQ(consumed, 20u);
}

TEST_CASE("StringPieceCaseHash agrees with EqualIgnoreCase") {
  const strings::StringPieceCaseHash hash;
  EXPECT_EQ(hash("Hello"), hash("hELLO"));
  EXPECT_EQ(hash(""), 0u);
  EXPECT_EQ(hash("a"), size_t{'a'});
  EXPECT_EQ(hash("ab"), size_t{5 * 'a' + 'b'});
  EXPECT_NE(hash("ab"), hash("ba"));
}

TEST_CASE("Consuming prefixes and testing suffixes") {
  StringPiece s = "abc";
  EXPECT(strings::ConsumePrefix(&s, "ab"));
  EXPECT_EQ(s, "c");
  s = "abc";
  EXPECT_FALSE(strings::ConsumePrefix(&s, "AB"));
  EXPECT_EQ(s, "abc");
  EXPECT(strings::ConsumePrefix(&s, ""));
  EXPECT_EQ(s, "abc");
  EXPECT(strings::ConsumeCasePrefix(&s, "AB"));
  EXPECT_EQ(s, "c");
  EXPECT_FALSE(strings::ConsumeCasePrefix(&s, "cd"));
  EXPECT_EQ(s, "c");
  EXPECT(HasSuffixString("abc", "bc"));
  EXPECT_FALSE(HasSuffixString("bc", "abc"));
  EXPECT(HasSuffixString("abc", ""));
}

}  // namespace
