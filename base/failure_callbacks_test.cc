#include "base/failure_callbacks.h"

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "base/callback_factories.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

void Say(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

void SayWithSignal(const char* text, int sig, void* context) {
  printf("%s%d%s ", text, sig, context == nullptr ? "" : "+");
  fflush(stdout);
}

}  // namespace

// The lists are process-wide and consumed when run: every case runs in a
// child of its own.

TEST_CASE("failure closures run once each, in registration order, and a list is consumed") {
  const testing::ChildResult r = testing::RunInChild([] {
    Closure* a = NewPermanentCallback(&Say, "a");
    Closure* b = NewPermanentCallback(&Say, "b");
    RunOnFailure(a);
    RunOnFailure(b);
    RunOnFailure(a);
    RunSignalSafeClosureOnFailure(NewPermanentCallback(&Say, "safe "));
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kSignalSafe);
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kNotSignalSafe);
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kNotSignalSafe);
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kSignalSafe);
  });
  EXPECT_EQ(r.out, "safe aba");
  EXPECT(r.err.find("ExecuteFailureClosures() safe") != std::string::npos);
  EXPECT(r.err.find("ExecuteFailureClosures() unsafe") != std::string::npos);
}

TEST_CASE("one cancellation removes every entry of a closure; an unknown one gives false") {
  const testing::ChildResult r = testing::RunInChild([] {
    Closure* a = NewPermanentCallback(&Say, "a");
    Closure* b = NewPermanentCallback(&Say, "b");
    Closure* c = NewPermanentCallback(&Say, "c");
    EXPECT_FALSE(CancelRunOnFailure(a));  // no list yet
    RunOnFailure(a);
    RunOnFailure(b);
    RunOnFailure(a);
    RunSignalSafeClosureOnFailure(a);
    EXPECT(CancelRunOnFailure(a));
    EXPECT_FALSE(CancelRunOnFailure(a));
    EXPECT_FALSE(CancelRunOnFailure(c));
    EXPECT(CancelRunSignalSafeClosureOnFailure(a));
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kSignalSafe);
    base::internal::ExecuteFailureClosures(SIGSEGV, base::internal::kNotSignalSafe);
  });
  EXPECT_EQ(r.out, "b");
}

TEST_CASE("failure callbacks get the signal and the context and run once") {
  const testing::ChildResult r = testing::RunInChild([] {
    auto* unsafe = NewPermanentCallback(&SayWithSignal, "u");
    auto* safe = NewPermanentCallback(&SayWithSignal, "s");
    auto* cancelled = NewPermanentCallback(&SayWithSignal, "x");
    RunOnFailureCallback2(unsafe);
    RunOnFailureCallback2(cancelled);
    RunSignalSafeOnFailureCallback2(safe);
    RunSignalSafeOnFailureCallback2(cancelled);
    EXPECT(CancelRunOnFailureCallback2(cancelled));
    EXPECT(CancelRunSignalSafeOnFailureCallback2(cancelled));
    EXPECT_FALSE(CancelRunSignalSafeOnFailureCallback2(cancelled));
    int context = 0;
    for (int i = 0; i < 2; ++i) {
      base::internal::ExecuteFailureCallbacks(SIGBUS, &context, base::internal::kSignalSafe);
      base::internal::ExecuteFailureCallbacks(SIGBUS, &context, base::internal::kNotSignalSafe);
    }
  });
  EXPECT_EQ(r.out, "s7+ u7+ ");
  EXPECT(r.err.find("ExecuteFailureCallbacks() unsafe") != std::string::npos);
}
