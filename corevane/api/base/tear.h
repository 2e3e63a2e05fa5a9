// Tear: lets a thread step aside from the scheduler. The calling thread
// blocks in the corevane kernel on a word of memory, detached from its
// per-thread kernel state, until another thread untears it by its
// switch-to target. The switch-to scheduling domains tear idle threads and
// untear them to run:
//
//   if (Tear::Available()) CHECK_EQ(Tear::TearCurrent(&word, 0), 0);
//   ...
//   Tear::UntearThread(idle_thread_target);   // on another thread
//
// While torn, the thread has every signal blocked and no channel page;
// on a kernel whose tear call is older than 0.1 its restartable-sequence
// registration is also withdrawn for the call and made again after it.
// Results are the kernel's: 0 on success, -38 when the call is absent.
// Thread-safe.
#ifndef COREVANE_API_BASE_TEAR_H_
#define COREVANE_API_BASE_TEAR_H_

#include "corevane/api/base/switchto.h"

namespace corevane {
namespace api {
namespace base {

class Tear {
 public:
  // Versions of the tear call: any 0.x tears; from 0.1 on the kernel
  // keeps the restartable-sequence registration across a tear.
  static constexpr int kMajor = 0;
  static constexpr int kBuggyMinor = 0;
  static constexpr int kFixedRseqMinor = 1;

  static bool Available();
  // Blocks the calling thread until it is untorn.
  static int TearCurrent(int* word, int value);
  static int UntearThread(SwitchTo::DestinationTarget target);

 private:
  Tear() = delete;
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TEAR_H_
