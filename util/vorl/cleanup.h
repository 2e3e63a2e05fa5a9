// vorl::Cleanup, a scope guard that runs a callback once when it goes out
// of scope, on every path out, unless it was released first:
//
//   int fd = socket(...);
//   auto closer = vorl::MakeCleanup([fd] { close(fd); });
//   if (!Probe(fd)) return false;   // closes
//   ...
//   closer.release();               // keeps the socket open
//
// A guard is made in place and stays in its scope: it cannot be copied or
// moved. It runs on the caller's thread.
#ifndef UTIL_VORL_CLEANUP_H_
#define UTIL_VORL_CLEANUP_H_

#include <type_traits>
#include <utility>

namespace vorl {

template <typename Callback>
class Cleanup {
 public:
  explicit Cleanup(Callback callback) : released_(false), callback_(std::move(callback)) {}
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() {
    if (!released_) callback_();
  }

  // Disarms the guard for good and hands the callback back.
  Callback release() {
    released_ = true;
    return std::move(callback_);
  }

 private:
  bool released_;
  Callback callback_;
};

template <typename Callback>
Cleanup<std::decay_t<Callback>> MakeCleanup(Callback&& callback) {
  return Cleanup<std::decay_t<Callback>>(std::forward<Callback>(callback));
}

}  // namespace vorl

#endif  // UTIL_VORL_CLEANUP_H_
