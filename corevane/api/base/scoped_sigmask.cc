#include "corevane/api/base/scoped_sigmask.h"

#include <pthread.h>

#include "base/raw_logging.h"

namespace corevane {
namespace api {
namespace base {
namespace internal {

ScopedSigmask::ScopedSigmask(int how, sigset_t set) {
  const int result = pthread_sigmask(how, &set, &saved_);
  if (result != 0) RAW_LOG(FATAL, "pthread_sigmask returned %d", result);
}

ScopedSigmask::~ScopedSigmask() {
  const int result = pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  if (result != 0) RAW_LOG(FATAL, "pthread_sigmask returned %d", result);
}

sigset_t ScopedSigmask::AllSignals() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane
