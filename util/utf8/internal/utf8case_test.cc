#include "util/utf8/internal/utf8case.h"

#include <string>

#include "testing/test.h"
#include "util/utf8/internal/offsetmap.h"
#include "util/utf8/internal/utf8statetable.h"

namespace {

struct Result {
  int code;
  std::string out;
  int consumed;
  int changed;
};

using Driver = int (*)(StringPiece, StringPiece, int*, int*, int*);

int Lower(StringPiece i, StringPiece o, int* c, int* f, int* ch) {
  return UTF8ToLowerReplace(i, o, c, f, ch, true, false);
}
int LowerOrig(StringPiece i, StringPiece o, int* c, int* f, int* ch) {
  return UTF8ToLowerReplace(i, o, c, f, ch, false, false);
}
int LowerOrigJa(StringPiece i, StringPiece o, int* c, int* f, int* ch) {
  return UTF8ToLowerReplace(i, o, c, f, ch, false, true);
}

Result Run(Driver d, const std::string& in, int capacity) {
  std::string buf(static_cast<size_t>(capacity), '#');
  Result r;
  int filled;
  r.code = d(in, StringPiece(buf.data(), buf.size()), &r.consumed, &filled, &r.changed);
  r.out = buf.substr(0, static_cast<size_t>(filled));
  return r;
}

TEST_CASE("each driver maps with its own table") {
  struct Case {
    const char* what;
    Driver driver;
    std::string in;
    std::string out;
    int changed;
  };
  const Case cases[] = {
      {"lower", Lower, "ABC\xC4\xB0", "abci", 4},                    // U+0130 to i
      {"lower grows", Lower, "\xC8\xBA", "\xE2\xB1\xA5", 1},         // U+023A to U+2C65
      {"lower keeps fullwidth", Lower, "\xEF\xBC\xA1", "\xEF\xBD\x81", 1},  // U+FF21 to U+FF41
      {"lower orig", LowerOrig, "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x93", "ab3", 3},
      {"lower orig leaves katakana", LowerOrig, "\xEF\xBD\xB6\xEF\xBE\x9E",
       "\xEF\xBD\xB6\xEF\xBE\x9E", 0},
      {"lower orig ja merges", LowerOrigJa, "\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC", 1},
      {"folded", UTF8ToFoldedReplace, "Stra\xC3\x9F" "e \xEF\xAC\x80",
       "strasse ff", 3},                                              // ß, U+FB00
      {"folded dotted I", UTF8ToFoldedReplace, "\xC4\xB0", "i\xCC\x87", 1},
      {"upper keeps sharp s", UTF8ToUpperReplace, "a\xC3\x9F" "b", "A\xC3\x9F" "B", 2},
      {"upper", UTF8ToUpperReplace, "\xE1\xBE\x80\xC7\x86", "\xE1\xBE\x88\xC7\x84", 2},
      {"title", UTF8ToTitleReplace, "\xC7\x84\xC7\x86x", "\xC7\x85\xC7\x85X", 3},
      {"empty", Lower, "", "", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const Result r = Run(c.driver, c.in, static_cast<int>(c.in.size()) + 16);
    EXPECT_EQ(r.code, kExitOK);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.consumed, static_cast<int>(c.in.size()));
    EXPECT_EQ(r.changed, c.changed);
  }
}

TEST_CASE("the ASCII fast path and the tables agree on long mixed text") {
  // Uppercase letters in every word position, non-ASCII between runs, and
  // tails of one to three bytes after the last whole word.
  std::string in, want;
  for (int i = 0; i < 40; ++i) {
    in += "Hello WORLD, 0123 @[`{ zZ";
    want += "hello world, 0123 @[`{ zz";
    if (i % 3 == 0) {
      in += "\xC3\x89";  // U+00C9
      want += "\xC3\xA9";
    }
    in += std::string(static_cast<size_t>(i % 4), 'Q');
    want += std::string(static_cast<size_t>(i % 4), 'q');
  }
  for (int offset = 0; offset < 4; ++offset) {
    CAPTURE(offset);
    // An output not aligned to four bytes exercises the byte-wise start.
    std::string buf(in.size() + 8, '#');
    int consumed, filled, changed;
    const int e = UTF8ToLowerReplace(in, StringPiece(buf.data() + offset, in.size() + 4),
                                     &consumed, &filled, &changed, true, false);
    EXPECT_EQ(e, kExitOK);
    EXPECT_EQ(buf.substr(static_cast<size_t>(offset), static_cast<size_t>(filled)), want);
    EXPECT_EQ(consumed, static_cast<int>(in.size()));
  }
  const Result folded = Run(UTF8ToFoldedReplace, in, static_cast<int>(in.size()) + 8);
  EXPECT_EQ(folded.out, want);
}

TEST_CASE("drivers stop with the engine's exit codes") {
  // An output smaller than the input fails before anything is written.
  Result r = Run(Lower, "ABCDEFGH", 7);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  EXPECT_EQ(r.consumed, 0);
  EXPECT_EQ(r.out, "");
  r = Run(UTF8ToUpperReplace, "abc", 2);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  // A growing character that does not fit ends the output before it.
  r = Run(Lower, "ABCDEFGH\xC8\xBA", 10);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  EXPECT_EQ(r.out, "abcdefgh");
  EXPECT_EQ(r.consumed, 8);
  // Text cut short mid-character stops at the character's start.
  r = Run(Lower, "ABCDEFG\xC3", 16);
  EXPECT_EQ(r.code, kExitIllegalStructure);
  EXPECT_EQ(r.out, "abcdefg");
  EXPECT_EQ(r.consumed, 7);
  r = Run(UTF8ToFoldedReplace, "\xE2\x82", 16);
  EXPECT_EQ(r.code, kExitIllegalStructure);
  EXPECT_EQ(r.consumed, 0);
  // Malformed bytes stop every driver at the bad character.
  const Driver drivers[] = {Lower, LowerOrig, LowerOrigJa, UTF8ToFoldedReplace,
                            UTF8ToUpperReplace, UTF8ToTitleReplace};
  for (const std::string bad : {"ab\x80", "ab\xFF", "ab\xC0\x80", "ab\xF4\x90\x80\x80",
                                "ab\xEF\xBD", "ab\xC3("}) {
    for (Driver d : drivers) {
      CAPTURE(bad);
      r = Run(d, bad + "xyzw", 32);
      EXPECT_EQ(r.code, kExitIllegalStructure);
      EXPECT_EQ(r.consumed, 2);
    }
    std::string out;
    UTF8ToLowerShort(bad.data(), static_cast<int>(bad.size()), &out);
    EXPECT_EQ(out, "ab");
  }
  // Encoded surrogates are not the tables' concern: they are copied.
  r = Run(Lower, "A\xED\xA0\x80", 8);
  EXPECT_EQ(r.code, kExitOK);
  EXPECT_EQ(r.out, "a\xED\xA0\x80");
}

TEST_CASE("lowercasing logs its edits into an offset map") {
  struct Case {
    std::string in;
    std::string map;
  };
  const Case cases[] = {
      {"AbC", "{Offsetmap: 1 bytes =03 }"},
      {"\xC4\xB0", "{Offsetmap: 2 bytes =01 -01 }"},                // two bytes to one
      {"ABCDEFGH\xC8\xBAxyz", "{Offsetmap: 3 bytes =10 +01 =03 }"},  // two bytes to three
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    OffsetMap map;
    std::string buf(c.in.size() + 8, '#');
    int consumed, filled, changed;
    EXPECT_EQ(UTF8ToLowerReplace(c.in, StringPiece(buf.data(), buf.size()), &consumed, &filled,
                                 &changed, true, false, &map),
              kExitOK);
    map.Flush();
    EXPECT_EQ(map.DebugString(), c.map);
  }
  OffsetMap map;
  std::string buf(16, '#');
  int consumed, filled, changed;
  UTF8ToLowerReplace("AB\xC4\xB0Z", StringPiece(buf.data(), buf.size()), &consumed, &filled,
                     &changed, true, false, &map);
  EXPECT_EQ(buf.substr(0, static_cast<size_t>(filled)), "abiz");
  EXPECT_EQ(map.MapBack(3), 4);     // z came from offset 4
  EXPECT_EQ(map.MapForward(4), 3);
}

TEST_CASE("UTF8ToLowerShort never grows the text") {
  struct Case {
    std::string in;
    std::string out;
    int changed;
  };
  const Case cases[] = {
      {"ABC", "abc", 3},
      {"\xC8\xBA", "", 0},                                    // U+023A needs three bytes
      {"AB\xC8\xBA" "C", "ab", 2},
      {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC", 1},        // U+FF76 U+FF9E to U+30AC
      {"\xEF\xBC\xA1 Plain Words", "a plain words", 3},       // U+FF21 to a
      {"", "", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    std::string out = "old";
    EXPECT_EQ(UTF8ToLowerShort(c.in.data(), static_cast<int>(c.in.size()), &out), c.changed);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
