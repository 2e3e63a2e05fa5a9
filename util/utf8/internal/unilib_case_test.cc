#include <string>

#include "testing/log_lines.h"
#include "testing/test.h"
#include "util/utf8/internal/offsetmap.h"
#include "util/utf8/internal/unilib.h"

namespace {

using testing::LogLines;

int Len(const std::string& s) { return static_cast<int>(s.size()); }

TEST_CASE("string forms map case, fold and keep what has no mapping") {
  const std::string abc_i = "ABC\xC4\xB0";  // U+0130
  EXPECT_EQ(UniLib::ToLower(abc_i), "abci");
  EXPECT_EQ(UniLib::ToFolded(abc_i), "abci\xCC\x87");  // U+0307 follows
  EXPECT_EQ(UniLib::ToUpper("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");
  EXPECT_EQ(UniLib::ToFolded(std::string("Stra\xC3\x9F" "e")), "strasse");
  EXPECT_EQ(UniLib::ToLower(""), "");
  // Fullwidth letters: the plain lowercase keeps them fullwidth.
  EXPECT_EQ(UniLib::ToLower("\xEF\xBC\xA1", 3), "\xEF\xBD\x81");
  EXPECT_EQ(UniLib::ToLowerHack("\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x93", 9, false), "ab3");
  // Halfwidth katakana with a sound mark merge only with the flag.
  const std::string ga = "\xEF\xBD\xB6\xEF\xBE\x9E";  // U+FF76 U+FF9E
  EXPECT_EQ(UniLib::ToLowerHack(ga.data(), Len(ga), true), "\xE3\x82\xAC");
  EXPECT_EQ(UniLib::ToLowerHack(ga.data(), Len(ga), false), ga);
}

TEST_CASE("string forms grow their scratch buffer until the whole text fits") {
  std::string in, want;
  for (int i = 0; i < 200; ++i) {
    in += "\xC8\xBA";      // U+023A, two bytes
    want += "\xE2\xB1\xA5";  // U+2C65, three
  }
  EXPECT_EQ(UniLib::ToLower(in), want);
  std::string sharp, ss;
  for (int i = 0; i < 100; ++i) {
    sharp += "\xC3\x9F";
    ss += "ss";
  }
  sharp += "\xEF\xAC\x80";  // U+FB00, three bytes to two
  ss += "ff";
  EXPECT_EQ(UniLib::ToFolded(sharp), ss);
}

TEST_CASE("buffer forms stop before a character that does not fit") {
  const std::string in = "AB\xC8\xBA" "CD";
  char out[16];
  int consumed, filled;
  UniLib::ToLower(in.data(), Len(in), out, 6, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "ab");
  EXPECT_EQ(consumed, 2);
  // The caller continues from there with more room.
  int c2, f2;
  UniLib::ToLower(in.data() + consumed, Len(in) - consumed, out + filled, 16 - filled, &c2, &f2);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled + f2)), "ab\xE2\xB1\xA5" "cd");
  EXPECT_EQ(consumed + c2, Len(in));

  UniLib::ToUpper("abc", 3, out, 2, &consumed, &filled);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(filled, 0);
  UniLib::ToFolded("\xC3\x9F", 2, out, 16, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "ss");
  UniLib::ToLowerHack("\xEF\xBC\xA1", 3, false, out, 16, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "a");
}

TEST_CASE("the map form of ToLower records the edits") {
  char out[16];
  int consumed, filled;
  OffsetMap copied;
  UniLib::ToLower("AbC", 3, out, 16, &consumed, &filled, &copied);
  copied.Flush();
  EXPECT_EQ(copied.DebugString(), "{Offsetmap: 1 bytes =03 }");
  OffsetMap shrunk;
  UniLib::ToLower("\xC4\xB0", 2, out, 16, &consumed, &filled, &shrunk);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "i");
  shrunk.Flush();
  EXPECT_EQ(shrunk.DebugString(), "{Offsetmap: 2 bytes =01 -01 }");
}

TEST_CASE("invalid input is reported once and converted with spaces") {
  const std::string bad = "AB\x80" "C";
  struct Case {
    const char* what;
    std::string (*convert)(const std::string&);
    std::string out;
  };
  const Case cases[] = {
      {"lower", [](const std::string& s) { return UniLib::ToLower(s); }, "ab c"},
      {"upper", [](const std::string& s) { return UniLib::ToUpper(s); }, "AB C"},
      {"folded", [](const std::string& s) { return UniLib::ToFolded(s); }, "ab c"},
      {"lower hack",
       [](const std::string& s) { return UniLib::ToLowerHack(s.data(), Len(s), true); },
       "ab c"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    LogLines log;
    EXPECT_EQ(c.convert(bad), c.out);
    REQUIRE(log.lines().size() == 1u);
    EXPECT_NE(log.lines()[0].find("Invalid UTF-8: AB\\x80\\x43"), std::string::npos);
  }
  LogLines log;
  char out[8];
  int consumed, filled;
  UniLib::ToUpper(bad.data(), Len(bad), out, 8, &consumed, &filled);
  EXPECT_EQ(std::string(out, static_cast<size_t>(filled)), "AB C");
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
