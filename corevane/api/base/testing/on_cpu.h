// Runs a test body on a fresh thread pinned to one CPU, for tests of
// per-CPU data. Test code only.
#ifndef COREVANE_API_BASE_TESTING_ON_CPU_H_
#define COREVANE_API_BASE_TESTING_ON_CPU_H_

#include <thread>

#include "corevane/api/base/affinity.h"
#include "testing/test.h"

namespace corevane {
namespace api {
namespace base {
namespace testing {

// Runs body on a new thread pinned to cpu and waits for it.
template <typename F>
void OnCpu(int cpu, F body) {
  std::thread t([&] {
    REQUIRE(internal::SetAffinityOneCpu(cpu));
    body();
  });
  t.join();
}

}  // namespace testing
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TESTING_ON_CPU_H_
