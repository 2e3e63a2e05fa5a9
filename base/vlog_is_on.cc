#include "base/vlog_is_on.h"

#include "base/commandlineflags.h"

DEFINE_int32(v, 0,
             "The default verbose logging level: VLOG(n) lines with n at or "
             "below it are logged");

namespace base {
namespace internal {

bool VLogEnabled(int* /*site*/, int verbose_level, const char* /*file*/) {
  return verbose_level <= FLAGS_v;
}

}  // namespace internal
}  // namespace base
