#include "util/hash/hash.h"

#include <string>
#include <utility>

#include "testing/test.h"
#include "util/hash/thoroughly.h"
#include "util/vorl/dense_hash_set.h"

namespace {

const size_t kHashOf113 = 0x0170F50358B5D5BF;  // rol(113 * m, 21)

TEST_CASE("util_hash::Hash of no values is 113, of one int the int plus a constant") {
  EXPECT_EQ(util_hash::Hash(), 113u);
  EXPECT_EQ(util_hash::internal::Mix(0, 113), kHashOf113);
  EXPECT_EQ(util_hash::Hash(7), 0x0170F50358B5D5C6u);
  EXPECT_EQ(util_hash::Hash(-7), 0x0170F50358B5D5B8u);
}

TEST_CASE("the hasher chosen for each key type") {
  const std::string s = "key";
  const uint64 thorough = HashStringThoroughly(s.data(), s.size());
  int x = 0;
  const int* p = &x;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);

  // Strings, views and C strings: the thorough string hash.
  EXPECT_EQ(util_hash::internal::ChooseHasher(s), thorough);
  EXPECT_EQ(util_hash::internal::ChooseHasher(StringPiece(s)), thorough);
  const char* c_string = "key";
  EXPECT_EQ(util_hash::internal::ChooseHasher(c_string), thorough);
  // Integers: their value, sign-extended for signed types.
  EXPECT_EQ(util_hash::internal::ChooseHasher(-1), ~size_t{0});
  EXPECT_EQ(util_hash::internal::ChooseHasher(static_cast<unsigned char>(200)),
            200u);
  EXPECT_EQ(util_hash::internal::ChooseHasher(static_cast<unsigned short>(65535)),
            65535u);
  EXPECT_EQ(util_hash::internal::ChooseHasher(123456789012ul), 123456789012u);
  EXPECT_EQ(util_hash::internal::ChooseHasher(123456789012ull), 123456789012u);
  EXPECT_EQ(util_hash::internal::ChooseHasher(-123456789012ll),
            static_cast<size_t>(-123456789012ll));
  // Pointers: the address plus the address shifted right by 6.
  EXPECT_EQ(util_hash::internal::ChooseHasher(p), a + (a >> 6));
}

TEST_CASE("a pair hashes its first member multiplied and rotated") {
  const std::pair<std::string, int> key("abc", 5);
  const size_t h_first = HashStringThoroughly("abc", 3);
  EXPECT_EQ(GoodFastHash<std::pair<std::string, int>>()(key),
            util_hash::internal::Mix(5, h_first));
  EXPECT_EQ(util_hash::internal::ChooseHasher(key),
            util_hash::internal::Mix(5, h_first));
  // Pairs nest.
  typedef std::pair<std::pair<unsigned short, unsigned short>, int> Nested;
  const Nested nested({1, 2}, 3);
  EXPECT_EQ(GoodFastHash<Nested>()(nested),
            util_hash::internal::Mix(3, util_hash::internal::Mix(2, 1)));
}

TEST_CASE("util_hash::Hash depends on the order of its values") {
  const std::string a = "alpha";
  const std::string b = "beta";
  EXPECT_EQ(util_hash::Hash(a, b),
            util_hash::internal::Mix(
                HashStringThoroughly("alpha", 5),
                util_hash::internal::Mix(HashStringThoroughly("beta", 4), 113)));
  EXPECT_NE(util_hash::Hash(a, b), util_hash::Hash(b, a));
  EXPECT_NE(GoodFastHash<std::pair<std::string, std::string>>()({a, b}),
            util_hash::Hash(a, b));
  EXPECT_EQ(util_hash::Hash(1, 2, 3),
            util_hash::internal::Mix(
                1, util_hash::internal::Mix(
                       2, util_hash::internal::Mix(3, 113))));
  EXPECT_EQ(util_hash::Hash(StringPiece("x"), static_cast<unsigned char>(9)),
            util_hash::Hash(std::string("x"), static_cast<unsigned char>(9)));
}

TEST_CASE("GoodFastHash of a C string hashes the bytes before its NUL") {
  const char text[] = "host\0ignored";
  const char* p = text;
  EXPECT_EQ(GoodFastHash<const char*>()(p),
            GoodFastHash<std::string>()(std::string("host")));
}

TEST_CASE("StringHash and StringEq treat strings and views alike") {
  const std::string s = "abc";
  const StringPiece v("abcd", 3);
  const util_hash::StringHash hash;
  const util_hash::StringEq eq;
  EXPECT_EQ(hash(s), hash(v));
  EXPECT_EQ(hash(s), HashStringThoroughly("abc", 3));
  EXPECT(eq(s, v));
  EXPECT(eq(v, s));
  EXPECT(eq(s, s));
  EXPECT(eq(v, v));
  EXPECT_FALSE(eq(s, StringPiece("abcd", 4)));
  EXPECT_FALSE(eq(StringPiece("ab"), s));
  EXPECT_FALSE(eq(s, std::string("abd")));
}

TEST_CASE("a string table is probed by view without building a string") {
  dense_hash_set<std::string, util_hash::StringHash, util_hash::StringEq> set;
  set.set_empty_key(std::string());
  set.insert("alpha");
  set.insert("beta");
  const char buffer[] = "alphabet";
  EXPECT(set.find(StringPiece(buffer, 5)) != set.end());
  EXPECT(set.find(StringPiece(buffer + 5, 3)) == set.end());
  EXPECT(set.find(StringPiece("beta")) != set.end());
}

}  // namespace
