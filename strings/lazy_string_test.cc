#include "strings/lazy_string.h"

#include <string>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

using strings::LazyString;

TEST_CASE("An unset LazyString reads as the shared empty string") {
  LazyString a;
  LazyString b;
  EXPECT(a.empty());
  EXPECT(&a.get() == &LazyString::EmptyString());
  EXPECT(&a.get() == &b.get());
  EXPECT(a.Equals(b));
  a.set("x");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a.get(), "x");
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(b.Equals(a));
  a.set("");
  // A set empty string equals an unset value, both ways.
  EXPECT(a.empty());
  EXPECT(a.Equals(b));
  EXPECT(b.Equals(a));
  a.clear();
  EXPECT(&a.get() == &LazyString::EmptyString());
}

TEST_CASE("LazyString copies are deep and reset when the source is unset") {
  LazyString a;
  a.set("text");
  LazyString b(a);
  a.set("changed");
  EXPECT_EQ(b.get(), "text");
  b = b;
  EXPECT_EQ(b.get(), "text");
  LazyString unset;
  b = unset;
  EXPECT(&b.get() == &LazyString::EmptyString());
  b.CopyFrom(a);
  EXPECT(b.Equals(a));
  // A view of the value itself can be set back into it.
  b.set(StringPiece(b.get()).substr(1, 3));
  EXPECT_EQ(b.get(), "han");
}

TEST_CASE("The shared empty string is created once across threads") {
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &LazyString::EmptyString(); });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string* s : seen) EXPECT(s == &LazyString::EmptyString());
}

}  // namespace
