#include "base/casts.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>

#include "testing/death.h"
#include "testing/test.h"

namespace {

struct Base {
  virtual ~Base() {}
  int base_field = 1;
};
struct Derived : Base {
  int derived_field = 2;
};
struct MoreDerived : Derived {};
struct Sibling : Base {};

// A base that does not sit at the start of the derived object, so the
// conversion moves the address.
struct Other {
  virtual ~Other() {}
  char pad[24] = {};
};
struct Mixed : Other, Base {};

TEST_CASE("down_cast of a null pointer returns null without a check") {
  Base* null_base = nullptr;
  EXPECT(down_cast<Derived*>(null_base) == nullptr);
  const Base* null_const = nullptr;
  EXPECT(down_cast<const Sibling*>(null_const) == nullptr);
}

TEST_CASE("down_cast returns the object of the target class or of a class derived from it") {
  Derived d;
  Base* b = &d;
  EXPECT(down_cast<Derived*>(b) == &d);
  EXPECT_EQ(down_cast<Derived*>(b)->derived_field, 2);

  MoreDerived md;
  Base* b2 = &md;
  EXPECT(down_cast<Derived*>(b2) == static_cast<Derived*>(&md));

  Mixed mixed;
  Base* inner = &mixed;
  EXPECT(static_cast<void*>(inner) != static_cast<void*>(&mixed));
  EXPECT(down_cast<Mixed*>(inner) == &mixed);
}

TEST_CASE("down_cast keeps constness") {
  const Derived d;
  const Base* b = &d;
  const Derived* back = down_cast<const Derived*>(b);
  EXPECT(back == &d);
  static_assert(std::is_same_v<decltype(down_cast<const Derived*>(b)), const Derived*>);

  const Base& ref = d;
  const Derived& back_ref = down_cast<const Derived&>(ref);
  EXPECT(&back_ref == &d);
}

TEST_CASE("down_cast to the wrong class fails the assertion with the condition, header and signature") {
  Sibling s;
  Base* b = &s;
  const testing::ChildResult r = testing::RunInChild([&] { down_cast<Derived*>(b); });
  EXPECT(r.died());
  EXPECT(r.err.find("f == __null || dynamic_cast<To>(f) != __null") != std::string::npos);
  EXPECT(r.err.find("base/casts") != std::string::npos);
  // The signature names both types (the compiler's layout of it).
  EXPECT(r.err.find("To down_cast(From*) [with To = {anonymous}::Derived*; "
                    "From = {anonymous}::Base]") != std::string::npos);
  EXPECT_MESSAGE(r.err.find("Check failed") == std::string::npos, r.err);
}

TEST_CASE("down_cast of a reference to the wrong class fails with the reference-form text") {
  Sibling s;
  Base& b = s;
  const testing::ChildResult r = testing::RunInChild([&] { down_cast<Derived&>(b); });
  EXPECT(r.died());
  EXPECT(r.err.find("dynamic_cast<typename std::remove_reference<To>::type*>(&f) != __null") !=
         std::string::npos);
  EXPECT(r.err.find("To down_cast(From&) [with To = {anonymous}::Derived&; "
                    "From = {anonymous}::Base]") != std::string::npos);
}

TEST_CASE("implicit_cast makes an implicit conversion explicit") {
  MoreDerived md;
  Base* b = implicit_cast<Base*>(&md);
  EXPECT(b == static_cast<Base*>(&md));

  Mixed mixed;
  Base* inner = implicit_cast<Base*>(&mixed);
  EXPECT(inner == static_cast<Base*>(&mixed));
  EXPECT(static_cast<void*>(inner) != static_cast<void*>(&mixed));

  EXPECT_EQ(implicit_cast<long>(7), 7L);
  EXPECT_EQ(implicit_cast<double>(3), 3.0);
  const Derived* cd = implicit_cast<const Derived*>(static_cast<Derived*>(&md));
  EXPECT(cd == &md);
}

uint64_t Bits(double d) {
  uint64_t u;
  memcpy(&u, &d, sizeof u);
  return u;
}

TEST_CASE("bit_cast reinterprets bytes without changing them") {
  EXPECT_EQ(bit_cast<unsigned long long>(1.0), 0x3FF0000000000000ull);
  EXPECT_EQ(bit_cast<double>(0x3FF0000000000000ull), 1.0);
  EXPECT_EQ(bit_cast<unsigned long long>(-0.0), 0x8000000000000000ull);
  EXPECT_EQ(bit_cast<unsigned int>(1.0f), 0x3F800000u);
  EXPECT_EQ(bit_cast<float>(0x3F800000u), 1.0f);
  EXPECT_EQ(bit_cast<int>(-2.0f), static_cast<int>(0xC0000000u));

  // Round trips keep every bit, negative zero and NaN payloads included.
  const double cases[] = {0.0, -0.0, 1.5, -3.25e300, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min(),
                          bit_cast<double>(0x7FF8000000000123ull),
                          bit_cast<double>(0xFFF0000000000001ull)};
  for (double d : cases) {
    CAPTURE(Bits(d));
    const long long as_int = bit_cast<long long>(d);
    EXPECT_EQ(Bits(bit_cast<double>(as_int)), Bits(d));
    EXPECT_EQ(static_cast<uint64_t>(as_int), Bits(d));
  }
  EXPECT(signbit(bit_cast<double>(bit_cast<long>(-0.0))));

  int x = 5;
  void* p = &x;
  EXPECT_EQ(bit_cast<unsigned long>(p), reinterpret_cast<uintptr_t>(&x));
  EXPECT(bit_cast<int*>(p) == &x);
}

}  // namespace
