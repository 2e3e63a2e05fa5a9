#include "corevane/api/base/scoped_sigmask.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

#include "testing/test.h"

namespace {

using corevane::api::base::internal::ScopedSigmask;

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

TEST_CASE("ScopedSigmask blocks for its scope and restores the old mask") {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  {
    ScopedSigmask all(SIG_SETMASK, ScopedSigmask::AllSignals());
    const sigset_t inside = CurrentMask();
    for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGRTMIN}) {
      CAPTURE(sig);
      EXPECT(sigismember(&inside, sig));
    }
    {
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      ScopedSigmask unblock(SIG_UNBLOCK, term);
      const sigset_t unblocked = CurrentMask();
      EXPECT_FALSE(sigismember(&unblocked, SIGTERM));
    }
    const sigset_t reblocked = CurrentMask();
    EXPECT(sigismember(&reblocked, SIGTERM));
  }
  const sigset_t after = CurrentMask();
  EXPECT(sigismember(&after, SIGUSR1));
  EXPECT_FALSE(sigismember(&after, SIGUSR2));
  EXPECT_FALSE(sigismember(&after, SIGINT));
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
}

}  // namespace
