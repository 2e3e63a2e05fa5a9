#include "util/utf8/internal/utf8statetable.h"

#include <stdint.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "util/utf8/internal/offsetmap.h"
#include "util/utf8/internal/utf8tables.h"
#include "util/utf/utf.h"

// 16-bit forms of some tables and a property table in the layout with
// large states, generated beside the real tables.
#include "util/utf8/internal/testdata/utf8tables_test.inc"

namespace {

struct ScanResult {
  int code;
  int consumed;
};

ScanResult Scan(const UTF8StateMachineObj& st, const std::string& text) {
  ScanResult r;
  r.code = UTF8GenericScan(&st, text, &r.consumed);
  return r;
}

struct ReplaceResult {
  int code = 0;
  int consumed = 0;
  int filled = 0;
  int changed = 0;
  std::string out;
};

// Runs a whole-input replace with an output of capacity bytes (the input
// length when capacity is negative).
template <typename Obj>
ReplaceResult Replace(const Obj& st, const std::string& in, bool plain = false,
                      OffsetMap* map = nullptr, int capacity = -1) {
  std::string buf(capacity < 0 ? in.size() + 16 : static_cast<size_t>(capacity), '#');
  ReplaceResult r;
  if constexpr (sizeof(*st.state_table) == 1) {
    r.code = UTF8GenericReplace(&st, in, StringPiece(buf), plain, &r.consumed, &r.filled,
                                &r.changed, map);
  } else {
    r.code = UTF8GenericReplaceTwoByte(&st, in, StringPiece(buf), plain, &r.consumed,
                                       &r.filled, &r.changed, map);
  }
  r.out = buf.substr(0, static_cast<size_t>(r.filled));
  return r;
}

TEST_CASE("scans stop at the start of the offending character with its exit code") {
  struct Case {
    const UTF8StateMachineObj* table;
    std::string text;
    int code;
    int consumed;
  };
  const std::string ascii40(40, 'a');
  const Case cases[] = {
      {&utf8acceptnonsurrogates_obj, "", kExitOK, 0},
      {&utf8acceptnonsurrogates_obj, "ab\xC3\xA9", kExitOK, 4},
      {&utf8acceptnonsurrogates_obj, "ab\xE2\x82", kExitIllegalStructure, 2},
      {&utf8acceptnonsurrogates_obj, "\x80", kExitIllegalStructure, 0},
      {&utf8acceptnonsurrogates_obj, "\xED\xA0\x80", kExitReject, 0},
      {&utf8acceptnonsurrogates_obj, "x\xF4\x90\x80\x80", kExitIllegalStructure, 1},
      {&utf8acceptnonsurrogates_obj, ascii40 + "\xF0\x9F\x98\x80" + ascii40, kExitOK, 84},
      {&utf8acceptnonsurrogates_obj, ascii40 + "\xE2(" + ascii40, kExitIllegalStructure, 40},
      // The interchange table hands every fourth ASCII byte back to the
      // fast loop; the scan goes on from there.
      {&utf8acceptinterchange_obj, ascii40 + "\x01", kExitReject, 40},
      {&utf8acceptinterchange_obj, "abcdefg\xC2\x85", kExitReject, 7},
      {&utf8acceptinterchange_obj, "abcdefghij\xEF\xBF\xBE", kExitReject, 10},
      {&utf8acceptinterchange_obj, "abcdefghij\xEF\xBF\xBD", kExitOK, 13},
      {&utf8scanwhitespace_obj, "  \t x", kExitReject, 4},
      {&utf8scanwhitespace_obj, "\xE3\x80\x80\xC2\xA0", kExitOK, 5},
      {&utf8scannotwhitespace_obj, "ab c", kExitReject, 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    const ScanResult r = Scan(*c.table, c.text);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.consumed, c.consumed);
    int fast = -1;
    EXPECT_EQ(UTF8GenericScanFastAscii(c.table, c.text, &fast), c.code);
    EXPECT_EQ(fast, c.consumed);
  }
}

TEST_CASE("property lookups read one character and advance past it") {
  struct Case {
    std::string text;
    int value;
    int advance;
  };
  const Case cases[] = {
      {"", 0, 0},
      {" x", 1, 1},
      {"x ", 0, 1},
      {"\xE3\x80\x80", 1, 3},   // U+3000
      {"\xE2\x80\x8B", 0, 3},   // U+200B is not whitespace
      {"\xC2\x85", 1, 2},       // U+0085
      {"\x80\x80", 0, 1},       // stray continuation byte
      {"\xE3\x80", 0, 1},       // cut short
      {"\xF0\x9F\x98\x80", 0, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(c.text.data());
    int len = static_cast<int>(c.text.size());
    EXPECT_EQ(UTF8GenericProperty(&utf8propwhitespace_obj, &p, &len), c.value);
    EXPECT_EQ(p - reinterpret_cast<const uint8_t*>(c.text.data()), c.advance);
    EXPECT_EQ(len, static_cast<int>(c.text.size()) - c.advance);
  }
  EXPECT(UTF8HasGenericProperty(utf8propwhitespace_obj, "\xE2\x80\xA8"));  // U+2028
  EXPECT_FALSE(UTF8HasGenericProperty(utf8propwhitespace_obj, "\xEF\xBB\xBF"));  // U+FEFF
}

// Every code point's encoding, for the whole-range comparisons below.
std::string Encode(int cp) {
  const Rune r = cp;
  char buf[UTFmax];
  return std::string(buf, runetochar(buf, &r));
}

TEST_CASE("the large-state and 16-bit property layouts agree with the standard one") {
  int mismatches = 0;
  for (int cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string s = Encode(cp);
    const bool want = UTF8HasGenericProperty(utf8propwhitespace_obj, s.c_str());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    int len = static_cast<int>(s.size());
    const bool big = UTF8GenericPropertyBigOneByte(&utf8propwhitespace_big_obj, &p, &len) != 0;
    p = reinterpret_cast<const uint8_t*>(s.data());
    len = static_cast<int>(s.size());
    const bool wide = UTF8GenericPropertyTwoByte(&utf8propwhitespace_2_obj, &p, &len) != 0;
    if (big != want || wide != want ||
        UTF8HasGenericPropertyBigOneByte(utf8propwhitespace_big_obj, s.c_str()) != want ||
        UTF8HasGenericPropertyTwoByte(utf8propwhitespace_2_obj, s.c_str()) != want) {
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  const uint8_t* p = reinterpret_cast<const uint8_t*>("\xE3");
  int len = 1;
  EXPECT_EQ(UTF8GenericPropertyBigOneByte(&utf8propwhitespace_big_obj, &p, &len), 0);
  EXPECT_EQ(len, 0);
}

TEST_CASE("16-bit scans stop at a rejected character or at malformed text") {
  struct Case {
    std::string text;
    int code;
    int consumed;
  };
  const Case cases[] = {
      {"", kExitOK, 0},
      {"  \t x", kExitOK, 4},
      {" \xE3\x80\x80 ", kExitOK, 5},
      {" \xC3", kExitIllegalStructure, 1},
      {" \x80", kExitIllegalStructure, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    int consumed = -1;
    EXPECT_EQ(UTF8GenericScanTwoByte(&utf8scanwhitespace_2_obj, c.text, &consumed), c.code);
    EXPECT_EQ(consumed, c.consumed);
  }
  int consumed = -1;
  EXPECT_EQ(UTF8GenericScanTwoByte(&utf8scannotwhitespace_2_obj, "ab\xE2\x80\xA8", &consumed),
            kExitOK);
  EXPECT_EQ(consumed, 2);
}

TEST_CASE("replace copies unchanged text and rewrites mapped characters") {
  struct Case {
    const UTF8StateMachineObj* table;
    std::string in;
    std::string out;
    int changed;
  };
  const Case cases[] = {
      {&utf8cvtlower_obj, "", "", 0},
      {&utf8cvtlower_obj, "Hello, World! \xC3\x89t\xC3\xA9", "hello, world! \xC3\xA9t\xC3\xA9", 3},
      {&utf8cvtlower_obj, "ABC\xC4\xB0", "abci", 4},                 // U+0130: two bytes to one
      {&utf8cvtlower_obj, "\xC8\xBA", "\xE2\xB1\xA5", 1},            // U+023A grows
      {&utf8cvtupper_obj, "stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", 5},  // sharp s stays
      {&utf8cvtupper_obj, "\xE1\xBE\x80", "\xE1\xBE\x88", 1},        // U+1F80
      {&utf8cvttitle_obj, "\xC7\x84\xC7\x86", "\xC7\x85\xC7\x85", 2},  // U+01C4, U+01C6
      {&utf8cvtfolded_obj, "Stra\xC3\x9F" "e", "strasse", 2},
      {&utf8cvtfolded_obj, "\xEF\xAC\x80", "ff", 1},                 // U+FB00
      {&utf8cvtlowerorig_obj, "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x93", "ab3", 3},
      {&utf8cvtfw_an_obj, "\xEF\xBC\xA1\xEF\xBC\x8B", "A\xEF\xBC\x8B", 1},
      {&utf8cvthwk_obj, "\xE3\x82\xAB\xE3\x82\xAC", "\xEF\xBD\xB6\xEF\xBD\xB6\xEF\xBE\x9E", 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    const ReplaceResult r = Replace(*c.table, c.in);
    EXPECT_EQ(r.code, kExitOK);
    EXPECT_EQ(r.consumed, static_cast<int>(c.in.size()));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.changed, c.changed);
  }
}

TEST_CASE("replace picks the plain-text or the HTML half of a pair and maps the growth") {
  const std::string lt = "\xEF\xBC\x9C";  // U+FF1C
  EXPECT_EQ(Replace(utf8cvtfw_obj, lt, true).out, "<");
  OffsetMap map;
  const ReplaceResult r = Replace(utf8cvtfw_obj, lt, false, &map);
  EXPECT_EQ(r.out, "&lt;");
  EXPECT_EQ(r.changed, 1);
  map.Flush();
  EXPECT_EQ(map.DebugString(), "{Offsetmap: 2 bytes =03 +01 }");
  // U+3000 is a space, U+FF5F and U+FFE3 are not ASCII.
  EXPECT_EQ(Replace(utf8cvtfw_obj, "\xE3\x80\x80\xEF\xBD\x9F\xEF\xBF\xA3", true).out,
            " \xE2\xA6\x85\xC2\xAF");
}

TEST_CASE("a full output stops before the character that does not fit") {
  // The output must hold at least the input.
  OffsetMap map;
  ReplaceResult r = Replace(utf8cvtlower_obj, "ABC", false, &map, 2);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  EXPECT_EQ(r.consumed, 0);
  EXPECT_EQ(r.filled, 0);
  EXPECT_EQ(r.changed, 0);
  map.Flush();
  EXPECT_EQ(map.DebugString(), "{Offsetmap: 0 bytes }");

  // "a<" takes five bytes in HTML form; four bytes of room hold only "a".
  r = Replace(utf8cvtfw_obj, "a\xEF\xBC\x9C", false, nullptr, 4);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.filled, 1);
  EXPECT_EQ(r.changed, 0);
  EXPECT_EQ(r.out, "a");

  // U+023A grows by a byte: with room for the input only, the text before
  // it is complete and the character itself is left for the caller.
  r = Replace(utf8cvtlower_obj, "A\xC8\xBA", false, nullptr, 3);
  EXPECT_EQ(r.code, kExitDstSpaceFull);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.out, "a");
  EXPECT_EQ(r.changed, 1);
}

TEST_CASE("replace ends a text cut short mid-character as illegal structure") {
  const ReplaceResult r = Replace(utf8cvtupper_obj, "ab\xE2\x82");
  EXPECT_EQ(r.code, kExitIllegalStructure);
  EXPECT_EQ(r.consumed, 2);
  EXPECT_EQ(r.out, "AB");
}

TEST_CASE("replace stops at a byte that cannot continue the character") {
  struct Case {
    std::string in;
    int consumed;
  };
  const Case cases[] = {
      {"ab\xC3(xyz", 2},           // ASCII after a lead byte
      {"ab\xEF\xBDxyz", 2},       // ASCII after two bytes of three
      {"ab\xE2\x82\xC3\xA9", 2},  // a lead byte where a continuation belongs
      {"ab\xF0\x9F\x98\xFF", 2},
  };
  const UTF8StateMachineObj* tables[] = {
      &utf8cvtlower_obj, &utf8cvtlowerorigja_obj, &utf8cvtfolded_obj, &utf8cvtupper_obj,
      &utf8cvttitle_obj, &utf8cvtfw_obj,          &utf8cvtfw_an_obj,  &utf8cvthwk_obj};
  for (const Case& c : cases) {
    for (const UTF8StateMachineObj* st : tables) {
      CAPTURE(c.in);
      const ReplaceResult r = Replace(*st, c.in);
      EXPECT_EQ(r.code, kExitIllegalStructure);
      EXPECT_EQ(r.consumed, c.consumed);
    }
  }
}

TEST_CASE("replace over arbitrary bytes stays inside its tables") {
  // Mostly lead and continuation bytes, so that many characters break off
  // in their middle; the sanitizer build checks every table read.
  const UTF8StateMachineObj* tables[] = {
      &utf8cvtlower_obj, &utf8cvtlowerorig_obj, &utf8cvtlowerorigja_obj,
      &utf8cvtfolded_obj, &utf8cvtupper_obj,    &utf8cvttitle_obj,
      &utf8cvtfw_obj,     &utf8cvtfw_an_obj,    &utf8cvthwk_obj};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int iter = 0; iter < 20000; ++iter) {
    std::string in;
    const int n = static_cast<int>(next() % 12);
    for (int i = 0; i < n; ++i) in += static_cast<char>(0x80 + next() % 128);
    in += "xyz";
    for (const UTF8StateMachineObj* st : tables) {
      const ReplaceResult r = Replace(*st, in, (iter & 1) != 0);
      EXPECT_LE(r.consumed, static_cast<int>(in.size()));
      if (r.code == kExitOK) EXPECT_EQ(r.consumed, static_cast<int>(in.size()));
    }
  }
}

TEST_CASE("one replace run hands a run of unchanged ASCII back to the caller") {
  std::string buf(16, '#');
  int consumed, filled, changed;
  const int e = UTF8GenericReplaceInternal(&utf8cvtlower_obj, "abcdefgh", StringPiece(buf),
                                           false, &consumed, &filled, &changed, nullptr);
  EXPECT_EQ(e, kExitDoAgain);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(filled, 3);
  // The whole-input call loops over the runs.
  const ReplaceResult r = Replace(utf8cvtlower_obj, "abcdefghIJ");
  EXPECT_EQ(r.code, kExitOK);
  EXPECT_EQ(r.out, "abcdefghij");
  EXPECT_EQ(r.changed, 2);
}

TEST_CASE("halfwidth sound marks merge into the precomposed katakana") {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC"},                  // KA + voiced: GA
      {"\xEF\xBE\x8A\xEF\xBE\x9F", "\xE3\x83\x91"},                  // HA + semi-voiced: PA
      {"\xEF\xBD\xB3\xEF\xBE\x9E", "\xE3\x83\xB4"},                  // U + voiced: VU
      {"\xEF\xBE\x80\xEF\xBE\x9E", "\xE3\x83\x80"},                  // TA + voiced: DA
      {"\xEF\xBD\xA6\xEF\xBE\x9E", "\xE3\x83\xB2\xE3\x82\x99"},      // WO keeps the mark
      {"\xEF\xBD\xB6\xEF\xBE\x9F", "\xE3\x82\xAB\xE3\x82\x9A"},      // KA + semi-voiced
      {"\xEF\xBD\xB6", "\xE3\x82\xAB"},
      {"\xEF\xBD\xA1", "\xEF\xBD\xA1"},                              // U+FF61 stays
  };
  for (const Case& c : cases) {
    CAPTURE(c.in);
    EXPECT_EQ(Replace(utf8cvtlowerorigja_obj, c.in).out, c.out);
  }
  OffsetMap map;
  const ReplaceResult r = Replace(utf8cvtlowerorigja_obj, "\xEF\xBD\xB6\xEF\xBE\x9E", false, &map);
  EXPECT_EQ(r.consumed, 6);
  EXPECT_EQ(r.filled, 3);
  map.Flush();
  EXPECT_EQ(map.DebugString(), "{Offsetmap: 2 bytes =03 -03 }");
  EXPECT_EQ(map.MapBack(3), 6);
}

TEST_CASE("the sound-mark fix-up absorbs only a following mark") {
  struct Case {
    unsigned char last;
    std::string rest;
    std::string before;
    std::string after;
    int absorbed;
  };
  const Case cases[] = {
      {0xB6, "\xEF\xBE\x9E", "\xE3\x82\xAB", "\xE3\x82\xAC", 3},
      {0xB3, "\xEF\xBE\x9E", "\xE3\x82\xA6", "\xE3\x83\xB4", 3},
      {0x8A, "\xEF\xBE\x9F", "\xE3\x83\x8F", "\xE3\x83\x91", 3},
      {0xB6, "\xEF\xBE\x9F", "\xE3\x82\xAB", "\xE3\x82\xAB", 0},  // no semi-voiced KA
      {0xB6, "\xEF\xBE", "\xE3\x82\xAB", "\xE3\x82\xAB", 0},      // cut short
      {0xB6, "x", "\xE3\x82\xAB", "\xE3\x82\xAB", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.after);
    std::string out = c.before;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(c.rest.data());
    const unsigned char* const limit = src + c.rest.size();
    unsigned char* dst = reinterpret_cast<unsigned char*>(out.data()) + out.size();
    EXPECT_EQ(DoSpecialFixup(c.last, &src, limit, &dst, dst), c.absorbed);
    EXPECT_EQ(src - reinterpret_cast<const unsigned char*>(c.rest.data()), c.absorbed);
    EXPECT_EQ(out, c.after);
  }
}

TEST_CASE("16-bit replace tables give the 8-bit results and codes") {
  EXPECT_EQ(Replace(utf8cvtlower_2_obj, "ABC\xC4\xB0 \xC8\xBA").out, "abci \xE2\xB1\xA5");
  OffsetMap map;
  const ReplaceResult r = Replace(utf8cvtfw_2_obj, "\xEF\xBC\xA1\xEF\xBC\x9C", false, &map);
  EXPECT_EQ(r.code, kExitOK);
  EXPECT_EQ(r.out, "A&lt;");
  EXPECT_EQ(Replace(utf8cvtfw_2_obj, "\xEF\xBC\x9C", true).out, "<");
  EXPECT_EQ(Replace(utf8cvthwk_2_obj, "\xE3\x82\xAC").out, "\xEF\xBD\xB6\xEF\xBE\x9E");
  const ReplaceResult full = Replace(utf8cvtlower_2_obj, "ABC", false, nullptr, 2);
  EXPECT_EQ(full.code, kExitDstSpaceFull);
  const ReplaceResult cut = Replace(utf8cvtlower_2_obj, "A\xE2\x82");
  EXPECT_EQ(cut.code, kExitIllegalStructure);
  EXPECT_EQ(cut.out, "a");
}

// A replace table whose initial state asks to be called again on 'a'
// without having consumed anything.
struct DoAgainStates {
  uint8_t entries[256 * 3] = {};
  constexpr DoAgainStates() { entries['a'] = kExitDoAgain; }
};
constexpr DoAgainStates kDoAgainStates;
const RemapEntry kNoRemap[1] = {{0, 0, 0}};
const uint8_t kNoText[1] = {0};
const uint8_t kNoFast[256] = {};
const UTF8StateMachineObj kDoAgainObj = {
    0, 256, 768, 12, 6, 1, 0x20202020, 0, kDoAgainStates.entries, kNoRemap, kNoText, kNoFast};

TEST_CASE("tables of the wrong kind and runs that make no progress are caller errors") {
  int consumed, filled, changed;
  char buf[8];
  EXPECT_DEATH(UTF8GenericScan(&utf8propwhitespace_obj, "x", &consumed),
               "Check failed: IsScanObj(*st) ");
  EXPECT_DEATH(UTF8GenericScanFastAscii(&utf8cvtlower_obj, "x", &consumed),
               "Check failed: IsScanObj(*st) ");
  EXPECT_DEATH(UTF8GenericReplace(&utf8acceptinterchange_obj, "x", StringPiece(buf, 8),
                                  &consumed, &filled, &changed),
               "Check failed: IsReplaceObj(*st) ");
  EXPECT_DEATH(
      {
        const uint8_t* p = reinterpret_cast<const uint8_t*>("x");
        int len = 1;
        UTF8GenericProperty(&utf8scanwhitespace_obj, &p, &len);
      },
      "Check failed: IsPropObj(*st) ");
  EXPECT_DEATH(UTF8HasGenericProperty(utf8cvtlower_obj, "x"), "Check failed: IsPropObj(st) ");
  EXPECT_DEATH(UTF8GenericScanTwoByte(&utf8propwhitespace_2_obj, "x", &consumed),
               "Check failed: IsScanObj_2(*st) ");
  EXPECT_DEATH(UTF8GenericReplaceTwoByte(&utf8propwhitespace_2_obj, "x", StringPiece(buf, 8),
                                         &consumed, &filled, &changed),
               "Check failed: IsReplaceObj_2(*st) ");
  EXPECT_DEATH(UTF8GenericReplace(&kDoAgainObj, "abc", StringPiece(buf, 8), &consumed, &filled,
                                  &changed),
               "Internal error: GenericReplace source pointer did not advance.");
}

}  // namespace
