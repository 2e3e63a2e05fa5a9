#include "base/vdso_support.h"

#include <sched.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/sysinfo.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

using base::VDSOSupport;

TEST_CASE("the kernel's vDSO provides __vdso_getcpu of version LINUX_2.6") {
  VDSOSupport vdso;
  REQUIRE(vdso.IsPresent());
  VDSOSupport::SymbolInfo info;
  REQUIRE(vdso.LookupSymbol("__vdso_getcpu", "LINUX_2.6", STT_FUNC, &info));
  EXPECT(info.address != nullptr);
  // The global name wins over the weak getcpu alias at the same address.
  VDSOSupport::SymbolInfo by_address;
  REQUIRE(vdso.LookupSymbolByAddress(info.address, &by_address));
  EXPECT_EQ(std::string(by_address.name), "__vdso_getcpu");
  base::GetCPU();  // resolves the getcpu function
  EXPECT(reinterpret_cast<const void*>(VDSOSupport::getcpu_fn_) == info.address);
}

TEST_CASE("GetCPU names a CPU of this machine, through the vDSO or the system call") {
  const int cpu = base::GetCPU();
  EXPECT_GE(cpu, 0);
  EXPECT_LT(cpu, NumCPUs());
  unsigned raw = 12345;
  EXPECT_EQ(sys_getcpu(&raw, nullptr, nullptr), 0);
  EXPECT_LT(raw, static_cast<unsigned>(NumCPUs()));

  // Without a vDSO the next query resolves to the system call.
  const testing::ChildResult r = testing::RunInChild([] {
    VDSOSupport vdso;
    vdso.SetBase(nullptr);
    const int c = base::GetCPU();
    if (c < 0 || c >= NumCPUs() || vdso.IsPresent()) _exit(3);
    VDSOSupport::SymbolInfo info;
    if (vdso.LookupSymbolByAddress(reinterpret_cast<void*>(&base::GetCPU), &info)) _exit(4);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("SetBase returns the previous base and refuses the invalid one") {
  VDSOSupport vdso;
  const void* base = VDSOSupport::Init();
  EXPECT_EQ(vdso.SetBase(base), base);
  EXPECT_DEATH(vdso.SetBase(base::ElfMemImage::kInvalidBase),
               "Check failed: base != ElfMemImage::kInvalidBase");
}

}  // namespace
