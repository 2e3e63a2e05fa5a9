#include "strings/double_range.h"

#include <math.h>
#include <string.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

constexpr double kInf = HUGE_VAL;

DoubleRangeOptions Dash() {
  DoubleRangeOptions opts;
  opts.separators = "-";
  opts.acceptable_terminators = "";
  opts.null_terminator_ok = true;
  return opts;
}

struct Case {
  const char* text;
  bool ok;
  double from, to;
};

void Check(const Case& c, const DoubleRangeOptions& opts) {
  CAPTURE(c.text);
  double from = 123, to = 456;
  const char* end = nullptr;
  EXPECT_EQ(ParseDoubleRange(c.text, -1, &end, &from, &to, nullptr, opts), c.ok);
  if (c.ok) {
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
    EXPECT(end == c.text + strlen(c.text));
  }
}

TEST_CASE("ParseDoubleRange with a dash") {
  const Case cases[] = {
      {"3-5", true, 3, 5},     {"-5", true, -kInf, 5},  {"-3-5", true, -3, 5},
      {"3-", true, 3, kInf},   {"7", true, 7, kInf},    {"3-x", false, 0, 0},
      {"x", false, 0, 0},      {"1.5-2.5", true, 1.5, 2.5}, {"-3--5", true, -3, -5},
      {"<=5", false, 0, 0},    {"$10-$20", false, 0, 0},
  };
  for (const Case& c : cases) Check(c, Dash());

  DoubleRangeOptions opts = Dash();
  opts.require_separator = true;
  Check({"7", false, 0, 0}, opts);
  Check({"-7", true, -kInf, 7}, opts);
  Check({"3-7", true, 3, 7}, opts);

  opts = Dash();
  opts.num_required_bounds = 2;
  Check({"3-", false, 0, 0}, opts);
  Check({"-5", false, 0, 0}, opts);
  Check({"3-5", true, 3, 5}, opts);
  Check({"-3-5", true, -3, 5}, opts);

  opts = Dash();
  opts.num_required_bounds = 1;
  Check({"-", false, 0, 0}, opts);
  Check({"3", true, 3, kInf}, opts);
}

TEST_CASE("ParseDoubleRange comparators, markers, currency and dots") {
  DoubleRangeOptions opts = Dash();
  opts.allow_comparators = true;
  Check({"<=5", true, -kInf, 5}, opts);
  Check({">5", true, 5, kInf}, opts);
  Check({">=5", true, 5, kInf}, opts);
  Check({"<x", false, 0, 0}, opts);

  opts = Dash();
  opts.allow_unbounded_markers = true;
  Check({"?-9", true, -kInf, 9}, opts);
  Check({"3-?", true, 3, kInf}, opts);

  opts = Dash();
  opts.allow_currency = true;
  bool currency = false;
  double from, to;
  const char* end;
  EXPECT(ParseDoubleRange("$10-$20", -1, &end, &from, &to, &currency, opts));
  EXPECT_EQ(from, 10);
  EXPECT_EQ(to, 20);
  EXPECT(currency);
  EXPECT_FALSE(ParseDoubleRange("10-$20", -1, &end, &from, &to, &currency, opts));
  EXPECT(ParseDoubleRange("10-20", -1, &end, &from, &to, &currency, opts));
  EXPECT_FALSE(currency);
  EXPECT(ParseDoubleRange("$7", -1, &end, &from, &to, &currency, opts));
  EXPECT_EQ(from, 7);
  EXPECT(currency);
  // A "$" with no number after it is given back.
  EXPECT_FALSE(ParseDoubleRange("$", -1, &end, &from, &to, &currency, opts));

  opts = Dash();
  opts.separators = "-.";
  Check({"5..10", true, 5, 10}, opts);
  Check({"5...10", true, 5, 10}, opts);
  Check({"5.5..10", true, 5.5, 10}, opts);
  Check({"5.10", true, 5.1, kInf}, opts);
  Check({"5.", true, 5, kInf}, opts);
}

TEST_CASE("ParseDoubleRange terminators, counted texts and kept bounds") {
  DoubleRangeOptions opts = Dash();
  opts.acceptable_terminators = " ;";
  opts.null_terminator_ok = false;
  double from, to;
  const char* end;
  const char* text = "3-5; rest";
  EXPECT(ParseDoubleRange(text, -1, &end, &from, &to, nullptr, opts));
  EXPECT(end == text + 3);
  EXPECT_FALSE(ParseDoubleRange("3-5", -1, &end, &from, &to, nullptr, opts));

  // A counted text ends at its length.
  opts = Dash();
  const char* longer = "3-5678";
  EXPECT(ParseDoubleRange(longer, 4, &end, &from, &to, nullptr, opts));
  EXPECT_EQ(to, 56);
  EXPECT(end == longer + 4);

  opts = Dash();
  opts.dont_modify_unbounded = true;
  from = 1;
  to = 2;
  EXPECT(ParseDoubleRange("-5", -1, &end, &from, &to, nullptr, opts));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 5);
  to = 9;
  EXPECT(ParseDoubleRange("3", -1, &end, &from, &to, nullptr, opts));
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 9);
}

TEST_CASE("ParseDoubleRange preconditions") {
  double from, to;
  const char* end;
  DoubleRangeOptions opts = Dash();
  EXPECT_DEATH(ParseDoubleRange("1", -2, &end, &from, &to, nullptr, opts), "len >= -1");
  opts.num_required_bounds = 3;
  EXPECT_DEATH(ParseDoubleRange("1", -1, &end, &from, &to, nullptr, opts),
               "opts.num_required_bounds <= 2");
  opts = Dash();
  opts.separators = "";
  EXPECT_DEATH(ParseDoubleRange("1", -1, &end, &from, &to, nullptr, opts),
               "opts.separators && (*opts.separators != '\\0')");
  opts.separators = "-e";
  EXPECT_DEATH(ParseDoubleRange("1", -1, &end, &from, &to, nullptr, opts), "separators");
}

}  // namespace
