#include "corevane/api/base/microq.h"

#include <sched.h>
#include <stdio.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef RidadIdizir RI;

// Scheduler calls answered from a script; set-scheduler calls are kept
// as "tid policy word0 word5 word6" (word 0 in hex).
class SchedulerKernel {
 public:
  SchedulerKernel(long policy, long get_param, std::deque<long> set_results)
      : set_results_(std::move(set_results)) {
    kernel_.SetRawHandler(145, [policy](const FakeKernel::Call&) { return policy; });
    kernel_.SetRawHandler(143, [get_param](const FakeKernel::Call& c) {
      if (get_param == 0) reinterpret_cast<int32_t*>(c.args[1])[0] = 7;
      return get_param;
    });
    kernel_.SetRawHandler(144, [this](const FakeKernel::Call& c) {
      const int32_t* w = reinterpret_cast<const int32_t*>(c.args[2]);
      char text[80];
      snprintf(text, sizeof(text), "%ld %ld %#x %d %d", c.args[0], c.args[1],
               static_cast<uint32_t>(w[0]), w[5], w[6]);
      calls_.push_back(text);
      if (set_results_.empty()) return 0L;
      const long r = set_results_.front();
      set_results_.pop_front();
      return r;
    });
  }
  // The set-scheduler calls so far, separated by "; ", then cleared.
  std::string TakeCalls() {
    std::string out;
    for (const std::string& c : calls_) out += (out.empty() ? "" : "; ") + c;
    calls_.clear();
    return out;
  }

 private:
  FakeKernel kernel_;
  std::deque<long> set_results_;
  std::vector<std::string> calls_;
};

// Detection runs once per process: every case runs in a child of a
// process that never detected.
TEST_CASE("detection tries the old interface, then the new one, and restores the policy") {
  struct Case {
    const char* name;
    long policy, get_param;
    std::deque<long> set_results;
    bool exists;
    const char* calls;
    const char* log;
  };
  const char* kOld = "0 16 0x1 -1 -1";
  const char* kNew = "0 16 0xffffff 0 0";
  const char* kRestore = "0 3 0x7 0 0";
  const Case cases[] = {
      {"old interface", 3, 0, {0, 0}, true, "old; restore", "detected old microq kernel api"},
      {"new interface", 3, 0, {-22, 0, 0}, true, "old; new; restore",
       "detected new microq kernel api"},
      {"no class", 3, 0, {-22, -22}, false, "old; new", ""},
      {"old interface without permission", 3, 0, {-1}, false, "old",
       "microq requires CAP_SYS_NICE"},
      {"new interface without permission", 3, 0, {-22, -1}, false, "old; new",
       "need CAP_SYS_NICE permission"},
      {"no policy", -14, 0, {}, false, "", "cannot get current scheduling policy"},
      {"no parameters", 3, -14, {}, false, "", "cannot get current sched param"},
      {"restore fails", 3, 0, {0, -22}, true, "old; restore",
       "failed to restore normal scheduling policy"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    SchedulerKernel kernel(c.policy, c.get_param, c.set_results);
    const ::testing::ChildResult r = ::testing::RunInChild([&] {
      const bool exists = RI::ExtensionExists();
      printf("%d|%s", exists, kernel.TakeCalls().c_str());
    });
    std::string calls = c.calls;
    for (const auto& [word, text] : {std::pair{"old", kOld}, {"new", kNew},
                                     {"restore", kRestore}}) {
      const size_t at = calls.find(word);
      if (at != std::string::npos) calls.replace(at, strlen(word), text);
    }
    EXPECT_EQ(r.out, std::to_string(c.exists) + "|" + calls);
    EXPECT_MESSAGE(r.err.find(c.log) != std::string::npos, r.err);
  }
}

TEST_CASE("activation builds the parameter block of the kernel's interface") {
  const ::base::Duration us = ::base::Microseconds(1);
  const ::base::Duration p1000 = 1000 * us;
  struct Case {
    const char* name;
    std::deque<long> detection;  // set-scheduler results of the probes
    bool with_period, with_runtime;
    ::base::Duration period, runtime;
    long result;  // of the activation call
    bool ok;
    const char* call;
    const char* log;
  };
  const std::deque<long> kOld = {0, 0};
  const std::deque<long> kNew = {-22, 0, 0};
  const Case cases[] = {
      {"old, 5 and 1 us", kOld, true, true, 5 * us, us, 0, true, "42 16 0x1 5000 1000", ""},
      {"old, defaults", kOld, false, false, us, us, 0, true, "42 16 0x1 -1 -1", ""},
      {"new, period only", kNew, true, false, p1000, us, 0, true, "42 16 0x3e8ffff 0 0", ""},
      {"new, defaults", kNew, false, false, us, us, 0, true, "42 16 0xffffffff 0 0", ""},
      {"new, widest", kNew, true, true, 65534 * us, 1999 * us / 1000, 0, true,
       "42 16 0xfffe0001 0 0", ""},
      {"period too long", kNew, true, true, 65535 * us, us, 0, false, "",
       "period 65535us out of range"},
      {"negative runtime", kOld, true, true, us, -1 * us, 0, false, "",
       "runtime -1us out of range"},
      {"kernel refuses", kNew, true, true, p1000, us, -22, false, "42 16 0x3e80001 0 0",
       "failed to set scheduling parameters, error code -22"},
      {"no class", {-22, -22}, false, false, us, us, 0, false, "",
       "failed to set scheduling parameters, not supported by kernel or no CAP_SYS_NICE "
       "permission"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    std::deque<long> results = c.detection;
    results.push_back(c.result);
    SchedulerKernel kernel(0, 0, results);
    const ::testing::ChildResult r = ::testing::RunInChild([&] {
      RI::ExtensionExists();
      kernel.TakeCalls();
      const bool ok = RI::ActivateInternal(42, c.with_period ? &c.period : nullptr,
                                           c.with_runtime ? &c.runtime : nullptr);
      printf("%d|%s", ok, kernel.TakeCalls().c_str());
    });
    EXPECT_EQ(r.out, std::to_string(c.ok) + "|" + c.call);
    EXPECT_MESSAGE(r.err.find(c.log) != std::string::npos, r.err);
  }
}

TEST_CASE("ActivateMicroq passes both durations or neither") {
  SchedulerKernel kernel(0, 0, {-22, 0, 0, 0, 0});
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    RI::ExtensionExists();
    kernel.TakeCalls();
    const bool defaults = RI::ActivateMicroq(9);
    const bool given = RI::ActivateMicroq(9, ::base::Microseconds(3), ::base::Microseconds(2));
    printf("%d %d|%s", defaults, given, kernel.TakeCalls().c_str());
  });
  EXPECT_EQ(r.out, "1 1|9 16 0xffffffff 0 0; 9 16 0x30002 0 0");
}

TEST_CASE("NormalScheduling sets policy 0 with an empty block") {
  SchedulerKernel kernel(0, 0, {0, -1});
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    const bool first = RI::NormalScheduling(42);
    const bool second = RI::NormalScheduling(43);
    printf("%d %d|%s", first, second, kernel.TakeCalls().c_str());
  });
  EXPECT_EQ(r.out, "1 0|42 0 0 0 0; 43 0 0 0 0");
  EXPECT(r.err.find("failed to set normal scheduling policy, error code -1") !=
         std::string::npos);
}

TEST_CASE("on this machine's kernel the class does not exist and the policy is unchanged") {
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    const int before = sched_getscheduler(0);
    printf("%d %d", RI::ExtensionExists(), sched_getscheduler(0) == before);
  });
  EXPECT_EQ(r.out, "0 1");
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
