#include "thread/default_domain.h"

#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scheduling/scheduler.h"
#include "base/sysinfo.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "thread/fiber_flags.h"
#include "testing/death.h"
#include "testing/log_lines.h"

namespace thread {
namespace {

using corevane::api::base::testing::FakeKernel;

TEST_CASE("the default domain's concurrency is about the CPU count unless the flag sets it") {
  struct Case {
    int flag;
    int cpus;
    int concurrency;
  };
  const Case cases[] = {{-1, 16, 17}, {-1, 4, 4}, {-1, 1, 1}, {-1, 64, 70}, {3, 16, 3}};
  for (const Case& c : cases) {
    CAPTURE(c.flag);
    CAPTURE(c.cpus);
    FLAGS_fibers_default_domain_concurrency = c.flag;
    EXPECT_EQ(internal::DefaultDomainConcurrency(c.cpus), c.concurrency);
  }
  FLAGS_fibers_default_domain_concurrency = -1;
}

TEST_CASE("the thread limit is raised to 131072, bounded by the hard limit") {
  struct Case {
    rlim_t soft;
    rlim_t hard;
    bool raise;
    rlim_t target;
  };
  const Case cases[] = {
      {4096, RLIM_INFINITY, true, 131072},
      {4096, 8192, true, 8192},
      {200000, RLIM_INFINITY, false, 0},
      {131072, RLIM_INFINITY, false, 0},
      {8192, 8192, false, 0},
      {RLIM_INFINITY, RLIM_INFINITY, false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.soft);
    CAPTURE(c.hard);
    rlim_t target = 0;
    EXPECT_EQ(internal::ThreadLimitTarget(c.soft, c.hard, &target), c.raise);
    if (c.raise) EXPECT_EQ(target, c.target);
  }
}

TEST_CASE("the default domain is made once: switch-to where the kernel has it, else pthread") {
  struct Case {
    const char* name;
    bool fake_switch_to;
    bool compatibility_mode;
    const char* kind;
  };
  const Case cases[] = {
      {"this kernel", false, false, "pthread"},
      {"kernel with switch-to", true, false, "switchto"},
      {"switch-to turned off", true, true, "pthread"},
  };
  for (const Case& k : cases) {
    CAPTURE(k.name);
    // In a fresh process, so that this call is the one that makes it.
    const testing::ChildResult result = testing::RunInChild([&k] {
      std::unique_ptr<FakeKernel> kernel;
      if (k.fake_switch_to) kernel = std::make_unique<FakeKernel>();
      FLAGS_fibers_use_pthread_compatibility_mode = k.compatibility_mode;
      testing::LogLines log;
      base::scheduling::Domain* domain = DefaultDomain();
      const bool same = DefaultDomain() == domain;
      const std::vector<std::string> lines = log.lines();
      printf("same=%d name=%s concurrency=%d slots=%d\n", same, domain->name().c_str(),
             domain->max_concurrency(), domain->root_scheduler()->num_slots());
      for (const std::string& line : lines) printf("log: %s\n", line.c_str());
      fflush(stdout);
      _exit(0);  // the default domain is never destroyed
    });
    const int concurrency = internal::DefaultDomainConcurrency(NumCPUs());
    const std::string c = std::to_string(concurrency);
    const std::string kind = k.kind;
    CAPTURE(result.Describe());
    EXPECT(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT(result.out.find("same=1 name=" + kind + "-default concurrency=" + c + " slots=" + c +
                           "\n") != std::string::npos);
    EXPECT(result.out.find("log: Fiber init: default domain = " + kind + ", concurrency = " + c) !=
           std::string::npos);
  }
}

}  // namespace
}  // namespace thread
