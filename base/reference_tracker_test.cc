#include "base/reference_tracker.h"

#include <vector>

#include "base/macros.h"
#include "testing/death.h"

namespace {

ATTRIBUTE_NOINLINE void RefFrom(base::ReferenceTracker* tracker, const void* holder) {
  tracker->Ref(holder);
  __asm__ volatile("");  // keeps this frame on the stack
}

TEST_CASE("the tracker keeps the stack of each holder that still has a reference") {
  base::ReferenceTracker tracker;
  int a = 0, b = 0;
  RefFrom(&tracker, &b);
  RefFrom(&tracker, &a);
  std::vector<std::vector<void*>> traces;
  tracker.GetReferenceTraces(&traces);
  EXPECT_EQ(traces.size(), 2u);
  tracker.Unref(&a);
  traces.clear();
  tracker.GetReferenceTraces(&traces);
  REQUIRE_EQ(traces.size(), 1u);
  // b's stack starts in RefFrom, which called Ref.
  REQUIRE_GE(traces[0].size(), 2u);
  EXPECT_LE(traces[0].size(), 30u);
  const char* pc = static_cast<const char*>(traces[0][0]);
  const char* ref_from = reinterpret_cast<const char*>(&RefFrom);
  EXPECT(pc > ref_from);
  EXPECT(pc < ref_from + 256);
  tracker.Unref(&b);
}

TEST_CASE("traces come in ascending order of holder address") {
  base::ReferenceTracker tracker;
  char holders[3] = {};
  tracker.Ref(&holders[2]);
  RefFrom(&tracker, &holders[0]);
  std::vector<std::vector<void*>> traces;
  tracker.GetReferenceTraces(&traces);
  REQUIRE_EQ(traces.size(), 2u);
  // The RefFrom frame appears only in the first holder's trace.
  const char* ref_from = reinterpret_cast<const char*>(&RefFrom);
  const char* first = static_cast<const char*>(traces[0][0]);
  EXPECT(first > ref_from);
  EXPECT(first < ref_from + 256);
}

TEST_CASE("a second reference, or an unref without one, is fatal") {
  int holder = 0;
  EXPECT_DEATH(
      {
        base::ReferenceTracker tracker;
        tracker.Ref(&holder);
        tracker.Ref(&holder);
      },
      "Already have a ref from 0x");
  EXPECT_DEATH(
      {
        base::ReferenceTracker tracker;
        tracker.Unref(&holder);
      },
      "No ref from 0x");
}

}  // namespace
