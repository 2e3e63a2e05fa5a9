#include "corevane/api/base/linux_kernel_version.h"

#include <stdlib.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "testing/death.h"
#include "testing/fresh_process.h"

namespace corevane {
namespace api {
namespace base {
namespace {

typedef LinuxKernelVersion LKV;

std::vector<int> Elements(const LKV::VersionTuple& t) {
  std::vector<int> out;
  for (int i = 0; i < t.num(); ++i) out.push_back(t.element(i));
  return out;
}

TEST_CASE("release strings parse by kind") {
  struct Case {
    std::string release;
    bool ok;
    LKV::KernelType type;
    std::vector<int> linux_version;
    std::vector<int> release_version;
  };
  const Case cases[] = {
      {"4.3.5-smp-811.0.0.0", true, LKV::kCorevaneKernel, {4, 3, 5}, {811, 0, 0, 0}},
      {"4.3.5.1-anything-811.2", true, LKV::kCorevaneKernel, {4, 3, 5, 1}, {811, 2}},
      {"4.3.5-smp-811", true, LKV::kUpstreamKernel, {4, 3, 5}, {}},
      {"1.3.5-smp-811.0", false, LKV::kUninitialized, {}, {}},  // every form needs major 2
      {"3.13.0-zq7", true, LKV::kCorpKernel, {3, 13, 0}, {7}},
      {"3.13.0-zq7-pemtarxenu", true, LKV::kCorpGuestKernel, {3, 13, 0}, {7}},
      {"3.13.0-zq7-other", true, LKV::kUpstreamKernel, {3, 13, 0}, {}},
      {"3.13.0-zq7.1", true, LKV::kUpstreamKernel, {3, 13, 0}, {}},
      {"3.13.0-qz7", true, LKV::kUpstreamKernel, {3, 13, 0}, {}},
      {"5.4.0-42-generic", true, LKV::kUpstreamKernel, {5, 4, 0}, {}},
      {"6.1.0-18-amd64", true, LKV::kUpstreamKernel, {6, 1, 0}, {}},
      {"4.19.0rc", false, LKV::kUninitialized, {}, {}},  // two elements convert
      {"4.19.0rc-1", false, LKV::kUninitialized, {}, {}},
      {"2.6", false, LKV::kUninitialized, {}, {}},
      {"2.6.1.2.3", false, LKV::kUninitialized, {}, {}},
      {"1.2.3", false, LKV::kUninitialized, {}, {}},
      {"", false, LKV::kUninitialized, {}, {}},
      {"junk", false, LKV::kUninitialized, {}, {}},
      {"1048576.0.0", true, LKV::kUpstreamKernel, {1048576, 0, 0}, {}},
      {"1048577.0.0", false, LKV::kUninitialized, {}, {}},
      {"10485760.0.0", false, LKV::kUninitialized, {}, {}},
      {"4.3.5-" + std::string(122, 'x'), true, LKV::kUpstreamKernel, {4, 3, 5}, {}},
      {"4.3.5-" + std::string(123, 'x'), false, LKV::kUninitialized, {}, {}},
      {"4.3.5-a-b-c-d-e-f-g-h-i", true, LKV::kUpstreamKernel, {4, 3, 5}, {}},  // 10 tokens
      {"4.3.5-a-b-c-d-e-f-g-h-i-j", false, LKV::kUninitialized, {}, {}},       // 11
  };
  for (const Case& c : cases) {
    CAPTURE(c.release);
    LKV v;
    EXPECT_EQ(v.ParseKernelVersionString(c.release.c_str()), c.ok);
    EXPECT_EQ(v.kernel_type(), c.type);
    EXPECT(Elements(v.linux_version()) == c.linux_version);
    EXPECT(Elements(v.release_version()) == c.release_version);
  }
  EXPECT_EQ(std::string("4.3.5-" + std::string(122, 'x')).size(), 128u);
}

TEST_CASE("a tuple keeps the leading elements that convert, within its bounds") {
  struct Case {
    const char* text;
    int min_len, max_len;
    bool ok;
    std::vector<int> elements;
  };
  const Case cases[] = {
      {"4.19.0rc", 2, 4, true, {4, 19}},  {"4.19.0rc", 3, 4, false, {}},
      {"1.2.3.4", 1, 4, true, {1, 2, 3, 4}}, {"1.2.3.4.5", 1, 4, false, {}},
      {"7", 1, 1, true, {7}},             {"7.1", 1, 1, false, {}},
      {"", 1, 4, false, {}},              {".1", 1, 4, false, {}},
      {"1..2", 1, 4, true, {1}},          {"+1", 1, 4, false, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    LKV::VersionTuple t;
    EXPECT_EQ(t.InitFromVersionString(c.text, c.min_len, c.max_len), c.ok);
    EXPECT(Elements(t) == c.elements);
  }
  const std::string long_text = "1." + std::string(127, '0');
  LKV::VersionTuple t;
  EXPECT_FALSE(t.InitFromVersionString(long_text.c_str(), 1, 4));
}

TEST_CASE("tuples compare element by element, missing ones as -1") {
  const LKV::VersionTuple v435(4, 3, 5), v43(4, 3), v429(4, 2, 9);
  EXPECT_EQ(v435.num(), 3);
  EXPECT_EQ(LKV::VersionTuple(5, -1, 7).num(), 1);
  EXPECT_EQ(v435.element(3), -1);
  struct Case {
    LKV::VersionTuple a, b;
    int levels, result;
  };
  const Case cases[] = {
      {v435, v435, 3, 0}, {v435, v429, 3, 1}, {v429, v435, 3, -1},
      {v435, v43, 3, 1},  {v435, v43, 2, 0},  {v435, v429, 1, 0},
      {v435, v435, 0, 0}, {v435, LKV::VersionTuple(4, 3, 5, 0), 4, -1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.levels);
    EXPECT_EQ(c.a.Compare(c.b, c.levels), c.result);
  }
  EXPECT_DEATH(v435.Compare(v435, 5), "Check failed: num_levels <= kMaxTupleLength ");
}

TEST_CASE("version queries compare by kind") {
  LKV corevane, corp, guest, upstream, none;
  REQUIRE(corevane.ParseKernelVersionString("4.3.5-smp-811.0.0.0"));
  REQUIRE(corp.ParseKernelVersionString("3.13.0-zq7"));
  REQUIRE(guest.ParseKernelVersionString("3.13.0-zq7-pemtarxenu"));
  REQUIRE(upstream.ParseKernelVersionString("4.2.9-1-amd64"));
  EXPECT(corevane.HaveLinuxKernelVersion(4, 3, 0));
  EXPECT(corevane.HaveLinuxKernelVersion(4, 3, 5));
  EXPECT_FALSE(corevane.HaveLinuxKernelVersion(4, 3, 6));
  EXPECT_FALSE(upstream.HaveLinuxKernelVersion(4, 3, 0));
  EXPECT(upstream.HaveLinuxKernelVersion(4, 2, 9));
  EXPECT(corevane.HaveCorevaneVersion(811, 0));
  EXPECT(corevane.HaveCorevaneVersion(810, 9));
  EXPECT_FALSE(corevane.HaveCorevaneVersion(811, 1));
  EXPECT_FALSE(upstream.HaveCorevaneVersion(0, 0));
  EXPECT(corp.HaveCorpKernelVersion(7));
  EXPECT(guest.HaveCorpKernelVersion(6));
  EXPECT_FALSE(corp.HaveCorpKernelVersion(8));
  EXPECT_FALSE(corevane.HaveCorpKernelVersion(0));
  EXPECT_FALSE(none.HaveLinuxKernelVersion(0, 0, 0));
  EXPECT_FALSE(none.HaveCorevaneVersion(0, 0));
  EXPECT_FALSE(none.HaveCorpKernelVersion(0));
  const LKV built(LKV::kCorevaneKernel, LKV::VersionTuple(5, 10, 0),
                  LKV::VersionTuple(900, 1));
  EXPECT(built.HaveCorevaneVersion(900, 1));
}

TEST_CASE("COREVANE_OVERRIDE_KERNEL_VERSION replaces the release of uname") {
  setenv("COREVANE_OVERRIDE_KERNEL_VERSION", "3.13.0-zq7-pemtarxenu", 1);
  LKV v;
  EXPECT(LKV::FillLinuxKernelVersion(&v));
  EXPECT_EQ(v.kernel_type(), LKV::kCorpGuestKernel);
  setenv("COREVANE_OVERRIDE_KERNEL_VERSION", "junk", 1);
  EXPECT_FALSE(LKV::FillLinuxKernelVersion(&v));
  EXPECT_EQ(v.kernel_type(), LKV::kUninitialized);
  unsetenv("COREVANE_OVERRIDE_KERNEL_VERSION");
  // This machine's own release.
  utsname uts;
  REQUIRE(uname(&uts) == 0);
  LKV own;
  EXPECT_EQ(LKV::FillLinuxKernelVersion(&own), own.ParseKernelVersionString(uts.release));
}

TEST_CASE("the process's kernel version is parsed once from the override") {
  if (!testing::RunningInFreshProcess(
          "the process's kernel version is parsed once from the override")) {
    return;
  }
  setenv("COREVANE_OVERRIDE_KERNEL_VERSION", "4.3.5-smp-811.0.0.0", 1);
  const LKV* v = LKV::GetLinuxKernelVersion();
  REQUIRE(v != nullptr);
  EXPECT_EQ(v->kernel_type(), LKV::kCorevaneKernel);
  EXPECT(v->HaveCorevaneVersion(811, 0));
  setenv("COREVANE_OVERRIDE_KERNEL_VERSION", "junk", 1);  // read only once
  EXPECT(LKV::GetLinuxKernelVersion() == v);
}

TEST_CASE("an unparsable release gives no process kernel version") {
  if (!testing::RunningInFreshProcess(
          "an unparsable release gives no process kernel version")) {
    return;
  }
  setenv("COREVANE_OVERRIDE_KERNEL_VERSION", "2.6", 1);
  EXPECT(LKV::GetLinuxKernelVersion() == nullptr);
  EXPECT(LKV::GetLinuxKernelVersion() == nullptr);
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
