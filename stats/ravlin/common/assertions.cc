#include "stats/ravlin/common/assertions.h"

#include <atomic>

#include "base/logging.h"
#include "base/stats_counter.h"
#include "strings/substitute.h"

namespace stats_ravlin {
namespace common {
namespace {

base::StatsCounter num_assertions(base::LINKER_INITIALIZED);
std::atomic<bool> assertions_are_fatal{false};

}  // namespace

void MakeAssertionsFatal() { assertions_are_fatal.store(true, std::memory_order_relaxed); }

bool AssertionsAreFatal() { return assertions_are_fatal.load(std::memory_order_relaxed); }

int64 NumAssertionFailures() { return num_assertions.value(); }

namespace internal {

bool ShouldLogError() {
  // The increment and the read-back are two steps: under contention two
  // failures may read the same count, which only blurs the rate limit.
  num_assertions.Add(1);
  const int64 n = num_assertions.value();
  return n < 100 || (n & (n - 1)) == 0;
}

void LogRavlinAssertion(StringPiece message) {
  ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream() << message;
  CHECK(!AssertionsAreFatal()) << message;
}

void DoDcheckHelper(const char* file, int line, const char* text) {
  if (!ShouldLogError()) return;
  LogRavlinAssertion(strings::Substitute("[$0:$1] Failed RAVLIN_DCHECK($2)", file, line, text));
}

RavlinDfatalLogger::~RavlinDfatalLogger() {
  if (!ShouldLogError()) return;
  LogRavlinAssertion(
      strings::Substitute("[$0:$1] RAVLIN_LOG_DFATAL() $2", file_, line_, out_.str()));
}

}  // namespace internal
}  // namespace common
}  // namespace stats_ravlin
