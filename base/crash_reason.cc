#include "base/crash_reason.h"

#include "base/atomicops.h"

namespace base {
namespace {

// The installed CrashReason*, 0 until the first one.
AtomicWord crash_reason = 0;

}  // namespace

void SetCrashReason(const CrashReason* r) {
  subtle::Release_CompareAndSwap(&crash_reason, 0, reinterpret_cast<AtomicWord>(r));
}

const CrashReason* GetCrashReason() {
  return reinterpret_cast<const CrashReason*>(subtle::Acquire_Load(&crash_reason));
}

}  // namespace base
