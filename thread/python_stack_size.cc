#include "thread/python_stack_size.h"

#include <stdlib.h>

#include "base/logging.h"
#include "base/rate_limited_logging.h"
#include "stats/ravlin/util/host_linkage.h"

namespace thread {
namespace python {

unsigned long MaybeAdjustStackSize(unsigned long stack_size, const char* name) {
  if (!PythonLauncherLinkage()) return stack_size;
  static const bool in_test = getenv("TEST_TMPDIR") != nullptr;
  if (stack_size == 0 || stack_size >= kMinPythonStackSize) return stack_size;
  if (!in_test) {
    LOG_FIRST_N(INFO, 4) << name << " thread stack size increased to " << kMinPythonStackSize
                         << " for non-test Python use.";
    return kMinPythonStackSize;
  }
  LOG_EVERY_POW_2(INFO) << name << " thread stack size of " << stack_size
                        << " might be too small for Python callbacks."
                        << " See thread/python_stack_size.h for the sizes such threads need.";
  return stack_size;
}

}  // namespace python
}  // namespace thread
