#include "base/process_state.h"

#include <errno.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/failure_flags.h"
#include "base/vlog_is_on.h"
#include "testing/death.h"
#include "testing/test.h"

TEST_CASE("process states only go from unset to set") {
  const testing::ChildResult r = testing::RunInChild([] {
    EXPECT_FALSE(base::ProcessIsDying());
    EXPECT_FALSE(GetNoCoreOnError());
    base::SignalThatProcessIsDying();
    SetNoCoreOnError();
    EXPECT(base::ProcessIsDying());
    EXPECT(GetNoCoreOnError());
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("SaveCoreLimit keeps the pair and hides it from the kernel unless allowed") {
  struct Case {
    bool allow_kernel;
    rlim_t soft_after_save;  // kSaved: unchanged
  };
  constexpr rlim_t kSaved = 4096 * 1024;
  const Case cases[] = {{false, 0}, {true, kSaved}};
  for (const Case& c : cases) {
    CAPTURE(c.allow_kernel);
    const testing::ChildResult r = testing::RunInChild([&] {
      FLAGS_allow_kernel_coredumps = c.allow_kernel;
      struct rlimit start = {kSaved, kSaved * 2};
      EXPECT_EQ(setrlimit(RLIMIT_CORE, &start), 0);
      EXPECT_EQ(SaveCoreLimit(), 0);
      EXPECT_EQ(GetSavedCoreLimit()->rlim_cur, kSaved);
      EXPECT_EQ(GetSavedCoreLimit()->rlim_max, kSaved * 2);
      struct rlimit now;
      getrlimit(RLIMIT_CORE, &now);
      EXPECT_EQ(now.rlim_cur, c.soft_after_save);
      EXPECT_EQ(now.rlim_max, kSaved * 2);
      EXPECT_EQ(RestoreSavedCoreLimit(), 0);
      getrlimit(RLIMIT_CORE, &now);
      EXPECT_EQ(now.rlim_cur, kSaved);
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  }
}

TEST_CASE("RestoreSavedCoreLimit reports a refused limit with -1 and errno") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_allow_kernel_coredumps = false;
    struct rlimit start = {8192, 8192};
    setrlimit(RLIMIT_CORE, &start);
    SaveCoreLimit();
    struct rlimit lower = {0, 0};  // an unprivileged process cannot raise it back
    setrlimit(RLIMIT_CORE, &lower);
    // Root could: drop the privilege.
    if (geteuid() == 0) {
      REQUIRE_EQ(setgid(65534), 0);
      REQUIRE_EQ(setuid(65534), 0);
    }
    errno = 0;
    EXPECT_EQ(RestoreSavedCoreLimit(), -1);
    EXPECT_EQ(errno, EPERM);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("ReportChange logs a state change by name and refuses a null message") {
  const testing::ChildResult r = testing::RunInChild([] {
    FLAGS_v = 1;
    EXPECT_FALSE(base::process_state::ReportChange(nullptr, "x"));
    EXPECT(base::process_state::ReportChange(base::process_state::kInitTavrelDone, nullptr));
    EXPECT(base::process_state::ReportChange(&base::process_state::notification_messages[6],
                                             "detail"));
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("Process state change notification: InitTavrelDone ") != std::string::npos);
  EXPECT(r.err.find("Process state change notification: ShutdownBegin detail") !=
         std::string::npos);
}

TEST_CASE("the uptime clock starts once and must be started before it is read") {
  EXPECT_DEATH(base::GetUptimeInMs(), "GetUptimeInMs before StartUpWallTimer");
  const testing::ChildResult r = testing::RunInChild([] {
    base::StartUpWallTimer();
    usleep(20000);
    const int64_t up = base::GetUptimeInMs();
    EXPECT_GE(up, 20);
    EXPECT_LT(up, 10000);
    base::StartUpWallTimer();
  });
  EXPECT_MESSAGE(testing::DiedWith(r, "StartUpWallTimer called twice"), r.Describe());
}
