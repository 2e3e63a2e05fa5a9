#include "base/malloc_extension.h"

#include <stdlib.h>

#include <set>

#include "base/dynamic_annotations.h"
#include "testing/test.h"

namespace {

// Rejects the blocks it was told about, for every kind of verification.
class RejectingExtension : public MallocExtension {
 public:
  std::set<const void*> rejected;
  bool VerifyAllMemory() override { return rejected.empty(); }
  bool VerifyNewMemory(const void* p) override { return rejected.count(p) == 0; }
  bool VerifyArrayNewMemory(const void* p) override { return rejected.count(p) == 0; }
  bool VerifyMallocMemory(const void* p) override { return rejected.count(p) == 0; }
};

TEST_CASE("the default extension accepts every block") {
  int x;
  EXPECT(VerifyAllMemory());
  EXPECT(VerifyNewMemory(&x));
  EXPECT(VerifyArrayNewMemory(nullptr));
  EXPECT(VerifyMallocMemory(&x));
  EXPECT(MallocExtension::instance() == MallocExtension::instance());
}

TEST_CASE("a registered extension answers the verifications until replaced") {
  int a, b;
  RejectingExtension rejecting;
  rejecting.rejected.insert(&a);
  MallocExtension* const previous = MallocExtension::instance();
  MallocExtension::Register(&rejecting);
  EXPECT(MallocExtension::instance() == &rejecting);
  EXPECT_FALSE(VerifyNewMemory(&a));
  EXPECT_FALSE(VerifyArrayNewMemory(&a));
  EXPECT_FALSE(VerifyMallocMemory(&a));
  EXPECT_FALSE(VerifyAllMemory());
  EXPECT(VerifyNewMemory(&b));
  MallocExtension::Register(previous);
  EXPECT(VerifyNewMemory(&a));
}

TEST_CASE("RUNNING_ON_VALGRIND set to anything but 0 means running under Valgrind") {
  struct Case {
    const char* value;  // null: unset
    int expected;
  };
  const Case cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"yes", 1}, {"", 1}};
  const int first = RunningOnValgrind();
  for (const Case& c : cases) {
    CAPTURE(c.value == nullptr ? "(unset)" : c.value);
    if (c.value == nullptr) {
      unsetenv("RUNNING_ON_VALGRIND");
    } else {
      setenv("RUNNING_ON_VALGRIND", c.value, 1);
    }
    EXPECT_EQ(GetRunningOnValgrind(), c.expected);
    // The cached answer is the first one, whatever the environment says now.
    EXPECT_EQ(RunningOnValgrind(), first);
  }
  unsetenv("RUNNING_ON_VALGRIND");
}

}  // namespace
