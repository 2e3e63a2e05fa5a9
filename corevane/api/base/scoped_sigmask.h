// ScopedSigmask: changes the calling thread's signal mask for the life of a
// scope and restores the previous mask on exit. Per-CPU critical sections
// and thread tearing block every signal this way:
//
//   ScopedSigmask blocked(SIG_SETMASK, ScopedSigmask::AllSignals());
//
// Neither allocates nor locks; a failure to change the mask is fatal.
#ifndef COREVANE_API_BASE_SCOPED_SIGMASK_H_
#define COREVANE_API_BASE_SCOPED_SIGMASK_H_

#include <signal.h>

namespace corevane {
namespace api {
namespace base {
namespace internal {

class ScopedSigmask {
 public:
  // Applies set with how (SIG_BLOCK, SIG_UNBLOCK or SIG_SETMASK).
  ScopedSigmask(int how, sigset_t set);
  ~ScopedSigmask();
  ScopedSigmask(const ScopedSigmask&) = delete;
  ScopedSigmask& operator=(const ScopedSigmask&) = delete;

  // Every signal the C library lets a program block.
  static sigset_t AllSignals();

 private:
  sigset_t saved_;
};

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_SCOPED_SIGMASK_H_
