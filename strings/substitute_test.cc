#include "strings/substitute.h"

#include <unistd.h>

#include <string>

#include "base/logging.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("Substitute fills $0 to $9") {
  EXPECT_EQ(strings::Substitute("$1 $0", "a", "b"), "b a");
  EXPECT_EQ(strings::Substitute("$$5"), "$5");
  EXPECT_EQ(strings::Substitute("a$$"), "a$");
  EXPECT_EQ(strings::Substitute("$10", "x", "y"), "y0");
  EXPECT_EQ(strings::Substitute("no placeholders"), "no placeholders");
  EXPECT_EQ(strings::Substitute(""), "");
  EXPECT_EQ(strings::Substitute("$0$0$0", "ab"), "ababab");
  EXPECT_EQ(strings::Substitute("$0 $1 $2 $3 $4 $5 $6 $7 $8", 0, 1, 2, 3, 4, 5,
                                6, 7, 8),
            "0 1 2 3 4 5 6 7 8");
}

TEST_CASE("Substitute arguments convert to their text") {
  int x = 0;
  struct Case {
    std::string result;
    const char* expected;
  } cases[] = {
      {strings::Substitute("$0 $1", true, false), "true false"},
      {strings::Substitute("$0", reinterpret_cast<const void*>(0x1f0)),
       "0x1f0"},
      {strings::Substitute("$0", static_cast<const void*>(nullptr)), "NULL"},
      {strings::Substitute("$0", 0.5), "0.5"},
      {strings::Substitute("$0", 1.0 / 3), "0.33333333333333331"},
      {strings::Substitute("$0", 0.25f), "0.25"},
      {strings::Substitute("$0", static_cast<unsigned short>(65535)), "65535"},
      {strings::Substitute("$0", 4294967295u), "4294967295"},
      {strings::Substitute("$0 $1", -5, -6L), "-5 -6"},
      {strings::Substitute("$0 $1", -9223372036854775807LL - 1,
                           18446744073709551615ULL),
       "-9223372036854775808 18446744073709551615"},
      {strings::Substitute("$0", 7UL), "7"},
      {strings::Substitute("$0|$1|$2", std::string("s"), StringPiece("p"),
                           static_cast<const char*>(nullptr)),
       "s|p|"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    EXPECT_EQ(c.result, c.expected);
  }
  const std::string pointer = strings::Substitute("$0", &x);
  EXPECT_EQ(pointer.substr(0, 2), "0x");
  EXPECT_EQ(pointer.find_first_not_of("0123456789abcdef", 2),
            std::string::npos);
}

TEST_CASE("SubstituteAndAppend appends and takes up to ten arguments") {
  std::string out = "head:";
  strings::SubstituteAndAppend(&out, "$9$8$7$6$5$4$3$2$1$0", 0, 1, 2, 3, 4, 5,
                               6, 7, 8, 9);
  EXPECT_EQ(out, "head:9876543210");
  strings::SubstituteAndAppend(&out, "");
  EXPECT_EQ(out, "head:9876543210");
  strings::SubstituteAndAppend(&out, "$0", "");
  EXPECT_EQ(out, "head:9876543210");
}

TEST_CASE("A malformed format is debug-fatal") {
  EXPECT_DEATH(strings::Substitute("x$"),
               "Invalid strings::Substitute() format string: \"x$\".");
  EXPECT_DEATH(strings::Substitute("x$y"),
               "Invalid strings::Substitute() format string: \"x$y\".");
  EXPECT_DEATH(strings::Substitute("$2", "a", "b"),
               "strings::Substitute format string invalid: asked for \"$2\", "
               "but only 2 args were given.  Full format string was: "
               "\"$2\".");
  // The format is shown escaped.
  EXPECT_DEATH(strings::Substitute("\n$", "a"),
               "format string: \"\\n$\".");
}

TEST_CASE("With exit-on-debug-fatal off a malformed format leaves the output") {
  const testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    const char* formats[] = {"x$", "x$y", "$2", "ok $0 $1 $$ $3"};
    for (const char* format : formats) {
      std::string out = "before";
      strings::SubstituteAndAppend(&out, format, "a", "b");
      if (out != "before") _exit(3);
    }
    if (strings::Substitute("$1", "a") != "") _exit(4);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT_MESSAGE(
      r.err.find("Invalid strings::Substitute() format string: \"x$y\".") !=
          std::string::npos,
      r.Describe());
  EXPECT_MESSAGE(r.err.find("asked for \"$3\", but only 2 args were given.") !=
                     std::string::npos,
                 r.Describe());
}

}  // namespace
