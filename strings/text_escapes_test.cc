#include "strings/text_escapes.h"

#include <string>

#include "strings/charset.h"
#include "strings/escaping.h"
#include "testing/test.h"

namespace {

TEST_CASE("Backslash escaping of a byte set") {
  const strings::CharSet comma(",");
  const strings::CharSet comma_backslash(",\\");
  EXPECT_EQ(strings::BackslashEscape("a,b\\c", comma), "a\\,b\\c");
  EXPECT_EQ(strings::BackslashEscape("a,b\\c", comma_backslash), "a\\,b\\\\c");
  std::string dest = ">";
  strings::BackslashEscape("x,", comma, &dest);
  EXPECT_EQ(dest, ">x\\,");

  struct {
    const char* src;
    const char* want;
  } unescapes[] = {
      {"a\\,b\\c", "a,b\\c"},
      {"x\\\\,", "x\\,"},
      {"ab\\", "ab\\"},
      {"\\\\\\,", "\\\\,"},
      {"", ""},
  };
  for (const auto& c : unescapes) {
    CAPTURE(c.src);
    EXPECT_EQ(strings::BackslashUnescape(c.src, comma), c.want);
  }
  dest = ">";
  strings::BackslashUnescape("\\,", comma, &dest);
  EXPECT_EQ(dest, ">,");
  // With the backslash in the set, escaping round-trips.
  const std::string text = "a\\,\\\\b,";
  EXPECT_EQ(strings::BackslashUnescape(strings::BackslashEscape(text, comma_backslash),
                                       comma_backslash),
            text);
}

TEST_CASE("BackslashUnescapedFind skips escaped bytes") {
  const strings::CharSet comma(",");
  const strings::CharSet comma_backslash(",\\");
  struct {
    const char* src;
    const strings::CharSet* set;
    long want;
  } cases[] = {
      {"a\\,b,c", &comma, 4},
      {"a\\\\,b", &comma, 3},
      {"a\\,", &comma, -1},
      {"ab\\", &comma_backslash, 2},
      {"a\\\\", &comma_backslash, -1},
      {"a\\\\,", &comma_backslash, 3},
      {"\\,,", &comma_backslash, 2},
      {"\\x", &comma_backslash, 0},
      {"\\\\\\x", &comma_backslash, 2},
      {"", &comma, -1},
  };
  for (const auto& c : cases) {
    CAPTURE(c.src);
    EXPECT_EQ(strings::BackslashUnescapedFind(c.src, *c.set), c.want);
  }
  const StringPiece src = "a\\,";
  EXPECT(strings::BackslashUnescapedFindIter(src.begin(), src.end(), comma) == src.end());
}

TEST_CASE("Quoted-printable and Q-encoding decoding") {
  struct {
    const char* src;
    const char* qp;
    const char* q;
  } cases[] = {
      {"a=3Db", "a=b", "a=b"},
      {"=4G", "4G", "4G"},
      {"x=", "x", "x"},
      {"a=\r\nb", "ab", "ab"},
      {"a=\nb", "ab", "a\nb"},
      {"=3d", "=", "="},
      {"Caf=C3=A9_au_lait", "Caf\xC3\xA9_au_lait", "Caf\xC3\xA9 au lait"},
      {"=\r", "\r", "\r"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.src);
    EXPECT_EQ(strings::QuotedPrintableUnescape(c.src), c.qp);
    EXPECT_EQ(strings::QEncodingUnescape(c.src), c.q);
  }
  // Decoding stops at a NUL byte.
  EXPECT_EQ(strings::QuotedPrintableUnescape(StringPiece("ab\0cd", 5)), "ab");
}

TEST_CASE("EscapeStrForCSV doubles quotes and needs room for the NUL") {
  char buf[16];
  EXPECT_EQ(strings::EscapeStrForCSV("say \"hi\"", buf, 11), 10);
  EXPECT_EQ(std::string(buf), "say \"\"hi\"\"");
  EXPECT_EQ(strings::EscapeStrForCSV("say \"hi\"", buf, 10), -1);
  EXPECT_EQ(strings::EscapeStrForCSV("", buf, 1), 0);
  EXPECT_EQ(strings::EscapeStrForCSV("", buf, 0), -1);
  EXPECT_EQ(strings::EscapeStrForCSV("\"", buf, 2), -1);
  EXPECT_EQ(strings::EscapeStrForCSV("\"", buf, 3), 2);
}

TEST_CASE("File names escape reversibly") {
  std::string escaped = ">";
  strings::EscapeFileName("a/b c~%.txt", &escaped);
  EXPECT_EQ(escaped, ">a~b%20c%7e%25.txt");
  std::string back;
  strings::UnescapeFileName(escaped.substr(1), &back);
  EXPECT_EQ(back, "a/b c~%.txt");

  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  std::string name;
  strings::EscapeFileName(all_bytes, &name);
  EXPECT_EQ(name.find('/'), std::string::npos);
  std::string round;
  strings::UnescapeFileName(name, &round);
  EXPECT_EQ(round, all_bytes);

  struct {
    const char* src;
    std::string want;
  } unescapes[] = {{"50%", "50%"},
                   {"5%4", "5%4"},
                   {"%41~", "A/"},
                   // Non-digits count as 0.
                   {"%zz", std::string(1, '\0')},
                   {"%z1", "\x01"}};
  for (const auto& c : unescapes) {
    CAPTURE(c.src);
    std::string out;
    strings::UnescapeFileName(c.src, &out);
    EXPECT_EQ(out, c.want);
  }
}

TEST_CASE("ShellEscape chooses no quotes, single or double quotes") {
  struct {
    const char* src;
    const char* want;
  } cases[] = {
      {"foo.txt", "foo.txt"},
      {"a-b_c=d/e:f,g@h", "a-b_c=d/e:f,g@h"},
      {"", "''"},
      {"a b", "'a b'"},
      {"$x", "'$x'"},
      {"it's $5", "\"it's \\$5\""},
      {"'\"\\`", "\"'\\\"\\\\\\`\""},
  };
  for (const auto& c : cases) {
    CAPTURE(c.src);
    EXPECT_EQ(strings::ShellEscape(c.src), c.want);
  }
}

TEST_CASE("CleanStringLineEndings") {
  struct {
    const char* src;
    bool auto_end;
    const char* want;
  } cases[] = {
      {"a\r\nb\rc\n", false, "a\nb\nc\n"},
      {"\r\r\n", false, "\n\n"},
      {"x\r", false, "x\n"},
      {"x", true, "x\n"},
      {"x", false, "x"},
      {"", true, ""},
      {"x\n", true, "x\n"},
      // Long runs without line ends take the eight-byte path.
      {"0123456789abcdef\r\n0123456789abcdef\r0123456789", true,
       "0123456789abcdef\n0123456789abcdef\n0123456789\n"},
      {"\r\n\r\n0123456789abcdefghij\r", false, "\n\n0123456789abcdefghij\n"},
      {"\t\x0b\x0c\x0d\x0e\x0f 12345678", false, "\t\x0b\x0c\n\x0e\x0f 12345678"},
  };
  for (const auto& c : cases) {
    CAPTURE(c.src);
    std::string s = c.src;
    strings::CleanStringLineEndings(&s, c.auto_end);
    EXPECT_EQ(s, c.want);
    std::string appended = ">";
    strings::CleanStringLineEndings(c.src, &appended, c.auto_end);
    EXPECT_EQ(appended, std::string(">") + c.want);
    std::string empty;
    strings::CleanStringLineEndings(c.src, &empty, c.auto_end);
    EXPECT_EQ(empty, c.want);
  }
}

}  // namespace
