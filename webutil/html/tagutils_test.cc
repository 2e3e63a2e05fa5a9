#include "webutil/html/tagutils.h"

#include <string.h>

#include <memory>
#include <set>
#include <string>

#include "testing/death.h"
#include "testing/test.h"
#include "webutil/html/entity_mapper.h"

namespace webutil {
namespace html {
namespace {

TEST_CASE("the three escape flavours replace exactly the five markup bytes") {
  struct Case {
    std::string in;
    std::string normal, pre, js;
  };
  const Case kCases[] = {
      {"a<b\nc", "a&lt;b c", "a&lt;b\nc", "a&lt;b\nc"},
      {"it's", "it&#39;s", "it&#39;s", "it\\&#39;s"},
      {"\"&<>'", "&quot;&amp;&lt;&gt;&#39;", "&quot;&amp;&lt;&gt;&#39;",
       "\\&quot;&amp;&lt;&gt;\\&#39;"},
      {"\t\n\v\f\r x", "      x", "\t\n\v\f\r x", "\t\n\v\f\r x"},
      {"\\ \x01\x80\xff", "\\ \x01\x80\xff", "\\ \x01\x80\xff", "\\ \x01\x80\xff"},
      {"", "", "", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3),
       std::string("a\0b", 3)},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    EXPECT_EQ(EscapeString(c.in), c.normal);
    EXPECT_EQ(EscapeStringForPRE(c.in), c.pre);
    std::string s = "old";
    EXPECT_EQ(EscapeStringForJavaScript(c.in, &s), static_cast<int>(c.js.size()));
    EXPECT_EQ(s, c.js);
    EXPECT_EQ(EscapeString(c.in.data(), static_cast<int>(c.in.size()), &s),
              static_cast<int>(c.normal.size()));
    EXPECT_EQ(s, c.normal);
    EXPECT_EQ(EscapeStringForPRE(c.in, &s), static_cast<int>(c.pre.size()));
    EXPECT_EQ(s, c.pre);
    s = "x";
    EscapeStringAndAppend(c.in, &s);
    EXPECT_EQ(s, "x" + c.normal);
    s = "y";
    EscapeStringForPREAndAppend(c.in, &s);
    EXPECT_EQ(s, "y" + c.pre);
  }
}

TEST_CASE("a fixed buffer stops escaping once fewer than reserve + 1 bytes remain") {
  struct Case {
    const char* in;
    int size;
    bool js;
    const char* want;
  };
  const Case kCases[] = {
      {"&", 7, false, "&amp;"},   {"&", 6, false, ""},     {"a", 6, false, ""},
      {"a", 7, false, "a"},       {"abc", 8, false, "ab"}, {"'", 8, true, "\\&#39;"},
      {"'", 7, true, ""},         {"ab&", 8, false, "ab"}, {"abcdef", 13, false, "abcdef"},
      {"abcdefg", 12, false, "abcdef"}, {"abcdefg", 11, false, "abcde"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    CAPTURE(c.size);
    char buf[32];
    memset(buf, 'Z', sizeof(buf));
    int n = c.js ? EscapeStringForJavaScript(c.in, strlen(c.in), buf, c.size)
                 : EscapeString(c.in, strlen(c.in), buf, c.size);
    EXPECT_EQ(std::string(buf, n), c.want);
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(buf[c.size], 'Z');
  }
  char untouched = 'Z';
  EXPECT_EQ(EscapeString("a", 1, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'Z');
}

TEST_CASE("the alloc forms hold the whole escaped text") {
  EXPECT_EQ(EscapeStringAllocSize(3), 19);
  std::unique_ptr<char[]> a(EscapeStringAlloc("a\n<"));
  EXPECT_EQ(std::string(a.get()), "a &lt;");
  std::unique_ptr<char[]> p(EscapeStringAllocForPRE("'''"));
  EXPECT_EQ(std::string(p.get()), "&#39;&#39;&#39;");
}

TEST_CASE("ShouldEscapeString looks only for the markup bytes") {
  EXPECT_FALSE(ShouldEscapeString("plain text 123 \\ with\nspace"));
  for (const char* s : {"<", ">", "&", "\"", "'", "ab'"}) {
    CAPTURE(s);
    EXPECT(ShouldEscapeString(s));
  }
}

TEST_CASE("the entity table has 345 distinct names of 2 to 8 characters") {
  const HtmlEntity* table = EntityMapper::Table();
  std::set<std::string> names;
  for (int i = 0; i < EntityMapper::kNumEntities; ++i) {
    CAPTURE(table[i].name);
    size_t len = strlen(table[i].name);
    EXPECT(len >= 2);
    EXPECT(len <= 8);
    names.insert(table[i].name);
    EXPECT_EQ(EntityMapper::Lookup(table[i].name, len), &table[i]);
    EXPECT_EQ(LookupEntity(table[i].name, static_cast<int>(len)), table[i].code_point);
  }
  EXPECT_EQ(names.size(), 345u);
  struct Case {
    const char* name;
    int code;
  };
  const Case kSamples[] = {{"nbsp", 0xA0}, {"yuml", 0xFF},   {"fnof", 402},   {"thetasym", 977},
                           {"euro", 8364}, {"diams", 9830},  {"QUOT", 0x22},  {"odot", 0x2299},
                           {"Breve", 0x2D8}, {"breve", 0x2D8}, {"Amp", -1},   {"a", -1},
                           {"nosuchname", -1}, {"", -1}};
  for (const Case& c : kSamples) {
    CAPTURE(c.name);
    EXPECT_EQ(LookupEntity(c.name, strlen(c.name)), c.code);
  }
  EXPECT_EQ(::LookupEntity("amp", 3), '&');
  // A length that cuts a longer name, or runs past a shorter one.
  EXPECT_EQ(LookupEntity("ampx", 3), '&');
  EXPECT_EQ(LookupEntity("amp\0\0", 5), -1);
}

TEST_CASE("UnescapeString decodes references and copies malformed ones") {
  struct Case {
    std::string in, want;
  };
  const Case kCases[] = {
      {"&amp;lt;", "&lt;"},
      {"&#65;&#x41;&#X41;", "AAA"},
      {"&copy", "\xC2\xA9"},
      {"&copy;x", "\xC2\xA9x"},
      {"&euro;", "\xE2\x82\xAC"},
      {"&#128;", "\xE2\x82\xAC"},
      {"&#1;", " "},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#99999999999;", "\xEF\xBF\xBD"},
      {"&#0065;", "A"},
      {"&lt&gt", "<>"},
      {"&euro", "&euro"},
      {"&#0;", "&#0;"},
      {"&#x;", "&#x;"},
      {"&Amp;", "&Amp;"},
      {"&nosuchname;", "&nosuchname;"},
      {"a&", "a&"},
      {"&#65", "A"},
      {"x&#6", "x&#6"},
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"no references at all", "no references at all"},
      {"&&amp;", "&&"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.in);
    std::string out = "old";
    UnescapeString(c.in, &out);
    EXPECT_EQ(out, c.want);
    char buf[64];
    int n = UnescapeString(c.in.data(), c.in.size(), buf, sizeof(buf));
    EXPECT_EQ(std::string(buf, n), c.want);
    EXPECT_EQ(buf[n], '\0');
  }
}

TEST_CASE("unescaping into a small destination never splits a character") {
  char buf[8];
  memset(buf, 'Z', sizeof(buf));
  EXPECT_EQ(UnescapeString("ab\xC3\xA9", 4, buf, 4), 2);
  EXPECT_EQ(std::string(buf, 3), std::string("ab\0", 3));
  // A decoded character is written whole or not at all.
  EXPECT_EQ(UnescapeString("a&euro;", 7, buf, 4), 1);
  EXPECT_EQ(UnescapeBuffer("a&euro;", 7, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "a\xE2\x82\xAC");
  EXPECT_EQ(UnescapeBuffer("abc", 3, buf, 2), 2);
  EXPECT_EQ(UnescapeString("abc", 3, buf, 0), 0);
  EXPECT_EQ(UnescapeString("abc", 3, buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
}

TEST_CASE("unescaping in place") {
  char text[] = "a&lt;b&amp;c";
  int n = UnescapeString(text, strlen(text), text, sizeof(text));
  EXPECT_EQ(std::string(text, n), "a<b&c");
  char plain[] = "plain";
  EXPECT_EQ(UnescapeString(plain, 5, plain, sizeof(plain)), 5);
  EXPECT_EQ(std::string(plain), "plain");
}

TEST_CASE("ReadEntity and UnescapeChar report what they consume") {
  int consumed;
  EXPECT_EQ(ReadEntity("x", 1, &consumed), -1);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(ReadEntity("&zz;", 4, &consumed), -1);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(ReadEntity("&amp;x", 6, &consumed), '&');
  EXPECT_EQ(consumed, 5);
  EXPECT_EQ(ReadEntity("&#x41x", 6, &consumed), 'A');
  EXPECT_EQ(consumed, 5);
  char out[4];
  int written;
  UnescapeChar("&euro;", 6, &consumed, out, 2, &written);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(written, 0);
  UnescapeChar("&bogus;", 7, &consumed, out, 4, &written);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(out[0], '&');
}

TEST_CASE("negative unescape lengths are fatal") {
  char buf[4];
  EXPECT_DEATH(UnescapeString("a", -1, buf, 4), "srcn >= 0 && dstn >= 0");
  EXPECT_DEATH(UnescapeBuffer("a", 1, buf, -1), "srcn >= 0 && dstn >= 0");
}

}  // namespace
}  // namespace html
}  // namespace webutil
