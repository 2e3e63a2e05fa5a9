#include "base/lock_executable_pages.h"

#include <errno.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/procfs.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

namespace {

// Records each call; fails the call numbered fail_at (from 1) with ENOMEM.
class FakeMLock : public base::MLockWrapper {
 public:
  explicit FakeMLock(int fail_at) : fail_at_(fail_at) {}
  int MLock(const void* address, size_t length) override {
    calls.push_back({reinterpret_cast<uintptr_t>(address), length});
    if (static_cast<int>(calls.size()) == fail_at_) {
      errno = ENOMEM;
      return -1;
    }
    locked.push_back(reinterpret_cast<uintptr_t>(address));
    return 0;
  }
  std::vector<std::pair<uintptr_t, size_t>> calls;
  std::vector<uintptr_t> locked;

 private:
  int fail_at_;
};

// A maps file for process 4242 under a fake /proc.
struct FakeMaps {
  testing::TempDir dir;
  std::string saved_prefix = FLAGS_procfs_prefix;
  FakeMaps() { std::filesystem::create_directories(dir.File("proc/4242/task/4242")); }
  void Write(const std::string& lines) {
    FLAGS_procfs_prefix = dir.path();
    testing::WriteFileOrDie(dir.File("proc/4242/task/4242/maps"), lines);
  }
  ~FakeMaps() { FLAGS_procfs_prefix = saved_prefix; }
};

const char kMaps[] =
    "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/prog\n"
    "00651000-00652000 rw-p 00051000 08:02 173521 /usr/bin/prog\n"
    "00652000-00655000 rw-p 00000000 00:00 0 \n"
    "7f0000000800-7f0000002000 r--p 00000000 08:02 1000 /lib/x.so\n"
    "7f0000003000-7f0000004000 ---p 00000000 08:02 1000 /lib/x.so\n"
    "7f0000005000-7f0000006000 rw-p 00000000 00:10 2000 /dev/hugetlbfs/seg\n"
    "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0 [stack]\n"
    "7ffc00100000-7ffc00102000 r-xp 00000000 00:00 0 [vdso]\n";

TEST_CASE("LockExecutablePages locks file mappings from their page start, skipping the rest") {
  FakeMaps maps;
  maps.Write(kMaps);
  // In a child: the summary line is the process's first log line.
  const testing::ChildResult r = testing::RunInChild([] {
    FakeMLock wrapper(0);
    std::string error;
    if (!base::LockExecutablePagesInternal(4242, &wrapper, &error)) _exit(2);
    if (!error.empty()) _exit(2);
    const std::vector<std::pair<uintptr_t, size_t>> expected = {
        {0x400000, 0x52000}, {0x651000, 0x1000}, {0x7f0000000000, 0x2000}};
    if (wrapper.calls != expected) _exit(3);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
  EXPECT(r.err.find("mlock()-ed 348160 bytes using 3 syscalls.") != std::string::npos);
}

TEST_CASE("LockExecutablePages stops at the first failing lock and names its page") {
  FakeMaps maps;
  maps.Write(kMaps);
  FakeMLock wrapper(2);
  std::string error;
  EXPECT_FALSE(base::LockExecutablePagesInternal(4242, &wrapper, &error));
  EXPECT(error == "Could not lock page starting at 0x651000: Cannot allocate memory [12]");
  EXPECT(wrapper.locked == std::vector<uintptr_t>{0x400000});

  maps.Write(kMaps);
  FakeMLock other(1);
  EXPECT_FALSE(base::LockExecutablePagesInternal(4343, &other, &error));  // no such maps file
  EXPECT(error == "Invalid ProcMapsIterator; can't mlock anything");
  EXPECT(other.calls.empty());
}

}  // namespace
