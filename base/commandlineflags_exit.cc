#include "base/commandlineflags_exit.h"

#include <stdlib.h>

#include <atomic>

namespace {

// The installed exit catcher, or null.
std::atomic<bool*> exit_catcher{nullptr};

}  // namespace

void CommandLineFlagsExitInternal(int rc) {
  bool* catcher = exit_catcher.load(std::memory_order_acquire);
  if (catcher != nullptr) {
    *catcher = true;
    return;
  }
  exit(rc);
}

namespace base {
namespace FlagInternal {

void CatchExit(bool* catcher) {
  exit_catcher.store(catcher, std::memory_order_release);
}

}  // namespace FlagInternal

namespace internal {

bool ExitIsCaught() {
  return exit_catcher.load(std::memory_order_acquire) != nullptr;
}

}  // namespace internal
}  // namespace base
