#include "corevane/api/base/switchto_group.h"

#include <cstdint>

#include "base/raw_logging.h"
#include "corevane/api/base/tavrel_syscalls.h"

namespace corevane {
namespace api {
namespace base {

SwitchToGroup::~SwitchToGroup() {
  RAW_CHECK(swg_id_ == -1, "Destroy() must be called first");
}

bool SwitchToGroup::Available() {
  return TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_SWG_WAIT, 2, 0);
}

SwitchToGroup* SwitchToGroup::Create() {
  const int id = TavrelSyscalls::swg_create();
  if (id < 0) return nullptr;
  return new SwitchToGroup(id);
}

int SwitchToGroup::Destroy() {
  const int result = TavrelSyscalls::swg_delete(swg_id_);
  if (result == 0) swg_id_ = -1;
  return result;
}

void SwitchToGroup::AddCurrent() {
  const int result = TavrelSyscalls::swg_add(swg_id_);
  if (result != 0) RAW_LOG(FATAL, "swg_add: %d", result);
}

void SwitchToGroup::Leave() {
  const int result = TavrelSyscalls::swg_leave();
  if (result != 0) RAW_LOG(FATAL, "swg_leave: %d", result);
}

SwitchTo::SourceTarget SwitchToGroup::WaitAsDesignate(int* out,
                                                      sigset_t* mask) {
  return SwitchTo::SourceTarget(TavrelSyscalls::swg_wait(swg_id_, out, mask));
}

SwitchTo::SourceTarget SwitchToGroup::PollForWaiter() {
  return SwitchTo::SourceTarget(TavrelSyscalls::swg_poll(swg_id_));
}

SwitchTo::SourceTarget SwitchToGroup::BecomeDesignate(
    SwitchTo::DestinationTarget target, int* out) {
  return SwitchTo::SourceTarget(
      TavrelSyscalls::swg_become_designate(target.AsToken(), out));
}

int SwitchToGroup::RequeueWaiter(SwitchTo::DestinationTarget target) {
  return TavrelSyscalls::swg_unpoll(swg_id_,
                                    static_cast<uint64_t>(target.AsToken()));
}

SwitchTo::SourceTarget SwitchToGroup::CurrentDesignate() {
  return SwitchTo::SourceTarget(TavrelSyscalls::swg_current_designate());
}

int SwitchToGroup::BlockingPoll(SwitchTo::DestinationTarget target, int arg) {
  int result;
  do {
    result = TavrelSyscalls::swg_wait_for_poll(
        swg_id_, static_cast<uint64_t>(target.AsToken()), arg);
  } while (result == -4);
  return result;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
