#include "util/vorl/switch.h"

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

// Records every call it receives; returns ten times the index.
struct Recorder {
  std::vector<int>* calls;
  template <int K>
  int operator()(std::integral_constant<int, K>) const {
    calls->push_back(K);
    return 10 * K;
  }
};

TEST_CASE("switch_index calls the callable once with each index of the range") {
  struct Case {
    int from, to, idx;
  };
  const Case cases[] = {{0, 2, 0}, {0, 2, 1}, {0, 4, 0}, {0, 4, 1},
                        {0, 4, 2}, {0, 4, 3}, {3, 4, 3}, {-2, 6, -2},
                        {-2, 6, 5}, {0, 8, 7}};
  for (const Case& c : cases) {
    CAPTURE(c.from);
    CAPTURE(c.to);
    CAPTURE(c.idx);
    std::vector<int> calls;
    Recorder r{&calls};
    int result = 0;
    if (c.from == 0 && c.to == 2) result = vorl::switch_index<0, 2>(r, c.idx);
    if (c.from == 0 && c.to == 4) result = vorl::switch_index<0, 4>(r, c.idx);
    if (c.from == 3 && c.to == 4) result = vorl::switch_index<3, 4>(r, c.idx);
    if (c.from == -2 && c.to == 6) result = vorl::switch_index<-2, 6>(r, c.idx);
    if (c.from == 0 && c.to == 8) result = vorl::switch_index<0, 8>(r, c.idx);
    REQUIRE_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], c.idx);
    EXPECT_EQ(result, 10 * c.idx);
  }
}

TEST_CASE("switch_index returns the callable's result unchanged") {
  auto name = [](auto k) -> std::string {
    return std::string(static_cast<size_t>(decltype(k)::value) + 1, 'x');
  };
  EXPECT_EQ(vorl::switch_index<0, 4>(name, 0), "x");
  EXPECT_EQ(vorl::switch_index<0, 4>(name, 3), "xxxx");
}

TEST_CASE("switch_index passes an rvalue callable on as an rvalue") {
  struct RvalueOnly {
    int operator()(std::integral_constant<int, 0>) && { return 1; }
    int operator()(std::integral_constant<int, 1>) && { return 2; }
    int operator()(std::integral_constant<int, 0>) & { return -1; }
    int operator()(std::integral_constant<int, 1>) & { return -2; }
  };
  EXPECT_EQ(vorl::switch_index<0, 2>(RvalueOnly(), 1), 2);
  RvalueOnly lvalue;
  EXPECT_EQ(vorl::switch_index<0, 2>(lvalue, 1), -2);
}

TEST_CASE("switch_index stops the process on an index outside the range") {
  std::vector<int> calls;
  Recorder r{&calls};
  struct Case {
    int to, idx;
    const char* text;
  };
  const Case cases[] = {
      {2, 2, "Check failed: idx < To (2 vs. 2) "},
      {2, -1, "Check failed: idx >= From (-1 vs. 0) "},
      {4, 4, "Check failed: idx < To (4 vs. 4) "},
      {4, -7, "Check failed: idx >= From (-7 vs. 0) "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.idx);
    if (c.to == 2) {
      EXPECT_DEATH((vorl::switch_index<0, 2>(r, c.idx)), c.text);
    } else {
      EXPECT_DEATH((vorl::switch_index<0, 4>(r, c.idx)), c.text);
    }
  }
  EXPECT_DEATH((vorl::switch_index<0, 2>(r, 5)), "switch.h:");
  EXPECT(calls.empty());
}

TEST_CASE("the last arm of a flat switch checks its index") {
  std::vector<int> calls;
  Recorder r{&calls};
  using vorl::internal_switch::Index;
  EXPECT_DEATH(
      (vorl::internal_switch::switch_impl<int, 0>(r, Index<0>(), Index<2>(), 9)),
      "Check failed: idx == From + 1 (9 vs. 1) ");
  EXPECT_DEATH(
      (vorl::internal_switch::switch_impl<int, 0>(r, Index<0>(), Index<4>(), -3)),
      "Check failed: idx == From + 3 (-3 vs. 3) ");
  // The last index itself passes the check.
  EXPECT_EQ((vorl::internal_switch::switch_impl<int, 0>(r, Index<0>(), Index<4>(), 3)),
            30);
}

}  // namespace
