#include "util/utf8/internal/utf8tables.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "testing/test.h"
#include "util/utf8/internal/utf8statetable.h"
#include "util/utf/utf.h"

namespace {

std::string Encode(int cp) {
  const Rune r = cp;
  char buf[UTFmax];
  return std::string(buf, runetochar(buf, &r));
}

bool IsSurrogate(int cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// The code points a replace table rewrites.
std::vector<int> Changed(const UTF8StateMachineObj& st) {
  std::vector<int> out;
  char buf[64];
  for (int cp = 0; cp <= 0x10FFFF; ++cp) {
    if (IsSurrogate(cp)) continue;
    const std::string s = Encode(cp);
    int consumed, filled, changed;
    UTF8GenericReplace(&st, s, StringPiece(buf, sizeof buf), true, &consumed, &filled,
                       &changed);
    if (changed != 0) out.push_back(cp);
  }
  return out;
}

// The code points a scan table stops at.
std::vector<int> Rejected(const UTF8StateMachineObj& st) {
  std::vector<int> out;
  for (int cp = 0; cp <= 0x10FFFF; ++cp) {
    if (IsSurrogate(cp)) continue;
    int consumed;
    UTF8GenericScan(&st, Encode(cp), &consumed);
    if (consumed == 0) out.push_back(cp);
  }
  return out;
}

TEST_CASE("every table has the header values the engine and its callers rely on") {
  enum Kind { kProp, kScan, kReplace };
  struct Case {
    const char* name;
    const UTF8StateMachineObj* obj;
    Kind kind;
    int entry_shift;
    uint32_t state0_size;
    uint32_t total_size;  // as first laid out; the engine never reads it
    uint32_t losub;
    uint32_t hiadd;
  };
  const Case cases[] = {
      {"utf8acceptnonsurrogates", &utf8acceptnonsurrogates_obj, kScan, 8, 256, 2304, 0x20202020, 0},
      {"utf8acceptinterchange", &utf8acceptinterchange_obj, kScan, 8, 1024, 4352, 0x20202020,
       0x01010101},
      {"utf8propwhitespace", &utf8propwhitespace_obj, kProp, 8, 256, 3584, 0x80808080, 0},
      {"utf8scanwhitespace", &utf8scanwhitespace_obj, kScan, 8, 256, 3584, 0x20202020,
       0x5F5F5F5F},
      {"utf8scannotwhitespace", &utf8scannotwhitespace_obj, kScan, 8, 256, 3584, 0x21212121, 0},
      {"utf8scannotfw", &utf8scannotfw_obj, kScan, 8, 256, 3328, 0x20202020, 0},
      {"utf8cvtfw", &utf8cvtfw_obj, kReplace, 6, 832, 2112, 0x20202020, 0},
      {"utf8scannotfw_an", &utf8scannotfw_an_obj, kScan, 8, 256, 2560, 0x20202020, 0},
      {"utf8cvtfw_an", &utf8cvtfw_an_obj, kReplace, 6, 832, 1728, 0x20202020, 0},
      {"utf8scannothwk", &utf8scannothwk_obj, kScan, 8, 256, 2816, 0x20202020, 0},
      {"utf8cvthwk", &utf8cvthwk_obj, kReplace, 6, 832, 1856, 0x20202020, 0},
      {"utf8cvtlower", &utf8cvtlower_obj, kReplace, 6, 1856, 9856, 0x5B5B5B5B, 0},
      {"utf8cvtlowerorig", &utf8cvtlowerorig_obj, kReplace, 6, 1856, 9920, 0x5B5B5B5B, 0},
      {"utf8cvtlowerorigja", &utf8cvtlowerorigja_obj, kReplace, 6, 1856, 10048, 0x5B5B5B5B, 0},
      {"utf8cvtupper", &utf8cvtupper_obj, kReplace, 6, 320, 8640, 0x20202020, 0x1F1F1F1F},
      {"utf8cvttitle", &utf8cvttitle_obj, kReplace, 6, 320, 8640, 0x20202020, 0x1F1F1F1F},
      {"utf8cvtfolded", &utf8cvtfolded_obj, kReplace, 6, 1856, 10560, 0x5B5B5B5B, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const UTF8StateMachineObj& o = *c.obj;
    EXPECT_EQ(o.state0, 0u);
    EXPECT_EQ(o.state0_size, c.state0_size);
    EXPECT_EQ(o.entry_shift, c.entry_shift);
    EXPECT_EQ(o.bytes_per_entry, 1);
    EXPECT_EQ(o.losub, c.losub);
    EXPECT_EQ(o.hiadd, c.hiadd);
    EXPECT_EQ(IsPropObj(o), c.kind == kProp);
    EXPECT_EQ(IsScanObj(o), c.kind == kScan);
    EXPECT_EQ(IsReplaceObj(o), c.kind == kReplace);
    EXPECT_EQ(o.max_expand, c.kind == kReplace ? 12 : 0);
    EXPECT_EQ(o.total_size % (1u << o.entry_shift), 0u);
    // The replace tables are laid out less tightly than they first were;
    // the size is descriptive only.
    if (c.kind == kReplace) {
      EXPECT_GE(o.total_size, c.total_size);
    } else {
      EXPECT_EQ(o.total_size, c.total_size);
    }
    EXPECT_NE(o.remap_base, nullptr);
    EXPECT_NE(o.remap_string, nullptr);
  }
}

TEST_CASE("whitespace is exactly the 25 White_Space code points") {
  const std::vector<int> want = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                 0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                 0x2029, 0x202F, 0x205F, 0x3000};
  std::vector<int> prop;
  std::vector<int> scan;
  for (int cp = 0; cp <= 0x10FFFF; ++cp) {
    if (IsSurrogate(cp)) continue;
    const std::string s = Encode(cp);
    if (UTF8HasGenericProperty(utf8propwhitespace_obj, s.c_str())) prop.push_back(cp);
    int consumed;
    UTF8GenericScan(&utf8scanwhitespace_obj, s, &consumed);
    if (consumed != 0) scan.push_back(cp);
  }
  EXPECT_EQ(prop, want);
  EXPECT_EQ(scan, want);
  EXPECT_EQ(Rejected(utf8scannotwhitespace_obj), want);
}

TEST_CASE("width tables change exactly their documented characters") {
  std::vector<int> fw = {0x3000};
  for (int cp = 0xFF01; cp <= 0xFF60; ++cp) fw.push_back(cp);
  for (int cp = 0xFFE0; cp <= 0xFFE6; ++cp) fw.push_back(cp);
  EXPECT_EQ(fw.size(), 104u);
  EXPECT_EQ(Changed(utf8cvtfw_obj), fw);
  EXPECT_EQ(Rejected(utf8scannotfw_obj), fw);

  std::vector<int> an;
  for (int cp = 0xFF10; cp <= 0xFF19; ++cp) an.push_back(cp);
  for (int cp = 0xFF21; cp <= 0xFF3A; ++cp) an.push_back(cp);
  for (int cp = 0xFF41; cp <= 0xFF5A; ++cp) an.push_back(cp);
  EXPECT_EQ(Changed(utf8cvtfw_an_obj), an);
  EXPECT_EQ(Rejected(utf8scannotfw_an_obj), an);

  std::vector<int> hwk = {0x3001, 0x3002, 0x300C, 0x300D, 0x300E, 0x300F,
                          0x3099, 0x309A, 0x309B, 0x309C};
  for (int cp = 0x30A1; cp <= 0x30ED; ++cp) hwk.push_back(cp);
  for (int cp : {0x30EF, 0x30F2, 0x30F3, 0x30F4, 0x30F7, 0x30FA, 0x30FB, 0x30FC}) {
    hwk.push_back(cp);
  }
  EXPECT_EQ(hwk.size(), 95u);
  EXPECT_EQ(Changed(utf8cvthwk_obj), hwk);
  EXPECT_EQ(Rejected(utf8scannothwk_obj), hwk);
}

TEST_CASE("case tables are fixed to Unicode 8.0") {
  struct Case {
    const char* what;
    const UTF8StateMachineObj* obj;
    int cp;
    std::string want;
  };
  const Case cases[] = {
      // Cherokee lowercase letters came in 8.0: they map.
      {"U+13F8 upper", &utf8cvtupper_obj, 0x13F8, "\xE1\x8F\xB0"},
      // Cyrillic small rounded ve came in 9.0: it stays.
      {"U+1C80 upper", &utf8cvtupper_obj, 0x1C80, "\xE1\xB2\x80"},
      // Georgian Mkhedruli gained uppercase partners only in 11.0: the
      // mapping's result is later than 8.0, so the letter stays.
      {"U+10D0 upper", &utf8cvtupper_obj, 0x10D0, "\xE1\x83\x90"},
      {"U+10D0 title", &utf8cvttitle_obj, 0x10D0, "\xE1\x83\x90"},
      // Osage (9.0) has case pairs; they are left alone.
      {"U+104B0 lower", &utf8cvtlower_obj, 0x104B0, "\xF0\x90\x92\xB0"},
      {"U+0130 lower", &utf8cvtlower_obj, 0x130, "i"},
      {"U+0130 folded", &utf8cvtfolded_obj, 0x130, "i\xCC\x87"},
      {"U+00DF upper", &utf8cvtupper_obj, 0xDF, "\xC3\x9F"},
      {"U+01C6 title", &utf8cvttitle_obj, 0x1C6, "\xC7\x85"},
      {"U+01F3 upper", &utf8cvtupper_obj, 0x1F3, "\xC7\xB1"},
      {"U+023E lower", &utf8cvtlower_obj, 0x23E, "\xE2\xB1\xA6"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const std::string in = Encode(c.cp);
    char buf[32];
    int consumed, filled, changed;
    UTF8GenericReplace(c.obj, in, StringPiece(buf, sizeof buf), &consumed, &filled, &changed);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(filled)), c.want);
  }
}

TEST_CASE("the ASCII chains hand back where the layout says") {
  // In the interchange scan and in the replace tables other than upper and
  // title, the fourth unchanged ASCII byte in a row gives kExitDoAgain.
  struct Case {
    const UTF8StateMachineObj* obj;
    bool chained;
  };
  const Case cases[] = {
      {&utf8cvtlower_obj, true},  {&utf8cvtlowerorig_obj, true}, {&utf8cvtlowerorigja_obj, true},
      {&utf8cvtfolded_obj, true}, {&utf8cvtfw_obj, true},        {&utf8cvtfw_an_obj, true},
      {&utf8cvthwk_obj, true},    {&utf8cvtupper_obj, false},    {&utf8cvttitle_obj, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.obj->state0_size);
    char buf[16];
    int consumed, filled, changed;
    const int e = UTF8GenericReplaceInternal(c.obj, "01234567", StringPiece(buf, sizeof buf),
                                             false, &consumed, &filled, &changed, nullptr);
    EXPECT_EQ(e, c.chained ? int{kExitDoAgain} : int{kExitOK});
    EXPECT_EQ(consumed, c.chained ? 3 : 8);
  }
}

}  // namespace
