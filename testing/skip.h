// Run-time skipping of a test case that cannot fully run in this build
// (doctest itself only skips by decoration, fixed before the run):
//
//   if (cannot_fork_here) {
//     testing::SkipRestOfTestCase("fork after threads");
//     return ChildResult{...};   // the caller's checks no longer count
//   }
//
// A line "[doctest] skipped: <case>: <reason>" goes to stdout, and the case
// counts as passed unless one of its checks has already failed. The case
// runs on to its end (ending it early would unwind objects in the middle
// of their use), but what its checks find from then on is neither counted
// nor shown. Call from the thread that runs the test case.
#ifndef TESTING_SKIP_H_
#define TESTING_SKIP_H_

#include <string>

namespace testing {

void SkipRestOfTestCase(const std::string& reason);

}  // namespace testing

#endif  // TESTING_SKIP_H_
