#include "base/rate_limited_logging.h"

#include <string>
#include <vector>

#include "base/time/time.h"
#include "testing/death.h"

namespace {

// The 1-based occurrences, out of count, at which state.ShouldLog(arg) is
// true.
template <typename State, typename Arg>
std::vector<int> Logged(State* state, Arg arg, int count) {
  std::vector<int> logged;
  for (int i = 1; i <= count; ++i) {
    if (state->ShouldLog(arg)) logged.push_back(i);
  }
  return logged;
}

TEST_CASE("the rate-limit states pick their occurrences") {
  base::internal::LogEveryNState every3;
  EXPECT_EQ(Logged(&every3, 3, 7), (std::vector<int>{1, 4, 7}));
  base::internal::LogEveryNState every0;
  EXPECT(Logged(&every0, 0, 5).empty());
  base::internal::LogFirstNState first2;
  EXPECT_EQ(Logged(&first2, 2, 5), (std::vector<int>{1, 2}));
  EXPECT_EQ(first2.counter, 2);
  base::internal::LogEveryPow2State pow2;
  EXPECT_EQ(Logged(&pow2, 0, 9), (std::vector<int>{1, 2, 4, 8}));
}

TEST_CASE("every-N-seconds logs the first occurrence, then after the interval") {
  base::internal::LogEveryNSecState state;
  EXPECT(state.ShouldLog(1000.0));
  EXPECT_FALSE(state.ShouldLog(1000.0));
  EXPECT_EQ(state.counter, 2);
  const int64 now = base::ToUnixMicros(base::Now());
  EXPECT_GT(state.next_log_time, now + 999 * 1000000LL);
  // Once the interval has passed, the next occurrence logs again.
  state.next_log_time = now - 1;
  EXPECT(state.ShouldLog(1.5));
  EXPECT_GE(state.next_log_time, now + 1500000);
}

TEST_CASE("lossy increments return the value they replaced") {
  int counter = 4;
  EXPECT_EQ(base::internal::LossyIncrement(&counter), 4);
  EXPECT_EQ(counter, 5);
}

TEST_CASE("rate-limited statements log their chosen occurrences with the count") {
  testing::ChildResult r = testing::RunInChild([] {
    for (int i = 0; i < 7; ++i) {
      LOG_EVERY_N(WARNING, 3) << "every third, occurrence " << base_logging::Legacy_Counter;
    }
    for (int i = 0; i < 5; ++i) LOG_FIRST_N(WARNING, 2) << "first " << base_logging::Legacy_Counter;
    for (int i = 0; i < 9; ++i) LOG_EVERY_POW_2(WARNING) << "pow " << base_logging::Legacy_Counter;
    for (int i = 0; i < 3; ++i) LOG_EVERY_N_SEC(WARNING, 1000) << "timed";
    if (false) LOG_EVERY_N(WARNING, 1) << "never";  // one statement, as an if body
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const char* expected[] = {"] every third, occurrence 1\n", "] every third, occurrence 4\n",
                            "] every third, occurrence 7\n", "] first 1\n", "] first 2\n",
                            "] pow 1\n", "] pow 2\n", "] pow 4\n", "] pow 8\n", "] timed\n"};
  size_t position = 0;
  for (const char* line : expected) {
    CAPTURE(line);
    const size_t found = r.err.find(line, position);
    EXPECT_NE(found, std::string::npos);
    if (found != std::string::npos) position = found;
  }
  EXPECT_EQ(r.err.find("occurrence 2"), std::string::npos);
  EXPECT_EQ(r.err.find("] first 3"), std::string::npos);
  EXPECT_EQ(r.err.find("] pow 3"), std::string::npos);
  EXPECT_EQ(r.err.find("timed", r.err.find("] timed") + 7), std::string::npos);
  EXPECT_EQ(r.err.find("never"), std::string::npos);
}

}  // namespace
