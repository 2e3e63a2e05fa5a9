#include "corevane/api/base/zozidoroz.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "base/malloc_hook.h"
#include "base/sysinfo.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef Zozidoroz Z;

const char kFields[] =
    "0 8 r- SLEEP_COUNT\n"
    "8 4 r- CONTEXT_SWITCH_COUNT\n"
    "16 8 r- HZ_ACCURATE_RUN_TIME\n"
    "24 8 r- HZ_ACCURATE_MONOTONIC_TIME\n"
    "32 8 -w THREAD_ITIMER\n"
    "40 8 -w THREAD_RTIMER\n"
    "48 1 r- IN_GRACE_PERIOD\n";

std::string Description(const std::string& version, const std::string& fields = kFields) {
  return "Version: " + version + "\nContents: Offset Size Access Name\n" + fields;
}

// A kernel root with the description file and the device, whose page is
// a 4096-byte file; the channel starts uninitialised and is reset after.
class Channel {
 public:
  explicit Channel(const std::string& description, bool device = true) {
    Z::Uninitialize(true);
    kernel_.WriteFile("/proc/zozidoroz", description);
    chmod((kernel_.root() + "/proc/zozidoroz").c_str(), 0644);
    if (device) kernel_.WriteFile("/dev/zozidoroz", std::string(Z::kPageSize, '\0'));
  }
  ~Channel() { Z::Uninitialize(true); }

  FakeKernel& kernel() { return kernel_; }
  std::string Path(const std::string& path) const { return kernel_.root() + path; }

  // The little-endian bytes of the device page at offset.
  uint64_t PageWord(int offset, int width) {
    uint64_t v = 0;
    const int fd = open(Path("/dev/zozidoroz").c_str(), O_RDONLY);
    REQUIRE(fd >= 0);
    REQUIRE_EQ(pread(fd, &v, width, offset), width);
    close(fd);
    return v;
  }
  void SetPageWord(int offset, uint64_t v) {
    const int fd = open(Path("/dev/zozidoroz").c_str(), O_WRONLY);
    REQUIRE(fd >= 0);
    REQUIRE_EQ(pwrite(fd, &v, 8, offset), 8);
    close(fd);
  }

 private:
  FakeKernel kernel_;
};

TEST_CASE("the description decides the version, the fields and thread timers") {
  struct Case {
    const char* name;
    std::string description;
    bool ok;
    int major, minor;
    bool timers;
    const char* log;  // expected on stderr, or ""
  };
  const Case cases[] = {
      {"version 0.6", Description("6"), true, 0, 6, true, ""},
      {"version 0.5", Description("5"), true, 0, 5, false, ""},
      {"version 1.0", Description("65536"), false, -1, -1, false,
       "Unsupported zozidoroz version 1 (want 0)"},
      {"not a number", Description("x6"), false, -1, -1, false,
       "Could not parse zozidoroz version"},
      {"no version", "", false, -1, -1, false, "Could not get zozidoroz version [0]"},
      {"no dummy line", "Version: 6\n", false, -1, -1, false, "Could not get dummy line [0]"},
      {"bad dummy line", "Version: 6\nContents: Offset Size Name\n", false, -1, -1, false,
       "Bad dummy line [Contents: Offset Size Name\n]"},
      {"unknown field", Description("6", std::string(kFields) + "56 8 r- NEW_COUNTER\n"), true,
       0, 6, true, "Ignored unknown field: NEW_COUNTER"},
      {"bad access", Description("6", "0 8 rw SLEEP_COUNT\n"), false, -1, -1, false,
       "Could not parse zozidoroz line (perms): 0 8 rw SLEEP_COUNT"},
      {"bad offset", Description("6", "x 8 r- SLEEP_COUNT\n"), false, -1, -1, false,
       "Could not parse zozidoroz line (offset): x 8 r- SLEEP_COUNT"},
      {"bad width", Description("6", "0 y r- SLEEP_COUNT\n"), false, -1, -1, false,
       "Could not parse zozidoroz line (width): 0 y r- SLEEP_COUNT"},
      {"width no access reads", Description("6", "0 3 r- SLEEP_COUNT\n"), false, -1, -1, false,
       "Could not parse zozidoroz line (width): 0 3 r- SLEEP_COUNT"},
      {"field past the page", Description("6", "4092 8 r- SLEEP_COUNT\n"), false, -1, -1,
       false, "Could not parse zozidoroz line (width): 4092 8 r- SLEEP_COUNT"},
      {"offset past the page", Description("6", "4096 1 r- SLEEP_COUNT\n"), false, -1, -1,
       false, "Could not parse zozidoroz line (offset): 4096 1 r- SLEEP_COUNT"},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    Channel channel(c.description);
    const ::testing::ChildResult r = ::testing::RunInChild([] {
      const bool ok = Z::Initialize();
      int major, minor;
      Z::GetVersion(&major, &minor);
      printf("%d %d %d %d %d", ok, major, minor, Z::HaveThreadTimers(),
             Z::Available(Z::THREAD_ITIMER));
    });
    char expected[64];
    snprintf(expected, sizeof(expected), "%d %d %d %d %d", c.ok, c.major, c.minor, c.timers,
             c.ok);
    EXPECT_EQ(r.out, expected);
    EXPECT_MESSAGE(r.err.find(c.log) != std::string::npos, r.err);
  }
}

TEST_CASE("a failed set-up is not retried until Uninitialize(true)") {
  Channel channel(Description("6"));
  chmod(channel.Path("/proc/zozidoroz").c_str(), 0640);
  EXPECT_FALSE(Z::Available());
  chmod(channel.Path("/proc/zozidoroz").c_str(), 0644);
  EXPECT_FALSE(Z::Initialize());
  EXPECT_FALSE(Z::GetField(Z::SLEEP_COUNT).Valid());
  Z::Uninitialize(true);
  EXPECT(Z::Available());
  EXPECT(Z::HaveVersion(0, 6));
  EXPECT(Z::HaveVersion(0, 2));
  EXPECT_FALSE(Z::HaveVersion(0, 7));
  EXPECT_FALSE(Z::HaveVersion(1, 0));
}

TEST_CASE("a missing description or device, or the disable flag, leaves the channel unusable") {
  {
    Channel channel(Description("6"), /*device=*/false);
    const ::testing::ChildResult r = ::testing::RunInChild([] {
      printf("%d %d", Z::Initialize(), Z::Available(Z::SLEEP_COUNT));
    });
    EXPECT_EQ(r.out, "0 0");
    EXPECT(r.err.find("Failed to open /dev/zozidoroz [2]") != std::string::npos);
  }
  {
    Channel channel(Description("6"));
    unlink(channel.Path("/proc/zozidoroz").c_str());
    const ::testing::ChildResult r = ::testing::RunInChild([] {
      int major, minor;
      Z::GetVersion(&major, &minor);
      printf("%d %d %d", Z::Available(), major, minor);
    });
    EXPECT_EQ(r.out, "0 -1 -1");
  }
  {
    Channel channel(Description("6"));
    FLAGS_corevane_api_zozidoroz_disable = true;
    EXPECT_FALSE(Z::Initialize());
    FLAGS_corevane_api_zozidoroz_disable = false;
    Z::Uninitialize(true);
    FLAGS_corevane_api_thread_timers_disable = true;
    EXPECT(Z::Initialize());
    EXPECT_FALSE(Z::HaveThreadTimers());
    FLAGS_corevane_api_thread_timers_disable = false;
  }
}

TEST_CASE("fields are read and written at their offset and width in the thread's page") {
  Channel channel(Description("6"));
  channel.SetPageWord(0, 0x1122334455667788);
  channel.SetPageWord(8, 0xAABBCCDDEEFF0011);
  Z* page = Z::GetThisThreadHandle();
  REQUIRE(page != nullptr);
  EXPECT(Z::ThreadHasValidHandle());
  EXPECT_EQ(page->ReadField(Z::GetField(Z::SLEEP_COUNT)), 0x1122334455667788u);
  EXPECT_EQ(page->ReadField(Z::GetField(Z::CONTEXT_SWITCH_COUNT)), 0xEEFF0011u);
  page->WriteField(Z::GetField(Z::IN_GRACE_PERIOD), 0x1234);
  EXPECT_EQ(channel.PageWord(48, 8), 0x34u);
  EXPECT_EQ(Z::GetField(Z::IN_GRACE_PERIOD).Read(), 0x34u);

  // Unmapping forgets the page, the next access maps it again.
  Z::Uninitialize(false);
  EXPECT_FALSE(Z::ThreadHasValidHandle());
  EXPECT(Z::Initialized());
  EXPECT_EQ(Z::GetField(Z::SLEEP_COUNT).Read(), 0x1122334455667788u);
  EXPECT(Z::ThreadHasValidHandle());

  // Another thread maps its own page.
  std::thread t([] {
    EXPECT_FALSE(Z::ThreadHasValidHandle());
    EXPECT_EQ(Z::GetField(Z::SLEEP_COUNT).Read(), 0x1122334455667788u);
    EXPECT(Z::ThreadHasValidHandle());
  });
  t.join();
}

TEST_CASE("field access without a field, without a page or after fork is fatal") {
  Channel channel(Description("6", "0 8 r- SLEEP_COUNT\n"));
  EXPECT_DEATH(Z::GetField(Z::SLEEP_TIME).Read(), "Check Valid() failed: field invalid");
  const ::testing::ChildResult no_page = ::testing::RunInChild([&] {
    const Z::Field f = Z::GetField(Z::SLEEP_COUNT);
    unlink(channel.Path("/dev/zozidoroz").c_str());
    f.Read();
  });
  EXPECT(::testing::DiedWith(no_page, "Failed to map Zozidoroz page for thread"));
  EXPECT(::testing::DiedWith(no_page, "Check zozidoroz failed: zozidoroz not available"));
  channel.kernel().WriteFile("/dev/zozidoroz", std::string(Z::kPageSize, '\0'));
  Z::GetField(Z::SLEEP_COUNT).Read();
  EXPECT_DEATH(Z::GetField(Z::SLEEP_COUNT).Read(),
               "Check ::base::subtle::NoBarrier_Load(&local_pid_) == getpid() failed: "
               "pid has changed - fork without exec?");
}

// Stands in for a kernel that has mapped the thread's page already.
int MapExists(const void*, size_t, int, int flags, int, off_t, void** result) {
  if ((flags & MAP_SHARED) == 0) return 0;
  *result = MAP_FAILED;
  errno = EEXIST;
  return 1;
}

TEST_CASE("a second mapping finds the thread's page through its task file") {
  struct Case {
    const char* name;
    const char* contents;  // of /proc/self/task/<tid>/zozidoroz; null: none
    const char* log;
  };
  const Case cases[] = {
      {"hex address", "%#lx\n", ""},
      {"decimal address", "%lu\n", ""},
      {"no file", nullptr, "Failed to open "},
      {"empty file", "", "Failed to read "},
      {"no number", "zz\n", "Failed to parse "},
      {"zero", "0\n", "Didn't find zozidoroz address in "},
  };
  for (const Case& c : cases) {
    CAPTURE(std::string(c.name));
    Channel channel(Description("6"));
    channel.SetPageWord(0, 77);
    // The page as the kernel mapped it before.
    const int fd = open(channel.Path("/dev/zozidoroz").c_str(), O_RDWR);
    void* page = mmap(nullptr, Z::kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    REQUIRE(page != MAP_FAILED);
    const ::testing::ChildResult r = ::testing::RunInChild([&] {
      char task_path[64];
      snprintf(task_path, sizeof(task_path), "/proc/self/task/%d/zozidoroz", GetTID());
      if (c.contents != nullptr) {
        char text[64];
        snprintf(text, sizeof(text), c.contents, reinterpret_cast<unsigned long>(page));
        channel.kernel().WriteFile(task_path, text);
      }
      REQUIRE(Z::Initialize());
      REQUIRE(MallocHook::SetMmapReplacement(&MapExists));
      Z* found = Z::CreateHandle();
      MallocHook::RemoveMmapReplacement(&MapExists);
      printf("%d", found == nullptr ? -1
                                     : static_cast<int>(found->ReadField(Z::GetField(Z::SLEEP_COUNT))));
      if (found == nullptr) fprintf(stderr, "path: %s\n", task_path);
    });
    const bool ok = *c.log == '\0';
    EXPECT_EQ(r.out, ok ? "77" : "-1");
    EXPECT_MESSAGE(r.err.find(c.log) != std::string::npos, r.err);
    munmap(page, Z::kPageSize);
  }
}

TEST_CASE("thread timers keep relative and absolute expiries apart in bit 0") {
  Channel channel(Description("6"));
  Z* z = Z::GetThisThreadHandle();
  REQUIRE(z != nullptr);
  EXPECT(z->SetRelativeExpiry(Z::RUN_TIME_TIMER, 1000));
  EXPECT_EQ(channel.PageWord(32, 8), 1001u);
  uint64_t out = 0;
  EXPECT(z->GetRelativeExpiry(Z::RUN_TIME_TIMER, &out));
  EXPECT_EQ(out, 1000u);
  EXPECT(z->GetAbsoluteExpiry(Z::RUN_TIME_TIMER, &out));
  EXPECT_EQ(out, 1001u);

  // The monotonic timer uses THREAD_RTIMER and the monotonic clock.
  channel.SetPageWord(24, 5000);
  EXPECT(z->SetAbsoluteExpiry(Z::MONOTONIC_TIMER, 7001));
  EXPECT_EQ(channel.PageWord(40, 8), 7000u);
  EXPECT(z->GetTimerClockAtLastUpdateNs(Z::MONOTONIC_TIMER, &out));
  EXPECT_EQ(out, 5000u);
  EXPECT(z->GetRelativeExpiry(Z::MONOTONIC_TIMER, &out));
  EXPECT_EQ(out, 2000u);
  // An absolute expiry in the past is due now.
  channel.SetPageWord(24, 9000);
  EXPECT(z->GetRelativeExpiry(Z::MONOTONIC_TIMER, &out));
  EXPECT_EQ(out, 0u);
  // Other types use the run-time timer but have no clock.
  EXPECT(z->SetAbsoluteExpiry(3, 4000));
  EXPECT_EQ(channel.PageWord(32, 8), 4000u);
  EXPECT_FALSE(z->GetTimerClockAtLastUpdateNs(3, &out));
  EXPECT_FALSE(z->GetRelativeExpiry(3, &out));
}

TEST_CASE("without thread timers every timer operation is false") {
  Channel channel(Description("5"));
  Z* z = Z::GetThisThreadHandle();
  REQUIRE(z != nullptr);
  uint64_t out = 0;
  int sig = 0;
  EXPECT_FALSE(z->SetRelativeExpiry(Z::RUN_TIME_TIMER, 1000));
  EXPECT_FALSE(z->GetAbsoluteExpiry(Z::RUN_TIME_TIMER, &out));
  EXPECT_FALSE(z->GetTimerClockAtLastUpdateNs(Z::RUN_TIME_TIMER, &out));
  EXPECT_FALSE(z->GetThreadTimerSigNo(&sig));
  EXPECT_FALSE(z->SetThreadTimerSigNo(34));
  EXPECT_EQ(channel.PageWord(32, 8), 0u);
}

TEST_CASE("the timer signal number is read and written through the thread's task file") {
  Channel channel(Description("6"));
  Z* z = Z::GetThisThreadHandle();
  REQUIRE(z != nullptr);
  char path[64];
  snprintf(path, sizeof(path), "/proc/self/task/%d/zozidoroz_timer_signo", GetTID());
  channel.kernel().WriteFile(path, "27\n");
  int sig = 0;
  EXPECT(z->GetThreadTimerSigNo(&sig));
  EXPECT_EQ(sig, 27);
  EXPECT(z->SetThreadTimerSigNo(-34));
  char text[16] = {};
  const int fd = open(channel.Path(path).c_str(), O_RDONLY);
  REQUIRE(fd >= 0);
  EXPECT_EQ(read(fd, text, sizeof(text) - 1), 3);
  close(fd);
  EXPECT_EQ(std::string(text), "-34");

  // A child has another thread id: it writes its own task file.
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    snprintf(path, sizeof(path), "/proc/self/task/%d/zozidoroz_timer_signo", GetTID());
    channel.kernel().WriteFile(path, "x\n");
    printf("%d", z->GetThreadTimerSigNo(&sig));
  });
  EXPECT_EQ(r.out, "0");
  EXPECT(r.err.find("Zozidoroz: Error parsing ThreadTimerSigNo: ") != std::string::npos);
  const ::testing::ChildResult missing = ::testing::RunInChild(
      [&] { printf("%d %d", z->GetThreadTimerSigNo(&sig), z->SetThreadTimerSigNo(5)); });
  EXPECT_EQ(missing.out, "0 0");
  EXPECT(missing.err.find("Zozidoroz: Error opening: ") != std::string::npos);
  EXPECT(missing.err.find("Zozidoroz: error opening: ") != std::string::npos);
}

TEST_CASE("GetVersionInitialized needs both outputs and does not set the channel up") {
  Channel channel(Description("6"));
  int major = 0, minor = 0;
  Z::GetVersionInitialized(&major, &minor);
  EXPECT_EQ(major, -1);
  EXPECT_FALSE(Z::Initialized());
  EXPECT_DEATH(Z::GetVersionInitialized(nullptr, &minor), "Check failed: major != __null ");
  EXPECT_DEATH(Z::GetVersionInitialized(&major, nullptr), "Check failed: minor != __null ");
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
