#include "corevane/api/base/kernel_timeout.h"

#include <cstdint>
#include <limits>


namespace corevane {
namespace api {
namespace base {

int64_t KernelTimeout::MakeNs(::base::Time t) {
  if (t == ::base::InfiniteFuture()) return 0;
  const int64_t ns = ::base::ToUnixNanos(t);
  if (ns <= 0) return 1;
  if (ns == std::numeric_limits<int64_t>::max()) return 0;
  return ns;
}

timespec* MakeRelative(int64_t deadline_ns, timespec* out) {
  if (deadline_ns == 0) return nullptr;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t now_ns = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  const int64_t left = deadline_ns > now_ns ? deadline_ns - now_ns : 0;
  out->tv_sec = left / 1000000000;
  out->tv_nsec = left % 1000000000;
  return out;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
