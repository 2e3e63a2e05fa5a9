#include "util/priority/priority_names.h"

#include <string>
#include <vector>

#include "testing/test.h"

namespace util {
namespace {

TEST_CASE("every value maps to the named priority at or below it") {
  const int cases[][2] = {{-5, 10}, {9, 10},  {10, 10},  {49, 10},  {50, 50},
                          {51, 50}, {99, 50}, {100, 100}, {1000, 100}};
  for (const auto& c : cases) {
    CAPTURE(c[0]);
    EXPECT_EQ(CanonicalizePriority(static_cast<Priority>(c[0])), c[1]);
  }
  std::vector<Priority> all = {assured};
  GetAllPriorities(&all);
  EXPECT(all == std::vector<Priority>({besteffort, expedited, assured}));
}

TEST_CASE("names of the three values, and flag text") {
  EXPECT(Priority2String(static_cast<Priority>(51)) == nullptr);
  EXPECT(std::string(Priority2String(assured)) == "assured");
  EXPECT_EQ(UnparseFlag(besteffort), "besteffort");
  EXPECT_EQ(UnparseFlag(static_cast<Priority>(51)), "51");

  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"expedited", true}, {"Expedited", false}, {"50", false},
                        {"", false},         {"assured ", false}};
  for (const Case& c : cases) {
    CAPTURE(c.text);
    Priority p = besteffort;
    std::string error = "untouched";
    EXPECT_EQ(ParseFlag(c.text, &p, &error), c.ok);
    EXPECT_EQ(p, c.ok ? expedited : besteffort);
    EXPECT_EQ(error, "untouched");
  }
}

}  // namespace
}  // namespace util
