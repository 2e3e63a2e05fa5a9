#include "base/hidden_pointer.h"

#include <stdint.h>
#include <string.h>

#include "testing/test.h"

namespace {

uint64_t StoredWord(const void* hidden) {
  uint64_t word;
  memcpy(&word, hidden, sizeof word);
  return word;
}

TEST_CASE("HiddenPointer gives back the address it was given, null included") {
  int x = 0;
  static const char text[] = "published";
  const HiddenPointer<int> a(&x);
  const HiddenPointer<const void> b(text);
  const HiddenPointer<const void> null(nullptr);
  EXPECT(a.get() == &x);
  EXPECT(b.get() == text);
  EXPECT(null.get() == nullptr);
  static_assert(sizeof(HiddenPointer<int>) == 8);
}

TEST_CASE("the stored word is never the address itself and one mask serves every type") {
  int x = 0;
  double y = 0;
  const HiddenPointer<int> a(&x);
  const HiddenPointer<double> b(&y);
  const HiddenPointer<const void> null(nullptr);
  const uint64_t mask = StoredWord(&null);
  EXPECT_NE(mask, 0u);
  EXPECT_NE(StoredWord(&a), reinterpret_cast<uintptr_t>(&x));
  EXPECT_EQ(StoredWord(&a) ^ mask, reinterpret_cast<uintptr_t>(&x));
  EXPECT_EQ(StoredWord(&b) ^ mask, reinterpret_cast<uintptr_t>(&y));
}

}  // namespace
