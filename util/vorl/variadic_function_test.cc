#include "util/vorl/variadic_function.h"

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

// A capture target with an implicit conversion, as matcher arguments have.
struct Target {
  Target(int* p) : slot(p) {}  // NOLINT: converts implicitly
  int* slot;
};

// What the target function saw on its last call.
struct Seen {
  std::string text;
  int pattern = 0;
  const Target* const* args = nullptr;
  int n = -1;
  std::vector<int*> slots;
};
Seen seen;

// Stores 10 * (i + 1) into the i-th target; matches when the text is "yes".
bool MatchN(const std::string& text, const int& pattern, const Target* const args[], int n) {
  seen.text = text;
  seen.pattern = pattern;
  seen.args = args;
  seen.n = n;
  seen.slots.clear();
  for (int i = 0; i < n; ++i) {
    seen.slots.push_back(args[i]->slot);
    *args[i]->slot = 10 * (i + 1);
  }
  return text == "yes";
}

// Advances its input past one character.
bool ConsumeN(std::string* input, const int& pattern, const Target* const args[], int n) {
  (void)pattern;
  (void)args;
  seen.n = n;
  if (input->empty()) return false;
  input->erase(0, 1);
  return true;
}

const vorl::VariadicFunction2<bool, const std::string&, const int&, Target, &MatchN> Match;
const vorl::VariadicFunction2<bool, std::string*, const int&, Target, &ConsumeN> Consume;

static_assert(sizeof(Match) == 1);

TEST_CASE("a call without trailing arguments passes a null array and a count of 0") {
  seen = Seen();
  EXPECT(Match("yes", 7));
  EXPECT(seen.args == nullptr);
  EXPECT_EQ(seen.n, 0);
  EXPECT_EQ(seen.pattern, 7);
  EXPECT_FALSE(Match("no", 7));
}

TEST_CASE("trailing arguments reach the function as addresses, in the order written") {
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  seen = Seen();
  EXPECT(Match("yes", 1, &a, &b, &c, &d, &e, &f));
  EXPECT_EQ(seen.n, 6);
  EXPECT_EQ(seen.slots, (std::vector<int*>{&a, &b, &c, &d, &e, &f}));
  EXPECT_EQ(a, 10);
  EXPECT_EQ(f, 60);

  const Target t1(&a), t2(&b), t3(&c);
  EXPECT_FALSE(Match("no", 2, t1, t2, t3));
  REQUIRE_EQ(seen.n, 3);
  // The array holds the addresses of the caller's own argument objects.
  EXPECT(seen.slots[0] == &a);

  int many[32];
  EXPECT(Match("yes", 3, &many[0], &many[1], &many[2], &many[3], &many[4], &many[5], &many[6],
               &many[7], &many[8], &many[9], &many[10], &many[11], &many[12], &many[13],
               &many[14], &many[15], &many[16], &many[17], &many[18], &many[19], &many[20],
               &many[21], &many[22], &many[23], &many[24], &many[25], &many[26], &many[27],
               &many[28], &many[29], &many[30], &many[31]));
  EXPECT_EQ(seen.n, 32);
  EXPECT_EQ(many[31], 320);
}

TEST_CASE("the fixed arguments are passed through unchanged, pointers included") {
  std::string input = "abc";
  int x = 0;
  EXPECT(Consume(&input, 0, &x, &x));
  EXPECT_EQ(input, "bc");
  EXPECT_EQ(seen.n, 2);
  std::string empty;
  EXPECT_FALSE(Consume(&empty, 0));
}

}  // namespace
