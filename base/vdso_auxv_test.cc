// Where the vDSO support looks for the vDSO: the auxiliary vector that the
// process's start-up code may publish as __tavrel_auxv (defined here, so
// that tests can point it at vectors of their own), else /proc/self/auxv,
// and never under the memory checker.
#include <elf.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/auxv.h>

#include "base/vdso_support.h"
#include "base/sysinfo.h"
#include "testing/death.h"

// Null: the support reads /proc/self/auxv, as without the symbol.
extern "C" {
const Elf64_auxv_t* __tavrel_auxv = nullptr;
}

namespace {

using base::VDSOSupport;

// A child's report: the base Init found ("null", "kernel" or "other"),
// whether the CPU query works, and whether it went to the vDSO.
std::string Probe() {
  VDSOSupport::ForgetBaseForTesting();
  const void* base = VDSOSupport::Init();
  const void* kernel = reinterpret_cast<const void*>(getauxval(AT_SYSINFO_EHDR));
  const int cpu = base::GetCPU();
  VDSOSupport::SymbolInfo info;
  bool through_vdso = false;
  if (base != nullptr) {
    VDSOSupport vdso;
    through_vdso = vdso.LookupSymbol("__vdso_getcpu", "LINUX_2.6", STT_FUNC, &info) &&
                   reinterpret_cast<const void*>(VDSOSupport::getcpu_fn_) == info.address;
  }
  std::string report = base == nullptr ? "null" : base == kernel ? "kernel" : "other";
  report += cpu >= 0 && cpu < NumCPUs() ? " cpu" : " no-cpu";
  report += through_vdso ? " vdso" : " syscall";
  return report;
}

TEST_CASE("the vDSO is found through /proc/self/auxv without a published vector") {
  testing::ChildResult r = testing::RunInChild([] { printf("%s", Probe().c_str()); });
  EXPECT_EQ(r.out, "kernel cpu vdso");
}

TEST_CASE("under the memory checker the vDSO is not used") {
  testing::ChildResult r = testing::RunInChild([] {
    setenv("RUNNING_ON_VALGRIND", "1", 1);
    printf("%s", Probe().c_str());
  });
  EXPECT_EQ(r.out, "null cpu syscall");
}

TEST_CASE("a published auxiliary vector is read instead of /proc") {
  struct Row {
    bool with_vdso_entry;
    const char* expected;
  };
  const Row rows[] = {{true, "kernel cpu vdso"}, {false, "null cpu syscall"}};
  for (const Row& row : rows) {
    CAPTURE(row.expected);
    testing::ChildResult r = testing::RunInChild([&] {
      static Elf64_auxv_t vector[4];
      vector[0].a_type = AT_PAGESZ;
      vector[0].a_un.a_val = 4096;
      int n = 1;
      if (row.with_vdso_entry) {
        vector[n].a_type = AT_SYSINFO_EHDR;
        vector[n].a_un.a_val = getauxval(AT_SYSINFO_EHDR);
        ++n;
      }
      vector[n].a_type = AT_NULL;
      __tavrel_auxv = vector;
      // Read from memory even under the memory checker's flag, which only
      // concerns the /proc path.
      setenv("RUNNING_ON_VALGRIND", "1", 1);
      printf("%s", Probe().c_str());
    });
    EXPECT_EQ(r.out, row.expected);
  }
}

TEST_CASE("after SetBase the next CPU query resolves getcpu in the new image") {
  testing::ChildResult r = testing::RunInChild([] {
    VDSOSupport vdso;
    const void* base = VDSOSupport::Init();
    base::GetCPU();
    const VDSOSupport::GetCpuFn resolved = VDSOSupport::getcpu_fn_;
    vdso.SetBase(base);
    printf("%d ", VDSOSupport::getcpu_fn_ != resolved);  // back to the resolving entry
    const int cpu = base::GetCPU();
    printf("%d %d", VDSOSupport::getcpu_fn_ == resolved, cpu >= 0);
  });
  EXPECT_EQ(r.out, "1 1 1");
}

}  // namespace
