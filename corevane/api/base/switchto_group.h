// SwitchToGroup: a corevane switch-to group, a set of threads with one
// designate that polls for waiting members and hands the CPU to them.
//
//   if (!SwitchToGroup::Available()) return;
//   std::unique_ptr<SwitchToGroup> group(SwitchToGroup::Create());
//   group->AddCurrent();
//   ...
//   CHECK_EQ(group->Destroy(), 0);   // before the object goes away
//
// Results are the kernel's (minus errno on failure). The group must be
// destroyed with Destroy() before its object is deleted. Thread-safe as
// the kernel is; the object itself holds only the id.
#ifndef COREVANE_API_BASE_SWITCHTO_GROUP_H_
#define COREVANE_API_BASE_SWITCHTO_GROUP_H_

#include <signal.h>

#include "corevane/api/base/switchto.h"

namespace corevane {
namespace api {
namespace base {

class SwitchToGroup {
 public:
  ~SwitchToGroup();
  SwitchToGroup(const SwitchToGroup&) = delete;
  SwitchToGroup& operator=(const SwitchToGroup&) = delete;

  static bool Available();
  // A new group owned by the caller, or null when the kernel refuses.
  static SwitchToGroup* Create();
  // Deletes the kernel's group; on success the object no longer holds it.
  int Destroy();

  // The calling thread joins the group, or leaves its group; fatal on
  // failure.
  void AddCurrent();
  void Leave();

  SwitchTo::SourceTarget WaitAsDesignate(int* out, sigset_t* mask);
  SwitchTo::SourceTarget PollForWaiter();
  static SwitchTo::SourceTarget BecomeDesignate(
      SwitchTo::DestinationTarget target, int* out);
  int RequeueWaiter(SwitchTo::DestinationTarget target);
  static SwitchTo::SourceTarget CurrentDesignate();
  // Waits for a poll, retried while interrupted by signals.
  int BlockingPoll(SwitchTo::DestinationTarget target, int arg);

  int id() const { return swg_id_; }

 private:
  explicit SwitchToGroup(int id) : swg_id_(id) {}

  int swg_id_;  // -1 after Destroy()
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_SWITCHTO_GROUP_H_
