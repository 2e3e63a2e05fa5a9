#include "base/crash_reason.h"

#include <atomic>

namespace base {
namespace {

std::atomic<const CrashReason*> crash_reason{nullptr};

}  // namespace

void SetCrashReason(const CrashReason* r) {
  const CrashReason* expected = nullptr;
  crash_reason.compare_exchange_strong(expected, r, std::memory_order_release,
                                       std::memory_order_relaxed);
}

const CrashReason* GetCrashReason() {
  return crash_reason.load(std::memory_order_acquire);
}

}  // namespace base
