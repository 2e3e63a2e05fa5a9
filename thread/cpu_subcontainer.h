// thread::CpuSubContainer: a child of the process's CPU control group with
// its own CPU shares, one per thread pool when the flag
// use_thread_subcontainers is on, so that pools get roughly equal CPU
// whatever their thread counts. Threads join it as they start.
//
//   std::unique_ptr<thread::CpuSubContainer> sub(
//       thread::CpuSubContainer::Create(options, "indexer"));   // may be null
//   if (sub != nullptr) sub->RegisterThread();
//
// Container failures are logged and turn into null or false; the pool then
// runs without one. Any thread.
#ifndef THREAD_CPU_SUBCONTAINER_H_
#define THREAD_CPU_SUBCONTAINER_H_

#include <string>

#include "base/commandlineflags_declare.h"
#include "thread/thread_options.h"

DECLARE_bool(use_thread_subcontainers);
DECLARE_int32(default_besteffort_thread_shares);
DECLARE_int32(default_normal_thread_shares);
DECLARE_int32(default_urgent_thread_shares);

namespace vosk {
namespace vosklet {
class ResSet;
}  // namespace vosklet
}  // namespace vosk

namespace thread {

class CpuSubContainer {
 public:
  // A new container named after name below the process's CPU container,
  // with the shares of the options' policy; null when the flag is off, for
  // FIFO threads, or when the container library fails. Owned by the caller.
  static CpuSubContainer* Create(const Options& options, const std::string& name);

  explicit CpuSubContainer(const std::string& path) : path_(path) {}
  // Removes the container.
  ~CpuSubContainer();
  CpuSubContainer(const CpuSubContainer&) = delete;
  CpuSubContainer& operator=(const CpuSubContainer&) = delete;

  // Moves the calling thread into the container.
  bool RegisterThread();
  // Adds the container's thread ids to threads.
  bool ListThreads(vosk::vosklet::ResSet* threads);

  const std::string& path() const { return path_; }

  // The CPU shares of a policy (best effort, normal, urgent); fatal for
  // any other.
  static int SharesForSchedulingPolicy(SchedPolicy policy);

 private:
  const std::string path_;  // ends in "/"
};

}  // namespace thread

#endif  // THREAD_CPU_SUBCONTAINER_H_
