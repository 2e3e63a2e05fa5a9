#include "base/sysinfo.h"

#include <errno.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using base::sysinfo_internal::ReadSystemInfo;
using base::sysinfo_internal::SystemInfo;

// A fake root with /proc/cpuinfo and, optionally, the sysfs frequency file.
class FakeRoot {
 public:
  explicit FakeRoot(const std::string& cpuinfo) {
    mkdir(dir_.File("proc").c_str(), 0755);
    testing::WriteFileOrDie(dir_.File("proc/cpuinfo"), cpuinfo);
  }
  void SetTscKhz(const std::string& text) {
    std::string path = dir_.path();
    for (const char* part : {"/sys", "/devices", "/system", "/cpu", "/cpu0"}) {
      path += part;
      mkdir(path.c_str(), 0755);
    }
    testing::WriteFileOrDie(path + "/tsc_freq_khz", text);
  }
  const char* root() const { return dir_.path().c_str(); }

 private:
  testing::TempDir dir_;
};

TEST_CASE("the CPU count and frequency come from /proc/cpuinfo") {
  FakeRoot fake(
      "processor\t: 0\ncpu MHz\t\t: 2400.000\nbogomips\t: 4800.00\n\n"
      "processor\t: 1\ncpu MHz\t\t: 1200.000\n");
  SystemInfo info = ReadSystemInfo(fake.root());
  EXPECT_EQ(info.num_cpus, 2);
  EXPECT_EQ(info.cycles_per_second, 2.4e9);
  EXPECT_EQ(info.time_base_frequency, 2.4e9);
  EXPECT_EQ(info.cycle_clock_shift, 0);
}

TEST_CASE("processors numbered 0, 1, 3 count as 3 CPUs with a warning") {
  testing::ChildResult r = testing::RunInChild([] {
    FakeRoot fake(
        "processor : 0\ncpu MHz : 1000\nprocessor : 1\nprocessor : 3\n");
    _exit(ReadSystemInfo(fake.root()).num_cpus);
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT(r.err.find("CPU ID assignments in /proc/cpuinfo seems messed up. "
                    "This is usually caused by a bad BIOS.\n") !=
         std::string::npos);
}

TEST_CASE("a file without processors leaves one CPU and says so") {
  testing::ChildResult r = testing::RunInChild([] {
    FakeRoot fake("cpu MHz : 1000\n");
    _exit(ReadSystemInfo(fake.root()).num_cpus);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT(r.err.find("Failed to read num. CPUs correctly from /proc/cpuinfo\n") !=
         std::string::npos);
}

TEST_CASE("a cpu MHz value with trailing garbage gives way to bogomips") {
  FakeRoot fake("processor : 0\ncpu MHz : 2400.0x\nbogomips : 3000.5\n");
  EXPECT_EQ(ReadSystemInfo(fake.root()).cycles_per_second, 3000.5e6);
}

TEST_CASE("a 5 GHz counter is shifted once to 2.5 GHz") {
  FakeRoot fake("processor : 0\n");
  fake.SetTscKhz("5000000\n");
  SystemInfo info = ReadSystemInfo(fake.root());
  EXPECT_EQ(info.cycles_per_second, 5e9);
  EXPECT_EQ(info.cycle_clock_shift, 1);
  EXPECT_EQ(info.time_base_frequency, 2.5e9);
}

TEST_CASE("a timebase line sets the counter frequency apart from the clock") {
  FakeRoot fake("processor : 0\nclock : 3000.000000MHz\ntimebase : 512000000\n");
  SystemInfo info = ReadSystemInfo(fake.root());
  EXPECT_EQ(info.cycles_per_second, 3e9);
  EXPECT_EQ(info.time_base_frequency, 512e6);
}

TEST_CASE("a 1100-byte line is read as 1023 bytes and then the rest") {
  // The last 77 bytes of the long line form a line of their own, which
  // names processor 1; the line after it is read normally.
  std::string cpuinfo(1023, 'x');
  cpuinfo += "processor :" + std::string(65, ' ') + "1";
  cpuinfo += "\nprocessor : 0\ncpu MHz : 1000\n";
  FakeRoot fake(cpuinfo);
  SystemInfo info = ReadSystemInfo(fake.root());
  EXPECT_EQ(info.num_cpus, 2);
  EXPECT_EQ(info.cycles_per_second, 1e9);
}

TEST_CASE("ReadLongFromFile accepts one number ended by a newline or the end") {
  testing::TempDir dir;
  struct Case {
    const char* text;
    bool ok;
    long value;
  } cases[] = {
      {"42\n", true, 42}, {"-7", true, -7},  {"12 kHz\n", false, 0},
      {"", false, 0},     {"x1\n", false, 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    testing::WriteFileOrDie(dir.File("n"), c.text);
    long value = 0;
    EXPECT_EQ(ReadLongFromFile(dir.File("n").c_str(), &value), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
  }
  long value;
  EXPECT_FALSE(ReadLongFromFile(dir.File("missing").c_str(), &value));
}

TEST_CASE("the machine has at least one CPU and a counter below 2^32 Hz") {
  EXPECT_GE(NumCPUs(), 1);
  EXPECT_GT(NominalCPUFrequency(), 0);
  EXPECT_GT(CycleClockFrequency(), 0);
  EXPECT_LT(CycleClockFrequency(), 4294967296.0);
}

TEST_CASE("UserName(0) is root without a lookup; MyUserName names the effective user") {
  EXPECT_EQ(UserName(0), "root");
  EXPECT_EQ(MyUserName(), UserName(geteuid()));
  EXPECT_EQ(UserName(static_cast<uid_t>(2000000000)), "");
}

TEST_CASE("Nice is the process priority and the threads are native") {
  errno = 0;
  const int expected = getpriority(PRIO_PROCESS, 0);
  EXPECT_EQ(Nice(), expected);
  EXPECT(HasPosixThreads());
}

TEST_CASE("GetCachedTID is the kernel id of each thread, also in a forked child") {
  EXPECT_EQ(GetCachedTID(), GetTID());
  EXPECT_EQ(GetCachedTID(), getpid());
  int other = 0, other_kernel = 0;
  std::thread t([&] {
    other = GetCachedTID();
    other_kernel = GetTID();
  });
  t.join();
  EXPECT_EQ(other, other_kernel);
  EXPECT_NE(other, GetCachedTID());
  const testing::ChildResult child = testing::RunInChild([] {
    if (GetCachedTID() != getpid()) _exit(3);
  });
  EXPECT_MESSAGE((child.exited && child.exit_code == 0), child.Describe());
}

}  // namespace
