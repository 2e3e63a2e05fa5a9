#include "corevane/api/base/tavrel_syscalls.h"

#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

// The C library's optional aux-vector export; null sends the probe to
// /proc/self/auxv. Tests point it at vectors of their own.
extern "C" {
const uint64_t* __tavrel_auxv = nullptr;
}

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef TavrelSyscalls TS;

// Sets an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  const char* name_;
};

const char kDisable[] = "COREVANE_API_TAVREL_SYSCALLS_DISABLE";
const char kRequire[] = "COREVANE_API_TAVREL_SYSCALLS_REQUIRE_VERSION";

TEST_CASE("versions encode major in the high half and minor in the low") {
  struct Case {
    int major, minor;
    int32_t encoded;
  };
  const Case cases[] = {{0, 0, 0},        {1, 4, 0x10004},   {2, 0, 0x20000},
                        {-1, 5, -1},      {3, -1, -1},       {32767, 65535, 0x7fffffff}};
  for (const Case& c : cases) {
    CAPTURE(c.major);
    CAPTURE(c.minor);
    EXPECT_EQ(TS::EncodeMajorMinor(c.major, c.minor), c.encoded);
    EXPECT_EQ(TS::MajorVersion(c.encoded), c.encoded < 0 ? -1 : c.major);
    EXPECT_EQ(TS::MinorVersion(c.encoded), c.encoded < 0 ? -1 : c.minor);
  }
  EXPECT_DEATH(TS::EncodeMajorMinor(32768, 0),
               "Check failed: major < (1<<15) && minor < (1<<16) ");
  EXPECT_DEATH(TS::EncodeMajorMinor(0, 65536),
               "Check failed: major < (1<<15) && minor < (1<<16) ");
}

TEST_CASE("on this machine's kernel every optional call is unsupported") {
  TS::ClearInit();
  EXPECT_FALSE(TS::SyscallSupported(TS::TSYSCALL_SWITCHTO_EX));
  EXPECT_EQ(TS::BaseOffset(), -1);
  for (int i = 0; i < TS::kNumSyscalls; ++i) EXPECT_EQ(TS::SyscallState(i), 1);
  EXPECT_EQ(TS::switchto_ex(1, 0, 0, 0, nullptr), -38);
  EXPECT_FALSE(TS::Supported());
  TS::ClearInit();
}

TEST_CASE("without aux entry 1024 the base is -1 and wrappers never enter the kernel") {
  FakeKernel::Options options;
  options.has_base = false;
  FakeKernel kernel(options);
  EXPECT_FALSE(TS::SyscallSupported(TS::TSYSCALL_GET_GTID));
  EXPECT_EQ(TS::BaseOffset(), -1);
  for (int i = 0; i < TS::kNumSyscalls; ++i) {
    CAPTURE(i);
    EXPECT_EQ(TS::SyscallState(i), 1);
  }
  // The probe tried system call -1 once; nothing else reached the kernel.
  const std::vector<FakeKernel::Call> probe = kernel.calls();
  REQUIRE_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0].number, -1);
  int64_t gtid;
  int64_t id = 1;
  int group_out;
  EXPECT_EQ(TS::switchto_ex(2, 5, 0, 0, nullptr), -38);
  EXPECT_EQ(TS::get_gtid(&gtid), -38);
  EXPECT_EQ(TS::lookup_gtid(&id, 0, 0, &gtid), -38);
  EXPECT_EQ(TS::kill_gtid(&id, 0, 0), -38);
  EXPECT_EQ(TS::rseq(0, 0, 0, 0), -38);
  EXPECT_EQ(TS::swg_create(), -38);
  EXPECT_EQ(TS::swg_wait(1, &group_out, nullptr), -38);
  EXPECT_EQ(TS::tear(&group_out, 0), -38);
  EXPECT_EQ(TS::untear(5), -38);
  errno = 0;
  EXPECT_EQ(TS::layout_mmap(nullptr), -1);
  EXPECT_EQ(errno, ENOSYS);
  EXPECT_EQ(kernel.calls().size(), 1u);
  TavrelSyscallVersion v = {true, 9, 9};
  EXPECT_EQ(TS::version_tavrel_syscall(1, &v), -38);
  EXPECT_FALSE(v.has_version);
}

TEST_CASE("the probe reads the base from the aux vector and each call's version once") {
  FakeKernel kernel;
  EXPECT(TS::SyscallSupported(TS::TSYSCALL_SWITCHTO_EX));
  EXPECT_EQ(TS::BaseOffset(), FakeKernel::kBase);
  const std::vector<FakeKernel::Call> probe = kernel.calls();
  REQUIRE_EQ(probe.size(), 22u);
  for (int i = 0; i < 22; ++i) {
    CAPTURE(i);
    EXPECT_EQ(probe[i].number, FakeKernel::kBase);  // call 0, the version query
    EXPECT_EQ(probe[i].args[0], i);
    EXPECT_EQ(TS::SyscallState(i), 2);
  }
  int64_t number = 0;
  EXPECT(TS::GetSyscallNumber(TS::TSYSCALL_TEAR, &number));
  EXPECT_EQ(number, FakeKernel::kBase + 20);
  EXPECT_EQ(TS::NativeSyscallNumber(21), FakeKernel::kBase + 21);
  // Later uses do not probe again.
  kernel.ClearCalls();
  for (int i = 0; i < 22; ++i) TS::SyscallSupported(i);
  EXPECT(kernel.calls().empty());
}

TEST_CASE("concurrent first uses run the probe once") {
  FakeKernel kernel;
  std::vector<std::thread> threads;
  std::atomic<int> supported{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      if (TS::SyscallSupported(t % TS::kNumSyscalls)) supported.fetch_add(1);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(supported.load(), 8);
  EXPECT_EQ(kernel.calls().size(), 22u);
}

TEST_CASE("the aux vector exported by the C library wins over /proc/self/auxv") {
  FakeKernel kernel;  // its auxv file names kBase
  const uint64_t with_base[] = {6, 4096, 1024, 3000, 0, 0};
  __tavrel_auxv = with_base;
  TS::InitCore();
  EXPECT_EQ(TS::BaseOffset(), 3000);
  TS::ClearInit();
  const uint64_t without_base[] = {6, 4096, 0, 0};
  __tavrel_auxv = without_base;
  TS::InitCore();
  EXPECT_EQ(TS::BaseOffset(), -1);
  __tavrel_auxv = nullptr;
}

TEST_CASE("COREVANE_API_TAVREL_SYSCALLS_DISABLE starting with 1 turns every call off") {
  struct Case {
    const char* value;
    bool disabled;
  };
  const Case cases[] = {{"1", true}, {"1yes", true}, {"0", false}, {"", false}, {"true", false}};
  for (const Case& c : cases) {
    CAPTURE(c.value);
    ScopedEnv env(kDisable, c.value);
    FakeKernel kernel;
    EXPECT_EQ(TS::SyscallSupported(TS::TSYSCALL_GET_GTID), !c.disabled);
    if (!c.disabled) continue;
    EXPECT_EQ(TS::BaseOffset(), -1);
    EXPECT_EQ(TS::SyscallState(0), 0);
    for (int i = 1; i < TS::kNumSyscalls; ++i) EXPECT_EQ(TS::SyscallState(i), 1);
    EXPECT_FALSE(TS::SyscallSupported(0));
    EXPECT_EQ(TS::switchto_ex(1, 0, 0, 0, nullptr), -38);
    int64_t gtid;
    EXPECT_EQ(TS::get_gtid(&gtid), -38);
    EXPECT_FALSE(TS::HaveVersion(0, 0, 0));
    EXPECT(kernel.calls().empty());
  }
}

TEST_CASE("COREVANE_API_TAVREL_SYSCALLS_REQUIRE_VERSION raises minimums") {
  struct Case {
    const char* value;
    int32_t switchto_version;  // what the kernel reports for switchto
    int32_t min_switchto;
    int32_t min_swg_wait;
    int32_t min_rseq;
    bool switchto_supported;
    bool probed;
  };
  const Case cases[] = {
      {"1,1,6", 0x10006, 0x10006, 0x20000, 0, true, true},
      {"1,1,6", 0x10005, 0x10006, 0x20000, 0, false, true},
      {"1,1,6", 0x10007, 0x10006, 0x20000, 0, true, true},
      {"1,0,9", 0x10004, 0x10004, 0x20000, 0, true, true},  // the table wins
      {"1,1,6:10,2,0", 0x10006, 0x10006, 0x20000, 0, true, true},
      {"1,1,6:10,2,3", 0x10006, 0x10006, 0x20003, 0, true, true},
      {"5,-1,-1", 0x10006, 0x10004, 0x20000, 0, true, true},  // table overrides -1
      {"5,0,4", 0x10006, 0x10004, 0x20000, 4, true, true},
      {"1,1", 0x10006, 0x10004, 0x20000, 0, true, true},  // two tokens set nothing
      {"", 0x10006, 0x10004, 0x20000, 0, true, true},
      {"0,-1,-1", 0x10006, 0x10004, 0x20000, 0, false, false},
      {"1,2,0", 0x20000, 0x20000, 0x20000, 0, true, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    CAPTURE(c.switchto_version);
    ScopedEnv env(kRequire, c.value);
    FakeKernel kernel;
    kernel.SetVersion(TS::TSYSCALL_SWITCHTO_EX, c.switchto_version);
    kernel.SetVersion(TS::TSYSCALL_SWG_WAIT, 0x20003);
    kernel.SetVersion(TS::TSYSCALL_RSEQ, 5);
    EXPECT_EQ(TS::SyscallSupported(TS::TSYSCALL_SWITCHTO_EX), c.switchto_supported);
    if (!c.probed) {
      EXPECT(kernel.calls().empty());
      EXPECT_FALSE(TS::SyscallSupported(TS::TSYSCALL_GET_GTID));
      continue;
    }
    EXPECT_EQ(TS::MinSyscallVersion(TS::TSYSCALL_SWITCHTO_EX), c.min_switchto);
    EXPECT_EQ(TS::MinSyscallVersion(TS::TSYSCALL_SWG_WAIT), c.min_swg_wait);
    EXPECT_EQ(TS::MinSyscallVersion(TS::TSYSCALL_RSEQ), c.min_rseq);
    EXPECT(TS::SyscallSupported(TS::TSYSCALL_RSEQ));
  }
}

TEST_CASE("a malformed REQUIRE_VERSION value fails its check at the first probe") {
  struct Case {
    std::string value;
    const char* message;
  };
  const Case cases[] = {
      {"1,1,6,2", "Check failed: c == ':' "},
      {"1,a,6", "Check failed: isdigit(*p) || *p == '-' "},
      {"1 ,1,6", "Check failed: isdigit(*p) || *p == '-' "},
      {"22,0,0", "Check failed: token[0] >= 0 && token[0] <= TavrelSyscalls::TSYSCALL_MAX "},
      {"-1,0,0", "Check failed: token[0] >= 0 && token[0] <= TavrelSyscalls::TSYSCALL_MAX "},
      {"-2,0,0", "Check failed: value >= -1 "},
      {"1,-2,0", "Check failed: value >= -1 "},
      {"1,1-,6", "Check failed: end == p "},
      {"-", "Check failed: end == p "},
      {"1,40000,0", "Check failed: major < (1<<15) && minor < (1<<16) "},
      {std::string(511, '1'), "Check failed: len <= kMaxBufSize - 2 "},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    EXPECT_DEATH(
        {
          setenv(kRequire, c.value.c_str(), 1);
          TS::ClearInit();
          TS::SyscallSupported(0);
        },
        c.message);
  }
  // 510 characters of a valid value pass the length check.
  std::string long_value = "1,1,6";
  while (long_value.size() + 6 <= 510) long_value += ":1,1,6";
  ScopedEnv env(kRequire, long_value.c_str());
  FakeKernel kernel;
  EXPECT(TS::SyscallSupported(TS::TSYSCALL_SWITCHTO_EX));
}

TEST_CASE("a kernel major other than the minimum's makes a call unsupported") {
  FakeKernel kernel;
  kernel.SetVersion(TS::TSYSCALL_SWITCHTO_EX, 0x20000);
  kernel.SetVersion(TS::TSYSCALL_TEAR, -1);  // absent
  EXPECT_FALSE(TS::SyscallSupported(TS::TSYSCALL_SWITCHTO_EX));
  EXPECT_FALSE(TS::SyscallSupported(TS::TSYSCALL_TEAR));
  EXPECT(TS::SyscallSupported(TS::TSYSCALL_GET_GTID));
  EXPECT_EQ(TS::switchto_ex(1, 0, 0, 0, nullptr), -38);
}

TEST_CASE("HaveVersion matches the major exactly and asks the kernel every time") {
  struct Case {
    int32_t kernel_version;
    int major, minor;
    bool have;
  };
  const Case cases[] = {
      {0x10007, 1, 6, true}, {0x10006, 1, 6, true}, {0x10005, 1, 6, false},
      {0x10005, 1, 4, true}, {0x10007, 2, 0, false}, {0x10007, 0, 0, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.kernel_version);
    CAPTURE(c.major);
    CAPTURE(c.minor);
    FakeKernel kernel;
    kernel.SetVersion(TS::TSYSCALL_SWITCHTO_EX, c.kernel_version);
    TS::InitCore();
    kernel.ClearCalls();
    EXPECT_EQ(TS::HaveVersion(TS::TSYSCALL_SWITCHTO_EX, c.major, c.minor), c.have);
    EXPECT_EQ(TS::HaveVersion(TS::TSYSCALL_SWITCHTO_EX, c.major, c.minor), c.have);
    EXPECT_EQ(kernel.calls(TS::TSYSCALL_VERSION).size(), 2u);
  }
}

TEST_CASE("version_tavrel_syscall clears its answer for unknown and refused calls") {
  FakeKernel kernel;
  kernel.SetVersion(TS::TSYSCALL_FINCORE, -1);
  TavrelSyscallVersion v;
  struct Case {
    int index;
    int result;
    bool has_version;
  };
  const Case cases[] = {{-1, 0, false}, {22, 0, false}, {19, 0, false}, {1, 0, true}};
  for (const Case& c : cases) {
    CAPTURE(c.index);
    v = {true, 7, 7};
    EXPECT_EQ(TS::version_tavrel_syscall(c.index, &v), c.result);
    EXPECT_EQ(v.has_version, c.has_version);
    if (!c.has_version) {
      EXPECT_EQ(v.major, 0);
      EXPECT_EQ(v.minor, 0);
    }
  }
  EXPECT_EQ(v.major, 1);
  EXPECT_EQ(v.minor, 6);
  // After the probe the kernel answers -2 (treated as unsupported) or
  // another error (returned).
  long answer = -2;
  kernel.SetHandler(TS::TSYSCALL_VERSION, [&](const FakeKernel::Call&) { return answer; });
  v = {true, 1, 1};
  EXPECT_EQ(TS::version_tavrel_syscall(1, &v), 0);
  EXPECT_FALSE(v.has_version);
  answer = -5;
  v = {true, 1, 1};
  EXPECT_EQ(TS::version_tavrel_syscall(1, &v), -5);
  EXPECT_FALSE(v.has_version);
}

TEST_CASE("each wrapper passes its arguments in the kernel's order") {
  FakeKernel kernel;
  TS::InitCore();
  kernel.ClearCalls();
  int64_t id = 77, out = 0;
  int int_out = 0;
  sigset_t mask;
  sigemptyset(&mask);
  const long p_id = reinterpret_cast<long>(&id);
  const long p_out = reinterpret_cast<long>(&out);
  const long p_int = reinterpret_cast<long>(&int_out);
  const long p_mask = reinterpret_cast<long>(&mask);
  uint8_t vec[4];
  struct Case {
    const char* name;
    std::function<void()> call;
    int index;
    std::vector<long> args;
  };
  const Case cases[] = {
      {"switchto_ex", [&] { TS::switchto_ex(3, 1234567890123LL, 9, 0, &mask); }, 1,
       {3, 1234567890123LL, 9, 0, p_mask, 8}},
      {"lookup_gtid", [&] { TS::lookup_gtid(&id, 1, 2, &out); }, 3, {p_id, 1, 2, p_out}},
      {"kill_gtid", [&] { TS::kill_gtid(&id, 0, 1); }, 4, {p_id, 0, 1}},
      {"rseq", [&] { TS::rseq(4, 11, 12, 13); }, 5, {4, 11, 12, 13}},
      {"swg_create", [&] { TS::swg_create(); }, 6, {}},
      {"swg_add", [&] { TS::swg_add(3); }, 7, {3}},
      {"swg_leave", [&] { TS::swg_leave(); }, 8, {}},
      {"swg_become_designate", [&] { TS::swg_become_designate(99, &int_out); }, 9, {99, p_int}},
      {"swg_wait", [&] { TS::swg_wait(3, &int_out, &mask); }, 10, {3, p_int, p_mask, 8}},
      {"swg_poll", [&] { TS::swg_poll(3); }, 11, {3}},
      {"swg_unpoll", [&] { TS::swg_unpoll(3, 55); }, 12, {3, 55}},
      {"swg_current_designate", [&] { TS::swg_current_designate(); }, 13, {}},
      {"swg_wait_for_poll", [&] { TS::swg_wait_for_poll(3, 55, 1); }, 14, {3, 55, 1}},
      {"swg_delete", [&] { TS::swg_delete(3); }, 15, {3}},
      {"layout_mmap", [&] { TS::layout_mmap(reinterpret_cast<const layout_mmap_args*>(0x1000)); },
       17, {0x1000}},
      {"uswap", [&] { TS::uswap(1, reinterpret_cast<uswap_region*>(0x2000), 3, 4); }, 18,
       {1, 0x2000, 3, 4}},
      {"fincore", [&] { TS::fincore(5, 4096, 8192, vec, 0); }, 19,
       {5, 4096, 8192, reinterpret_cast<long>(vec), 0}},
      {"untear", [&] { TS::untear(424242); }, 21, {424242}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    kernel.ClearCalls();
    c.call();
    const std::vector<FakeKernel::Call> calls = kernel.calls();
    REQUIRE_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, FakeKernel::kBase + c.index);
    for (size_t i = 0; i < c.args.size(); ++i) {
      CAPTURE(i);
      EXPECT_EQ(calls[0].args[i], c.args[i]);
    }
  }
}

TEST_CASE("raw wrappers return the kernel's errors; the gtid wrappers use errno") {
  FakeKernel kernel;
  kernel.SetHandler(TS::TSYSCALL_GET_GTID, [](const FakeKernel::Call&) { return -EPERM; });
  kernel.SetHandler(TS::TSYSCALL_SWG_ADD, [](const FakeKernel::Call&) { return -EBUSY; });
  kernel.SetHandler(TS::TSYSCALL_LAYOUT_MMAP, [](const FakeKernel::Call&) { return -EINVAL; });
  kernel.SetHandler(TS::TSYSCALL_SWG_POLL, [](const FakeKernel::Call&) { return 1LL << 40; });
  int64_t gtid = 0;
  errno = 0;
  EXPECT_EQ(TS::get_gtid(&gtid), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(TS::swg_add(1), -EBUSY);
  errno = 0;
  EXPECT_EQ(TS::layout_mmap(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(TS::swg_poll(1), 1LL << 40);  // 64-bit results are not cut
}

TEST_CASE("ClearInit returns to the load-time state") {
  FakeKernel kernel;
  ScopedEnv env(kRequire, "1,1,6");
  EXPECT(TS::SyscallSupported(1));
  EXPECT_EQ(TS::MinSyscallVersion(1), 0x10006);
  TS::ClearInit();
  EXPECT_EQ(TS::BaseOffset(), 0);
  for (int i = 0; i < TS::kNumSyscalls; ++i) EXPECT_EQ(TS::SyscallState(i), 0);
  EXPECT_EQ(TS::MinSyscallVersion(1), 0x10004);
  EXPECT_EQ(TS::MinSyscallVersion(10), 0x20000);
  kernel.ClearCalls();
  EXPECT(TS::SyscallSupported(1));  // probes again
  EXPECT_EQ(kernel.calls().size(), 22u);
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
