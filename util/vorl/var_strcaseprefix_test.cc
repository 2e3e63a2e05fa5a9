#include "util/vorl/var_strcaseprefix.h"

#include <string.h>

#include <string>

#include "testing/test.h"

namespace {

TEST_CASE("var_strcaseprefix returns the rest after a case-insensitive prefix") {
  const struct {
    const char* str;
    const char* prefix;
    const char* rest;  // null: no match
  } cases[] = {
      {"Content-Type: x", "content-type:", " x"},
      {"Content-Type: x", "", "Content-Type: x"},
      {"Content", "content-type:", nullptr},
      {"", "a", nullptr},
      {"content-length: 3", "content-type:", nullptr},
      {"IDENT", "ident", ""},
      {"\xc9t\xe9", "\xe9t", nullptr},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    CAPTURE(c.str);
    CAPTURE(c.prefix);
    const char* rest = var_strcaseprefix(c.str, c.prefix);
    if (c.rest == nullptr) {
      EXPECT(rest == nullptr);
    } else {
      REQUIRE(rest != nullptr);
      EXPECT_EQ(std::string(rest), c.rest);
      EXPECT_EQ(rest, c.str + strlen(c.prefix));
    }
  }
}

}  // namespace
