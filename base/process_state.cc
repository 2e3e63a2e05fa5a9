#include "base/process_state.h"

#include <atomic>

namespace base {
namespace {

std::atomic<int> process_is_dying{0};

}  // namespace

void SignalThatProcessIsDying() { process_is_dying.store(1, std::memory_order_release); }

bool ProcessIsDying() { return process_is_dying.load(std::memory_order_acquire) != 0; }

}  // namespace base
