#include "corevane/api/base/tear.h"

#include <signal.h>

#include "base/once.h"
#include "base/percpu.h"
#include "corevane/api/base/scoped_sigmask.h"
#include "corevane/api/base/tavrel_syscalls.h"
#include "corevane/api/base/zozidoroz.h"

namespace corevane {
namespace api {
namespace base {

namespace {

TavrelOnceType check_version = TAVREL_ONCE_INIT;
bool rseq_fixed = false;  // written once under check_version

void CheckVersion() {
  rseq_fixed = TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_TEAR, Tear::kMajor,
                                           Tear::kFixedRseqMinor);
}

}  // namespace

bool Tear::Available() {
  return TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_TEAR, kMajor, kBuggyMinor);
}

int Tear::TearCurrent(int* word, int value) {
  TavrelOnceInit(&check_version, &CheckVersion);
  // No handler may run on the detached thread.
  internal::ScopedSigmask blocked(SIG_SETMASK, internal::ScopedSigmask::AllSignals());
  Zozidoroz::Uninitialize(false);
  if (rseq_fixed) return TavrelSyscalls::tear(word, value);
  ::base::subtle::percpu::UninitializePerCpuForTear();
  const int result = TavrelSyscalls::tear(word, value);
  ::base::subtle::percpu::IsFast();  // registers the thread again
  return result;
}

int Tear::UntearThread(SwitchTo::DestinationTarget target) {
  return TavrelSyscalls::untear(target.AsToken());
}

}  // namespace base
}  // namespace api
}  // namespace corevane
