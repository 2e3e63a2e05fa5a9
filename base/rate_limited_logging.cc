#include "base/rate_limited_logging.h"

#include "base/time/time.h"

namespace base {
namespace internal {

bool LogEveryNSecState::ShouldLog(double seconds) {
  LossyIncrement(&counter);
  const int64 now = base::ToUnixMicros(base::Now());
  if (now <= base::subtle::NoBarrier_Load(&next_log_time)) return false;
  base::subtle::NoBarrier_Store(&next_log_time, now + static_cast<int64>(seconds * 1000000));
  return true;
}

}  // namespace internal
}  // namespace base
