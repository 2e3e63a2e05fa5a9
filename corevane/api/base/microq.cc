#include "corevane/api/base/microq.h"

#include <cstdint>

#include "base/once.h"
#include "base/raw_logging.h"
#include "corevane/api/base/kernel_entry.h"

namespace corevane {
namespace api {
namespace base {

namespace {

// The Linux scheduler calls, entered raw (0 or minus errno).
constexpr long kSchedGetParam = 143;
constexpr long kSchedSetScheduler = 144;
constexpr long kSchedGetScheduler = 145;
constexpr long kMinusEPERM = -1;

// The parameter block of the set-scheduler call: seven 32-bit words.
struct Params {
  int32_t words[7];
};

long SetScheduler(int tid, int policy, const Params& params) {
  return internal::KernelSyscall(kSchedSetScheduler, tid, policy,
                                 reinterpret_cast<long>(&params));
}

// Whole microseconds of d in the range the class takes, else -1.
int64_t RangeMicroseconds(::base::Duration d) {
  const int64_t us = d / ::base::Microseconds(1);
  return us >= 0 && us <= 65534 ? us : -1;
}

TavrelOnceType init_once = TAVREL_ONCE_INIT;

}  // namespace

int RidadIdizir::have_microq_ = kNone;

void RidadIdizir::Init() {
  const long policy = internal::KernelSyscall(kSchedGetScheduler, 0);
  if (policy < 0) {
    RAW_LOG(ERROR, "cannot get current scheduling policy");
    return;
  }
  Params saved = {};
  if (internal::KernelSyscall(kSchedGetParam, 0, reinterpret_cast<long>(&saved)) < 0) {
    RAW_LOG(ERROR, "cannot get current sched param");
    return;
  }
  const Params old_probe = {{1, 0, 0, 0, 0, -1, -1}};
  long result = SetScheduler(0, kPolicy, old_probe);
  if (result == 0) {
    have_microq_ = kOldInterface;
    RAW_LOG(INFO, "detected old microq kernel api");
  } else if (result == kMinusEPERM) {
    RAW_LOG(ERROR, "microq requires CAP_SYS_NICE");
    return;
  } else {
    const Params new_probe = {{0xFFFFFF, 0, 0, 0, 0, 0, 0}};
    result = SetScheduler(0, kPolicy, new_probe);
    if (result == 0) {
      have_microq_ = kNewInterface;
      RAW_LOG(INFO, "detected new microq kernel api");
    } else if (result == kMinusEPERM) {
      RAW_LOG(ERROR, "need CAP_SYS_NICE permission");
      return;
    } else {
      have_microq_ = kNone;
      return;
    }
  }
  if (SetScheduler(0, static_cast<int>(policy), saved) != 0) {
    RAW_LOG(ERROR, "failed to restore normal scheduling policy");
  }
}

bool RidadIdizir::ExtensionExists() {
  TavrelOnceInitLowLevel(&init_once, &Init, ::base::scheduling::kSchedKernelOnly);
  return have_microq_ != kNone;
}

bool RidadIdizir::ActivateMicroq(int tid) { return ActivateInternal(tid, nullptr, nullptr); }

bool RidadIdizir::ActivateMicroq(int tid, ::base::Duration period, ::base::Duration runtime) {
  return ActivateInternal(tid, &period, &runtime);
}

bool RidadIdizir::ActivateInternal(int tid, const ::base::Duration* period,
                                   const ::base::Duration* runtime) {
  if (!ExtensionExists()) {
    RAW_LOG(ERROR,
            "failed to set scheduling parameters, not supported by kernel or no "
            "CAP_SYS_NICE permission");
    return false;
  }
  int64_t period_us = -1, runtime_us = -1;
  if (period != nullptr) {
    period_us = RangeMicroseconds(*period);
    if (period_us < 0) {
      RAW_LOG(ERROR, "period %lldus out of range",
              static_cast<long long>(*period / ::base::Microseconds(1)));
      return false;
    }
  }
  if (runtime != nullptr) {
    runtime_us = RangeMicroseconds(*runtime);
    if (runtime_us < 0) {
      RAW_LOG(ERROR, "runtime %lldus out of range",
              static_cast<long long>(*runtime / ::base::Microseconds(1)));
      return false;
    }
  }
  Params params = {};
  if (have_microq_ == kOldInterface) {
    params.words[0] = 1;
    params.words[5] = period_us < 0 ? -1 : static_cast<int32_t>(period_us * 1000);
    params.words[6] = runtime_us < 0 ? -1 : static_cast<int32_t>(runtime_us * 1000);
  } else {
    const uint32_t p = period_us < 0 ? 0xFFFF : static_cast<uint32_t>(period_us);
    const uint32_t r = runtime_us < 0 ? 0xFFFF : static_cast<uint32_t>(runtime_us);
    params.words[0] = static_cast<int32_t>(p << 16 | r);
  }
  const long result = SetScheduler(tid, kPolicy, params);
  if (result != 0) {
    RAW_LOG(ERROR, "failed to set scheduling parameters, error code %d",
            static_cast<int>(result));
    return false;
  }
  return true;
}

bool RidadIdizir::NormalScheduling(int tid) {
  const Params params = {};
  const long result = SetScheduler(tid, 0, params);
  if (result != 0) {
    RAW_LOG(ERROR, "failed to set normal scheduling policy, error code %d",
            static_cast<int>(result));
    return false;
  }
  return true;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
