#include "corevane/api/base/tavrel_threadid.h"

#include <errno.h>
#include <unistd.h>

#include "corevane/api/base/tavrel_syscalls.h"

namespace corevane {
namespace api {
namespace base {
namespace {

// The lookup call's modes.
constexpr int kGtidToGtid = 0;
constexpr int kTidToGtid = 1;
constexpr int kGtidToTid = 2;

// The calling thread's gtid and the process it was fetched in; both zero
// at thread start, so that a new thread and a forked child refetch.
thread_local int64_t current_gtid = 0;
thread_local int32_t current_pid = 0;

}  // namespace

const TavrelThreadID TavrelThreadID::kError;

bool TavrelThreadID::Available() {
  return TavrelSyscalls::HaveVersion(TavrelSyscalls::TSYSCALL_GET_GTID, 0, 0);
}

TavrelThreadID TavrelThreadID::CurrentGTID() {
  const int32_t pid = getpid();
  if (current_pid == pid) return TavrelThreadID(current_gtid);
  int64_t value;
  if (TavrelSyscalls::get_gtid(&value) != 0) return kError;
  current_pid = pid;
  current_gtid = value;
  return TavrelThreadID(value);
}

TavrelThreadID TavrelThreadID::LookupTID(int tid) {
  const int64_t id = tid;
  int64_t out;
  if (TavrelSyscalls::lookup_gtid(&id, 0, kTidToGtid, &out) != 0) {
    return kError;
  }
  return TavrelThreadID(out);
}

TavrelThreadID TavrelThreadID::FromToken(int64_t token) {
  int64_t out;
  if (TavrelSyscalls::lookup_gtid(&token, 0, kGtidToGtid, &out) != 0) {
    return kError;
  }
  return TavrelThreadID(token);
}

int TavrelThreadID::GetTID() const {
  if (IsError()) {
    errno = -ESRCH;
    return -1;
  }
  int64_t out;
  if (TavrelSyscalls::lookup_gtid(&value_, 0, kGtidToTid, &out) != 0) {
    return -1;
  }
  return static_cast<int>(out);
}

TavrelThreadID TavrelThreadID::Lookup(int relation, int mode) const {
  if (IsError()) {
    errno = -ESRCH;
    return kError;
  }
  int64_t out;
  if (TavrelSyscalls::lookup_gtid(&value_, relation, mode, &out) != 0) {
    return kError;
  }
  return TavrelThreadID(out);
}

bool TavrelThreadID::SignalThread(int sig) const {
  return TavrelSyscalls::kill_gtid(&value_, sig, 1) == 0;
}

bool TavrelThreadID::SignalProcess(int sig) const {
  return TavrelSyscalls::kill_gtid(&value_, sig, 0) == 0;
}

}  // namespace base
}  // namespace api
}  // namespace corevane
