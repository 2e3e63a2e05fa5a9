#include "base/procfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/log_severity.h"
#include "base/procfs_test_util.h"
#include "testing/death.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

using procfs_testing::FakeProc;
std::string StatLine(int pid) {
  std::string line = std::to_string(pid) + " (fake) S 1 77";
  for (int field = 5; field < 30; ++field) line += " " + std::to_string(field * 10);
  return line + "\n";
}

TEST_CASE("file names are built from the name format, the pid and procfs_prefix") {
  const std::string own = std::to_string(getpid());
  struct Case {
    const char* prefix;
    const char* name_format;
    int pid;
    std::string expected;
  } cases[] = {
      {"", "/proc/%d/stat", 0, "/proc/" + own + "/stat"},
      {"/tmp/fakeproc", "/proc/%d/stat", 0, "/tmp/fakeproc/proc/" + own + "/stat"},
      {"/tmp/fakeproc", "/proc/%d/task/%d/maps", 7, "/tmp/fakeproc/proc/7/task/7/maps"},
      {"/tmp/fakeproc", "/sys/devices/x", -1, "/sys/devices/x"},
      {"/tmp/fakeproc", "/proc/meminfo", -1, "/tmp/fakeproc/proc/meminfo"},
  };
  const std::string saved = FLAGS_procfs_prefix;
  for (const Case& c : cases) {
    CAPTURE(c.prefix);
    CAPTURE(c.name_format);
    FLAGS_procfs_prefix = c.prefix;
    char buf[4096];
    ConstructFilename(c.name_format, c.pid, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.expected);
  }
  FLAGS_procfs_prefix = saved;
}

TEST_CASE("a file name that does not fit its buffer is fatal") {
  EXPECT_DEATH(
      {
        char buf[8];
        ConstructFilename("/proc/%d/status", 12345, buf, sizeof buf);
      },
      "Check failed: written < buf_size");
}

TEST_CASE("a failing open is logged three times per name format and then no more") {
  testing::LogLines log;
  for (int i = 0; i < 5; ++i) {
    EXPECT(OpenProcFile("/proc/no-such-file-%d-for-the-open-test", 0) == nullptr);
  }
  EXPECT_EQ(log.Count("/proc/no-such-file-%d-for-the-open-test: Error opening file /proc/no-such-file-"),
            3);
  EXPECT_EQ(log.Count("for reading: No such file or directory"), 3);
  EXPECT_EQ(NumTimesLogged("/proc/no-such-file-%d-for-the-open-test"), 5);
}

TEST_CASE("the keyword scan takes the first line that converts one value") {
  FakeProc proc;
  proc.Write("4242/status",
             "Name:\tfake worker\n"
             "Tgid:\tnot-a-number\n"
             "PPid:\t   17\n"
             "Tgid:\t4242\n"
             "Weird: x\n");
  int value = 0;
  EXPECT(ReadProcKeyword("/proc/%d/status", 4242, "PPid:", " %d", &value));
  EXPECT_EQ(value, 17);
  // The first Tgid: line does not convert; the second one does.
  EXPECT(ReadProcKeyword("/proc/%d/status", 4242, "Tgid:", " %d", &value));
  EXPECT_EQ(value, 4242);
  // Without a format the rest of the line is the value.
  char rest[4096];
  EXPECT(ReadProcKeyword("/proc/%d/status", 4242, "Name:", nullptr, rest));
  EXPECT_EQ(std::string(rest), "\tfake worker");
  EXPECT_EQ(ProcessName(4242), "fake");
  EXPECT_EQ(ProcessParent(4242), 17);
  EXPECT_EQ(ThreadGroup(4242), 4242);

  testing::LogLines log;
  EXPECT_FALSE(ReadProcKeyword("/proc/%d/status", 4242, "Weird:", " %d", &value));
  EXPECT_EQ(log.Count("Weird:: not found"), 1);
  EXPECT_FALSE(ReadProcKeywordQuiet("/proc/%d/status", 4242, "Missing:", " %d", &value));
  EXPECT_EQ(log.Count("Missing:"), 0);
}

TEST_CASE("ScanFileForKeyword rewinds between scans of one stream") {
  FakeProc proc;
  proc.Write("meminfo", "MemTotal: 1000 kB\nMemFree: 10 kB\nBuffers: 20 kB\nCached: 30 kB\n");
  FILE* f = OpenProcFile("/proc/meminfo", 0);
  REQUIRE(f != nullptr);
  long long a = 0, b = 0;
  EXPECT(ScanFileForKeyword(f, "Cached:", "%lld", &a));
  EXPECT(ScanFileForKeyword(f, "MemFree:", "%lld", &b));
  EXPECT_EQ(a, 30);
  EXPECT_EQ(b, 10);
  CacheProcFile("/proc/meminfo", 0, f);
  EXPECT_EQ(FreeMem(), 60 * 1024);
}

TEST_CASE("ReadProcField skips blank-separated fields") {
  FakeProc proc;
  proc.Write("4243/stat", StatLine(4243));
  long long value = 0;
  EXPECT(ReadProcField("/proc/%d/stat", 4243, 0, "%lld", &value));
  EXPECT_EQ(value, 4243);
  EXPECT(ReadProcField("/proc/%d/stat", 4243, 22, "%lld", &value));
  EXPECT_EQ(value, 220);
  EXPECT_EQ(VirtualMemorySize(4243), 220);
  EXPECT_EQ(MemoryUsage(4243), 230LL * getpagesize());
  EXPECT_EQ(GetProcessThreadCount(4243), 190);
  int64 minflt, cminflt, majflt, cmajflt;
  EXPECT(ProcessPageFaults(4243, &minflt, &cminflt, &majflt, &cmajflt));
  EXPECT_EQ(minflt, 90);
  EXPECT_EQ(cmajflt, 120);
  // With procfs_prefix set, the process group is field 4 of the stat file.
  EXPECT_EQ(ProcessGroup(4243), 77);

  testing::LogLines log;
  EXPECT_FALSE(ReadProcField("/proc/%d/stat", 4243, 40, "%lld", &value));
  EXPECT_EQ(log.Count("/proc/%d/stat: found only 30 field(s) (of 40 expected) in 4243 (fake)"),
            1);
  EXPECT_FALSE(ReadProcField("/proc/%d/stat", 4243, 1, "%lld", &value));
  EXPECT_EQ(log.Count("/proc/%d/stat: error scanning field 1 from  (fake) S"), 1);
}

TEST_CASE("ReadProcField reads a file longer than one 4096-byte chunk") {
  FakeProc proc;
  // The first chunk is exactly 4096 bytes and ends with a newline.
  std::string text(4095, 'x');
  text += "\n";
  text += " 31337\n";
  proc.Write("4244/stat", text);
  long long value = 0;
  EXPECT(ReadProcField("/proc/%d/stat", 4244, 1, "%lld", &value));
  EXPECT_EQ(value, 31337);
}

TEST_CASE("GetMemoryStats multiplies statm by the page size") {
  FakeProc proc;
  proc.Write("4245/statm", "10 20 30 40 50 60 0\n");
  MemoryStats stats;
  REQUIRE(GetMemoryStats(4245, &stats));
  const int64 page = getpagesize();
  EXPECT_EQ(stats.vsize, 10 * page);
  EXPECT_EQ(stats.rss, 20 * page);
  EXPECT_EQ(stats.shared, 30 * page);
  EXPECT_EQ(stats.code, 40 * page);
  EXPECT_EQ(stats.data, 60 * page);
}

TEST_CASE("ReadProcFileToString stops at max_size") {
  FakeProc proc;
  proc.Write("4246/cmdline", std::string("prog\0--flag=1\0arg", 18));
  std::string out = "old";
  EXPECT_EQ(ReadProcFileToString("/proc/%d/cmdline", 4246, 10, &out), 10);
  EXPECT_EQ(out, std::string("prog\0--fla", 10));
  EXPECT_EQ(ReadProcFileToString("/proc/%d/cmdline", 4246, 1000, &out), 18);
  EXPECT_EQ(ReadProcFileToString("/proc/%d/nothing-here", 4246, 10, &out), -1);
  EXPECT(out.empty());

  char buf[64];
  EXPECT_EQ(CommandLine(4246, buf, sizeof buf), 18);
  EXPECT_EQ(std::string(buf, 4), "prog");
  EXPECT_EQ(CommandLine(4246, buf, 4), 4);
}

TEST_CASE("ReadProcMap keeps the text after the first colon as read") {
  FakeProc proc;
  proc.Write("fakemap", "Key: value: more\nno colon here\n  Spaced : x\n");
  std::map<std::string, std::string> map;
  EXPECT(ReadProcMap("/proc/fakemap", &map));
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map["Key"], " value: more\n");
  EXPECT_EQ(map["  Spaced "], " x\n");
  EXPECT_FALSE(ReadProcMap("/proc/fakemap-missing", &map));
}

TEST_CASE("NumOpenFDs reads the open_files line where the kernel has one") {
  FakeProc proc;
  const std::string own = std::to_string(getpid());
  proc.Write(own + "/status", "Name:\tx\nopen_files:\t12\n");
  EXPECT_EQ(NumOpenFDs(), 12);
  proc.Write(own + "/status", "Name:\tx\n");
  testing::LogLines log;
  EXPECT_EQ(NumOpenFDs(), -1);
  EXPECT_EQ(log.Count("NumOpenFDs: can't read /proc/self/status field open_files:"), 1);
}

TEST_CASE("ProcessList keeps only numeric entries and ProcessExePath reads the link") {
  FakeProc proc;
  proc.Write("12/stat", "x");
  proc.Write("345/stat", "x");
  proc.Write("self/stat", "x");
  proc.Write("net/dev", "x");
  proc.Write("12abc/stat", "x");
  std::vector<pid_t> pids = {1};
  EXPECT(ProcessList(&pids));
  std::sort(pids.begin(), pids.end());
  EXPECT_EQ(pids, std::vector<pid_t>({1, 12, 345}));

  REQUIRE(symlink("/usr/bin/fake-binary", proc.Path("12/exe").c_str()) == 0);
  EXPECT_EQ(ProcessExePath(12), "/usr/bin/fake-binary");
  EXPECT_EQ(ProcessExePath(345), "");
}

TEST_CASE("the readers work on the real /proc of this process") {
  EXPECT_GT(VirtualMemorySize(0), 0);
  EXPECT_GT(VirtualProcessSize(), 0);
  EXPECT_GT(MemoryUsage(0), 0);
  EXPECT_GE(GetProcessThreadCount(0), 1);
  EXPECT_EQ(ProcessParent(0), getppid());
  EXPECT_EQ(ThreadGroup(0), getpid());
  EXPECT_EQ(ProcessGroup(0), getpgrp());
  EXPECT_EQ(ProcessName(0).substr(0, 4), "base");
  const std::string exe = ProcessExePath(0);
  EXPECT(exe.size() > 9);
  EXPECT_EQ(exe.substr(exe.size() - 9), "base_test");
  MemoryStats stats;
  EXPECT(GetMemoryStats(0, &stats));
  EXPECT_GT(stats.rss, 0);
  EXPECT(GetMemoryStatsForExport(&stats, 1000));
  EXPECT_GT(VirtualProcessSizeForExport(), 0);
  EXPECT_GT(MemoryUsageForExport(), 0);
  EXPECT_GT(PhysicalMem(), 0);
  EXPECT_GT(FreeMem(), 0);
  EXPECT_GT(BootTime(), 1000000000);
  EXPECT_GT(JiffiesToSec(), 0.0);
  EXPECT_GE(GetIdleTime(), 0.0);
  EXPECT_GE(SystemLoadAverage(), 0.0);
  std::vector<pid_t> pids;
  EXPECT(ProcessList(&pids));
  EXPECT(std::find(pids.begin(), pids.end(), getpid()) != pids.end());
}

TEST_CASE("the load average keeps two decimals, truncated") {
  struct Case {
    unsigned long fixed;
    double expected;
  } cases[] = {
      {0, 0.0},
      {65536, 1.0},
      {131006, 1.99},  // 1.999 stays 1.99
      {65536 * 3 + 32768, 3.5},
      {655, 0.0},      // 0.00999...
      {656, 0.01},
  };
  for (const Case& c : cases) {
    CAPTURE(c.fixed);
    EXPECT_EQ(procfs_internal::LoadAverageFromFixedPoint(c.fixed), doctest::Approx(c.expected));
  }
}

TEST_CASE("GetSwapDisks skips the header and per-container swap") {
  FakeProc proc;
  std::set<dev_t> devices;
  proc.Write("swaps", "Filename\tType\tSize\tUsed\tPriority\n");
  EXPECT(GetSwapDisks(&devices));
  EXPECT(devices.empty());

  const std::string swapfile = proc.root() + "/swapfile";
  testing::WriteFileOrDie(swapfile, "");
  struct stat st;
  REQUIRE(stat(swapfile.c_str(), &st) == 0);
  proc.Write("swaps", "Filename\tType\tSize\tUsed\tPriority\n" +
                          swapfile + " file 100 0 -2\n" +
                          "/container/swap file 100 0 -3 private\n" +
                          "/does/not/exist partition 1 0 -4\n");
  EXPECT(GetSwapDisks(&devices));
  EXPECT_EQ(devices, std::set<dev_t>({st.st_dev}));

  testing::LogLines log;
  proc.Write("swaps", "Filename\tType\n   \n");
  EXPECT_FALSE(GetSwapDisks(&devices));
  EXPECT_EQ(log.Count("GetSwapDisks: Bad line in /proc/swaps: "), 1);
}

TEST_CASE("GetWriteBackRange follows write-back ranges from an address") {
  FakeProc proc;
  proc.Write("mtrr",
             "reg00: base=0x000000000 (    0MB), size=2048MB: write-back, count=1\n"
             "reg01: base=0x080000000 ( 2048MB), size=1024MB: write-back, count=1\n"
             "reg02: base=0x0c0000000 ( 3072MB), size= 512MB: uncachable, count=1\n"
             "reg03: base=0x100000000 ( 4096MB), size=1024MB: write-back, count=1\n");
  const uint64 MiB = 1 << 20;
  struct Case {
    uint64 addr;
    uint64 expected;
  } cases[] = {
      {0, 3072 * MiB - 1},              // two adjacent write-back ranges
      {100 * MiB, 3072 * MiB - 1},
      {3072 * MiB + 5, 3072 * MiB - 1}, // inside the uncachable range
      {4096 * MiB, 5120 * MiB - 1},
      {6000 * MiB, 6000 * MiB - 1},     // inside no range
  };
  for (const Case& c : cases) {
    CAPTURE(c.addr);
    EXPECT_EQ(GetWriteBackRange(c.addr), c.expected);
  }
}

// UnmappedMem over fake files: physical memory is 1 MiB (the fake meminfo),
// the memory device a sparse 64 MiB file. PhysicalMem is cached per
// process: each case forgets it and runs in a child.
class FakeMemory {
 public:
  FakeMemory() {
    proc_.Write("meminfo", "MemTotal: 1024 kB\n");
    device_ = proc_.root() + "/mem";
    const int fd = open(device_.c_str(), O_RDWR | O_CREAT, 0600);
    REQUIRE(fd >= 0);
    REQUIRE(ftruncate(fd, 64 << 20) == 0);
    close(fd);
    procfs_internal::SetDevicePathsForTesting(device_.c_str(), nullptr);
  }
  ~FakeMemory() { procfs_internal::SetDevicePathsForTesting(nullptr, nullptr); }
  FakeProc& proc() { return proc_; }

 private:
  FakeProc proc_;
  std::string device_;
};

// Runs UnmappedMem in a child and returns its result and stderr.
std::pair<int64, std::string> UnmappedMemInChild() {
  const testing::ChildResult r = testing::RunInChild([] {
    procfs_internal::ResetCachesForTesting();
    const int64 n = UnmappedMem();
    printf("%lld\n", static_cast<long long>(n));
    fflush(stdout);
  });
  return {std::stoll(r.out), r.err};
}

TEST_CASE("UnmappedMem takes the firmware page count when there is one") {
  FakeMemory memory;
  const int64 page = getpagesize();
  memory.proc().Write("sys/kernel/num_e820_nonpae_physpages",
                      std::to_string((4 << 20) / page) + "\n");
  EXPECT_EQ(UnmappedMemInChild().first, (4 << 20) - (1 << 20));

  memory.proc().Write("sys/kernel/num_e820_nonpae_physpages", "16\n");
  const auto below = UnmappedMemInChild();
  EXPECT_EQ(below.first, 0);
  EXPECT(below.second.find("The kernel knows about more memory than the BIOS.") !=
         std::string::npos);
}

TEST_CASE("UnmappedMem without a page count probes write-back memory") {
  FakeMemory memory;
  memory.proc().Write("sys/kernel/num_e820_nonpae_physpages", "0\n");
  // Nothing write-back above 1 MiB: no unmapped memory.
  memory.proc().Write("mtrr", "reg00: base=0x000000000 (    0MB), size=   1MB: write-back, count=1\n");
  const auto none = UnmappedMemInChild();
  EXPECT_EQ(none.first, 0);
  EXPECT(none.second.find("UnmappedMem(): No unmapped mem, bailing") != std::string::npos);

  // Write-back up to 8 MiB: the probe of its last byte succeeds.
  memory.proc().Write("mtrr", "reg00: base=0x000000000 (    0MB), size=   8MB: write-back, count=1\n");
  EXPECT_EQ(UnmappedMemInChild().first, (8 << 20) - (1 << 20));
}

TEST_CASE("UnmappedMem without the memory device gives 0") {
  procfs_internal::SetDevicePathsForTesting("/nonexistent/mem", "/nonexistent/membus");
  EXPECT_EQ(UnmappedMem(), 0);
  EXPECT_EQ(NonKernelMem64(), 0);
  procfs_internal::SetDevicePathsForTesting(nullptr, nullptr);
}

TEST_CASE("NonKernelMem64 is the size of the memory-bus device") {
  testing::TempDir dir;
  const std::string membus = dir.File("membus");
  testing::WriteFileOrDie(membus, std::string(12345, 'm'));
  procfs_internal::SetDevicePathsForTesting(nullptr, membus.c_str());
  EXPECT_EQ(NonKernelMem64(), 12345);
  procfs_internal::SetDevicePathsForTesting(nullptr, nullptr);
}

TEST_CASE("MaxVMArea finds a large anonymous mapping") {
  EXPECT_GT(MaxVMArea(), int64{1} << 30);
}

}  // namespace
