#include "base/tight_enum_cast.h"

#include "base/log_message.h"
#include "testing/death.h"

namespace {

enum class Code { kFirst = 0, kLast = 59 };

}  // namespace

template <>
struct TightEnumRange<Code> {
  static constexpr int kMin = 0;
  static constexpr int kMax = 59;
};

namespace {

TEST_CASE("a value inside the enumeration's range converts silently") {
  EXPECT(tight_enum_test<Code>(0));
  EXPECT(tight_enum_test<Code>(59));
  EXPECT_FALSE(tight_enum_test<Code>(60));
  EXPECT_FALSE(tight_enum_test<Code>(-1));
  EXPECT(tight_enum_cast<Code>(59) == Code::kLast);
}

TEST_CASE("a value outside the range is a FATAL-severity line") {
  EXPECT_DEATH(tight_enum_cast<Code>(60), "enum_cast error for value 60");
  EXPECT_DEATH(tight_enum_cast<Code>(-1), "enum_cast error for value -1");
  // While fatal lines do not end the process, the value is converted anyway.
  testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    printf("%d", static_cast<int>(tight_enum_cast<Code>(61)));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "61");
  EXPECT(r.err.find("enum_cast error for value 61") != std::string::npos);
}

}  // namespace
