#include "util/vorl/iterator_view.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testing/test.h"

namespace {

TEST_CASE("reversed_view walks a container backwards and writes through") {
  std::vector<int> empty;
  for (int v : vorl::reversed_view(empty)) FAIL("an empty container yields nothing: " << v);

  std::vector<int> v = {1, 2, 3};
  std::vector<int> seen;
  auto view = vorl::reversed_view(v);
  for (int& x : view) {
    seen.push_back(x);
    x *= 10;
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(v, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(&view.container(), &v);

  const std::set<std::string> names = {"a", "b", "c"};
  std::string joined;
  for (const std::string& n : vorl::reversed_view(names)) joined += n;
  EXPECT_EQ(joined, "cba");
}

TEST_CASE("is_sorted allows equal neighbours only") {
  struct Case {
    std::vector<int> values;
    bool sorted;
  };
  const Case cases[] = {
      {{}, true}, {{5}, true}, {{1, 1, 2}, true}, {{2, 1}, false}, {{1, 3, 2, 4}, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.values.size());
    EXPECT_EQ(vorl::is_sorted(c.values.begin(), c.values.end(), std::less<int>()), c.sorted);
  }
}

TEST_CASE("linear searches find equal elements") {
  const std::vector<std::string> none;
  EXPECT_FALSE(vorl::c_linear_search(none, std::string("x")));
  const std::vector<std::string> audiences = {"alpha", "beta"};
  EXPECT(vorl::c_linear_search(audiences, std::string("beta")));
  EXPECT_FALSE(vorl::c_linear_search(audiences, std::string("gamma")));
  EXPECT(vorl::linear_search(audiences.begin(), audiences.begin() + 1, std::string("alpha")));
  EXPECT_FALSE(vorl::linear_search(audiences.begin(), audiences.begin() + 1, std::string("beta")));
}

}  // namespace
