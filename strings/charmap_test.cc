#include "strings/charmap.h"

#include "testing/test.h"

namespace {

TEST_CASE("Charmap membership, emptiness and intersection") {
  constexpr Charmap digits("0123456789");
  constexpr Charmap letters("abcXYZ");
  constexpr Charmap high("\x80\xff");
  constexpr Charmap with_nul("a\0", 2);
  static_assert(digits.contains('5'));
  EXPECT(digits.contains('0'));
  EXPECT_FALSE(digits.contains('a'));
  EXPECT(high.contains(0x80));
  EXPECT(high.contains(0xFF));
  EXPECT_FALSE(high.contains(0x7F));
  EXPECT(with_nul.contains(0));
  EXPECT(Charmap().IsZero());
  EXPECT(Charmap("").IsZero());
  EXPECT_FALSE(digits.IsZero());
  EXPECT_FALSE(digits.IntersectsWith(letters));
  EXPECT(letters.IntersectsWith(Charmap("Z")));
  EXPECT(high.IntersectsWith(Charmap("\xff")));
  EXPECT_FALSE(Charmap().IntersectsWith(Charmap()));
}

}  // namespace
