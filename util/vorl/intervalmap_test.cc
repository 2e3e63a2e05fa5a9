#include "util/vorl/intervalmap.h"

#include <stdint.h>

#include <limits>
#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

using Map = vorl::IntervalMap<uint32_t, char>;

// The map's value for every key in [0, n), '.' where unmapped.
std::string Picture(const Map& m, uint32_t n = 12) {
  std::string out;
  for (uint32_t k = 0; k < n; ++k) {
    char v = '?';
    out += m.Lookup(k, &v) ? v : '.';
  }
  return out;
}

TEST_CASE("an empty map maps nothing and leaves the output alone") {
  Map m;
  char v = 'z';
  EXPECT_FALSE(m.Lookup(0, &v));
  EXPECT_FALSE(m.Lookup(std::numeric_limits<uint32_t>::max(), &v));
  EXPECT_EQ(v, 'z');
}

TEST_CASE("Set and Erase overwrite and cut back what they cover") {
  struct Op {
    bool set;
    uint32_t start, end;
    char value;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    const char* picture;
  };
  const Case cases[] = {
      {"one range, end exclusive", {{true, 0, 10, 'a'}}, "aaaaaaaaaa.."},
      {"a range inside another splits it", {{true, 0, 10, 'a'}, {true, 3, 6, 'b'}}, "aaabbbaaaa.."},
      {"adjacent equal ranges", {{true, 0, 5, 'a'}, {true, 5, 10, 'a'}}, "aaaaaaaaaa.."},
      {"a range over three cuts the outer two",
       {{true, 0, 3, 'a'}, {true, 3, 6, 'b'}, {true, 6, 10, 'd'}, {true, 2, 8, 'c'}},
       "aaccccccdd.."},
      {"erasing the middle", {{true, 0, 10, 'a'}, {false, 3, 6, 0}}, "aaa...aaaa.."},
      {"erasing where nothing is", {{true, 0, 3, 'a'}, {false, 5, 9, 0}}, "aaa........."},
      {"erasing across two ranges", {{true, 1, 4, 'a'}, {true, 6, 9, 'b'}, {false, 2, 7, 0}},
       ".a.....bb..."},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    Map m;
    for (const Op& op : c.ops) {
      if (op.set) {
        m.Set(op.start, op.end, op.value);
      } else {
        m.Erase(op.start, op.end);
      }
    }
    EXPECT_EQ(Picture(m), c.picture);
  }
}

TEST_CASE("IsEmptyInterval tells whether a range overlaps a stored one") {
  Map m;
  EXPECT(m.IsEmptyInterval(0, 100));
  m.Set(3, 6, 'a');  // [3, 6)
  struct Case {
    uint32_t start, end;
    bool empty;
  } cases[] = {{0, 3, true}, {6, 9, true}, {0, 4, false}, {5, 9, false},
               {4, 5, false}, {0, 100, false}};
  for (const Case& c : cases) {
    CAPTURE(c.start);
    CAPTURE(c.end);
    EXPECT_EQ(m.IsEmptyInterval(c.start, c.end), c.empty);
  }
}

TEST_CASE("the largest key can never be mapped") {
  Map m;
  const uint32_t max = std::numeric_limits<uint32_t>::max();
  m.Set(max - 2, max, 'x');
  char v = 0;
  EXPECT(m.Lookup(max - 1, &v));
  EXPECT_FALSE(m.Lookup(max, &v));
}

TEST_CASE("an empty or reversed range is fatal") {
  EXPECT_DEATH(Map().Set(5, 5, 'a'), "Check failed: start < end ");
  EXPECT_DEATH(Map().Erase(7, 3), "Check failed: start < end ");
}

}  // namespace
