// TavrelThreadID: the corevane kernel's kernel-wide thread id (gtid).
// Unlike a Linux thread id it is never reused and can name a thread of
// another process; thread switching uses it as its target token.
//
//   TavrelThreadID self = TavrelThreadID::CurrentGTID();
//   if (!self.IsError()) peer_shared->owner = self.GetToken();
//
// On kernels without the gtid calls every query gives an error id
// (IsError()). The calling thread's gtid is cached per thread and fetched
// again after fork. A value type; thread-safe.
#ifndef COREVANE_API_BASE_TAVREL_THREADID_H_
#define COREVANE_API_BASE_TAVREL_THREADID_H_

#include <cstdint>

#include "base/logging.h"

namespace corevane {
namespace api {
namespace base {

class TavrelThreadID {
 public:
  // The error id, -1.
  constexpr TavrelThreadID() : value_(-1) {}
  // A valid id; value must be positive.
  explicit TavrelThreadID(int64_t value) : value_(value) { CHECK(value > 0); }

  static const TavrelThreadID kError;

  // Whether the kernel offers gtids.
  static bool Available();
  // The calling thread's gtid, or kError.
  static TavrelThreadID CurrentGTID();
  static TavrelThreadID CurrentTID() { return CurrentGTID(); }
  // The gtid of a Linux thread id of this process, or kError.
  static TavrelThreadID LookupTID(int tid);
  // The id of a token the kernel accepts, or kError.
  static TavrelThreadID FromToken(int64_t token);

  int64_t GetToken() const { return value_; }
  bool IsError() const { return value_ < 0; }
  bool Equals(const TavrelThreadID& other) const {
    return value_ == other.value_;
  }

  // The Linux thread id, or -1 (for an error id with errno set to -3,
  // minus ESRCH).
  int GetTID() const;
  // A related thread: relation 0 itself, 1 its process, 2 its parent; mode
  // 0 maps gtid to gtid. kError on failure (for an error id with errno -3).
  TavrelThreadID Lookup(int relation, int mode) const;
  TavrelThreadID GetProcessGTID() const { return Lookup(1, 0); }
  TavrelThreadID GetParentGTID() const { return Lookup(2, 0); }
  // Sends sig to the thread, or to its whole process; true when sent. An
  // error id goes to the kernel as it is.
  bool SignalThread(int sig) const;
  bool SignalProcess(int sig) const;

 private:
  int64_t value_;  // positive, or negative for an error
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_TAVREL_THREADID_H_
