#include "util/vorl/comparators.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "testing/test.h"
#include "util/vorl/object_factory.h"
#include "util/vorl/singleton.h"

namespace {

typedef std::pair<std::string, long long> Count;

TEST_CASE("a chain orders by count descending, then by key ascending") {
  std::vector<Count> counts = {{"b", 5}, {"a", 5}, {"c", 7}};
  const auto by_count_then_key =
      vorl::ChainComparators(vorl::OrderBy<vorl::Second, vorl::Greater>(),
                             vorl::OrderBy<vorl::First, vorl::Less>());
  std::sort(counts.begin(), counts.end(), by_count_then_key);
  EXPECT_EQ(counts, (std::vector<Count>{{"c", 7}, {"a", 5}, {"b", 5}}));

  struct Case {
    Count a, b;
    int compare;
  };
  const Case cases[] = {
      {{"a", 5}, {"a", 5}, 0},  {{"a", 7}, {"b", 5}, -1}, {{"b", 5}, {"a", 7}, 1},
      {{"a", 5}, {"b", 5}, -1}, {{"b", 5}, {"a", 5}, 1},  {{"x", -1}, {"x", 3}, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.a.first);
    CAPTURE(c.b.first);
    EXPECT_EQ(by_count_then_key.Compare(c.a, c.b), c.compare);
    EXPECT_EQ(by_count_then_key(c.a, c.b), c.compare < 0);
  }
}

TEST_CASE("later comparators of a chain run only on ties, at most twice each") {
  int calls = 0;
  struct CountingLess {
    int* calls;
    bool operator()(int a, int b) const {
      ++*calls;
      return a < b;
    }
  };
  const auto chain = vorl::ChainComparators(vorl::Less(), CountingLess{&calls});
  EXPECT_EQ(chain.Compare(1, 2), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(chain.Compare(2, 2), 0);
  EXPECT_EQ(calls, 2);
}

TEST_CASE("ordering by the first member ignores the second") {
  const vorl::OrderBy<vorl::First, vorl::Less> by_first;
  const std::pair<std::string, int> a2("a", 2), a1("a", 1), b0("b", 0);
  EXPECT_FALSE(by_first(a2, a1));
  EXPECT_FALSE(by_first(a1, a2));
  EXPECT(by_first(a1, b0));
  EXPECT_EQ(&vorl::First()(a2), &a2.first);
  EXPECT_EQ(&vorl::Second()(a2), &a2.second);
  EXPECT(vorl::Greater()(3LL, -4LL));
  EXPECT_FALSE(vorl::Greater()(-4LL, 3LL));
}

class Selector {
 public:
  explicit Selector(std::string key) : key_(std::move(key)) {}
  const std::string& tag_key() const { return key_; }

 private:
  std::string key_;
};

TEST_CASE("ordering by a getter compares what the member function returns") {
  std::vector<Selector> selectors = {Selector("zone"), Selector("host"), Selector("job")};
  const auto by_key = vorl::OrderByGetter(&Selector::tag_key);
  EXPECT_FALSE(std::is_sorted(selectors.begin(), selectors.end(), by_key));
  std::stable_sort(selectors.begin(), selectors.end(), by_key);
  EXPECT_EQ(selectors[0].tag_key(), "host");
  EXPECT_EQ(selectors[2].tag_key(), "zone");
  const auto by_length = vorl::OrderByProperty(
      [](const std::string& s) { return s.size(); });
  EXPECT(by_length(std::string("ab"), std::string("abc")));
}

struct PlainRecord {
  int a;
  double b;
  void* c;
};

TEST_CASE("the trivial factory value-initialises and ignores a null delete") {
  TrivialFactory<PlainRecord> factory;
  PlainRecord* r = factory.New();
  EXPECT_EQ(r->a, 0);
  EXPECT_EQ(r->b, 0.0);
  EXPECT(r->c == nullptr);
  factory.Delete(r);
  factory.Delete(nullptr);
  ObjectFactory<PlainRecord>* shared = Singleton<TrivialFactory<PlainRecord>>::get();
  EXPECT(shared == Singleton<TrivialFactory<PlainRecord>>::get());
  shared->Delete(shared->New());
}

}  // namespace
