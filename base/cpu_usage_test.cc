#include "base/cpu_usage.h"

#include <unistd.h>

#include "testing/test.h"

namespace {

TEST_CASE("CPU time grows while the thread computes") {
  const base::Duration process_before = base::CPUUsage();
  const base::Duration thread_before = base::ThreadCPUUsage();
  volatile unsigned sink = 0;
  for (unsigned i = 0; i < 50000000; ++i) sink = sink + i;
  EXPECT(base::ThreadCPUUsage() > thread_before);
  EXPECT(base::CPUUsage() > process_before);
  EXPECT(base::CPUUsage(getpid()) >= base::ThreadCPUUsage());
  EXPECT(base::ReapedCPUUsage() >= base::ZeroDuration());
}

TEST_CASE("a process that does not exist has no CPU time") {
  EXPECT(base::CPUUsage(2147483600) == base::ZeroDuration());
}

TEST_CASE("the process started before now and after the machine booted") {
  const base::Time started = base::ProcessStartTime();
  const base::Time now = base::Now();
  EXPECT(started <= now);
  // This binary has not been running for an hour.
  EXPECT(now - started < base::Seconds(int64_t{3600}));
}

}  // namespace
