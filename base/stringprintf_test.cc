#include "base/stringprintf.h"

#include <errno.h>

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("StringPrintf formats short and long texts whole") {
  struct Case {
    size_t length;
  } cases[] = {{0}, {1}, {1023}, {1024}, {1025}, {100000}};
  for (const Case& c : cases) {
    CAPTURE(c.length);
    const std::string text(c.length, 'q');
    EXPECT_EQ(StringPrintf("%s", text.c_str()), text);
    std::string appended = "<";
    StringAppendF(&appended, "%s>", text.c_str());
    EXPECT_EQ(appended, "<" + text + ">");
  }
}

TEST_CASE("StringPrintf fills every argument on the second pass too") {
  const std::string big(2000, 'x');
  EXPECT_EQ(StringPrintf("%d-%s-%c", 42, big.c_str(), 'z'),
            "42-" + big + "-z");
}

TEST_CASE("SStringPrintf replaces the destination and returns it") {
  std::string s = "old contents";
  const std::string& r = SStringPrintf(&s, "%s=%u", "n", 7u);
  EXPECT_EQ(&r, &s);
  EXPECT_EQ(s, "n=7");
  SStringPrintf(&s, "%s", "");
  EXPECT(s.empty());
}

TEST_CASE("a format yielding nothing appends nothing") {
  std::string s = "keep";
  StringAppendF(&s, "%s", "");
  EXPECT_EQ(s, "keep");
}

// Passes its arguments twice to StringAppendV: the va_list must not be
// consumed by the first call.
void AppendTwice(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

TEST_CASE("StringAppendV leaves the caller's va_list usable") {
  std::string s;
  AppendTwice(&s, "[%d]", 5);
  EXPECT_EQ(s, "[5][5]");
  const std::string big(3000, 'b');
  s.clear();
  AppendTwice(&s, "%s", big.c_str());
  EXPECT_EQ(s, big + big);
}

TEST_CASE("strto32_adapter saturates out-of-range values with ERANGE") {
  struct Case {
    const char* text;
    int32 value;
    bool range_error;
  } cases[] = {
      {"42", 42, false},
      {"-17", -17, false},
      {"2147483647", 2147483647, false},
      {"-2147483648", kint32min, false},
      {"2147483648", 2147483647, true},
      {"-2147483649", kint32min, true},
      {"99999999999999999999999", 2147483647, true},
      {"-99999999999999999999999", kint32min, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    errno = EDOM;
    char* end = nullptr;
    EXPECT_EQ(strto32_adapter(c.text, &end, 10), c.value);
    EXPECT_EQ(errno, c.range_error ? ERANGE : EDOM);
    EXPECT_EQ(*end, '\0');
  }
}

TEST_CASE("strtou32_adapter saturates at 4294967295 with ERANGE") {
  struct Case {
    const char* text;
    uint32 value;
    bool range_error;
  } cases[] = {
      {"42", 42, false},
      {"4294967295", 4294967295u, false},
      {"4294967296", 4294967295u, true},
      {"-1", 4294967295u, true},
      {"99999999999999999999999", 4294967295u, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    errno = EDOM;
    char* end = nullptr;
    EXPECT_EQ(strtou32_adapter(c.text, &end, 10), c.value);
    EXPECT_EQ(errno, c.range_error ? ERANGE : EDOM);
    EXPECT_EQ(*end, '\0');
  }
}

TEST_CASE("the 32-bit adapters leave end where the parse stopped") {
  char* end = nullptr;
  const char text[] = "0x1fzz";
  EXPECT_EQ(strto32_adapter(text, &end, 16), 31);
  EXPECT_EQ(end, text + 4);
  EXPECT_EQ(strtou32_adapter(text, &end, 0), 31u);
  EXPECT_EQ(end, text + 4);
}

}  // namespace
