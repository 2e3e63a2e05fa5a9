#include "base/malloc_extension.h"

#include <stdlib.h>

#include <map>
#include <set>
#include <string>

#include "base/dynamic_annotations.h"
#include "base/profile.h"
#include "testing/death.h"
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

// Collects what the profile operations write.
class StringWriter : public MallocExtensionWriter {
 public:
  std::string text;
  void Write(const char* t, int length) override { text.append(t, static_cast<size_t>(length)); }
};

// A profile of two samples.
class TwoSamples : public base::Profile {
 public:
  std::string old_format_title() const override { return "heap_v2/524288"; }
  void Iterate(void* arg, void (*callback)(void* arg, const Entry& entry)) const override {
    static void* const stack[2] = {reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x5678)};
    Entry e;
    e.sum = 96;
    e.count = 3;
    e.depth = 2;
    e.stack = stack;
    callback(arg, e);
    e.sum = 4;
    e.count = 1;
    e.depth = 0;
    callback(arg, e);
  }
};

class ProfilingExtension : public MallocExtension {
 public:
  base::Profile* ReadProfile(ProfileType type) override {
    return type == kHeapSample ? new TwoSamples : nullptr;
  }
  Ownership GetOwnership(const void*) override { return kNotOwned; }
};

TEST_CASE("the default extension reports nothing and supports nothing") {
  MallocExtension* e = MallocExtension::instance();
  size_t value = 7;
  EXPECT_FALSE(e->GetNumericProperty("generic.current_allocated_bytes", &value));
  EXPECT_FALSE(e->SetNumericProperty("x", 1));
  EXPECT(e->GetMemoryReleaseRate() == -1.0);
  EXPECT(e->GetEstimatedAllocatedSize(100) == 100);
  EXPECT(e->GetOwnership(&value) == MallocExtension::kUnknownOwnership);
  EXPECT(e->GetAllocatedSize(&value) == 0);
  EXPECT(e->ReadProfile(MallocExtension::kHeapSample) == nullptr);
  EXPECT(e->StartAllocationProfile() == nullptr);
  EXPECT(e->ReleaseCPUMemory(0) == 0);
  std::map<std::string, MallocExtension::Property> properties = {{"x", {}}};
  e->GetProperties(MallocExtension::kSummary, &properties);
  EXPECT(properties.empty());
  int blocks = 5;
  size_t total = 5;
  int histogram[64];
  histogram[63] = 9;
  EXPECT(MallocMemoryStats(&blocks, &total, histogram));
  EXPECT(blocks == 0);
  EXPECT(total == 0);
  EXPECT(histogram[63] == 0);
  char buffer[1] = {'z'};
  MallocExtension_GetStats(buffer, 1);
  EXPECT(buffer[0] == '\0');
  EXPECT_DEATH(e->GetStats(buffer, 0), "length > 0");

  struct Case {
    void (MallocExtension::*op)(MallocExtensionWriter*);
    const char* label;
  } cases[] = {
      {&MallocExtension::GetHeapSample, "heapz"},
      {&MallocExtension::GetHeapGrowthStacks, "growthz"},
      {&MallocExtension::GetFragmentationProfile, "fragmentationz"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.label);
    StringWriter writer;
    (e->*c.op)(&writer);
    EXPECT(writer.text.rfind(std::string(c.label) +
                                 " profiles not supported by this malloc implementation.\n",
                             0) == 0);
  }
}

TEST_CASE("a profile prints its totals, one line per sample, then the address map") {
  ProfilingExtension profiling;
  StringWriter writer;
  profiling.GetHeapSample(&writer);
  const std::string expected_head =
      "heap profile:      4:      100 [     4:      100] @ heap_v2/524288\n"
      "     3:       96 [     3:       96] @ 0x1234 0x5678\n"
      "     1:        4 [     1:        4] @\n";
  EXPECT(writer.text.substr(0, expected_head.size()) == expected_head);
  EXPECT(writer.text.size() > expected_head.size());  // the address map follows
  StringWriter growth;
  profiling.GetHeapGrowthStacks(&growth);
  EXPECT(growth.text.rfind("growthz profiles not supported", 0) == 0);
  EXPECT_DEATH(profiling.GetAllocatedSize(&writer), "GetOwnership(p) != kNotOwned");
}

}  // namespace
