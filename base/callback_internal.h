// Pieces shared by the bound callback families of
// base/callback_specializations.h: how a pre-bound value is received, which
// interface a target's result and call arguments give, and the one-shot
// run protocol.
#ifndef BASE_CALLBACK_INTERNAL_H_
#define BASE_CALLBACK_INTERNAL_H_

#include <type_traits>

#include "base/callback.h"
#include "base/context.h"

namespace base {
namespace internal {

// A pre-bound value arrives by constant reference; a value of reference
// type arrives as that reference.
template <typename T>
struct ConstRef {
  typedef const T& type;
};
template <typename T>
struct ConstRef<T&> {
  typedef T& type;
};

// The interface of a callback with result R and call arguments A...:
// Closure, Callback1..Callback5 for void, ResultCallback,
// ResultCallback1..ResultCallback4 otherwise.
template <typename R, typename... A>
struct CallbackInterfaceFor;

template <>
struct CallbackInterfaceFor<void> {
  typedef Closure type;
};
template <typename A1>
struct CallbackInterfaceFor<void, A1> {
  typedef Callback1<A1> type;
};
template <typename A1, typename A2>
struct CallbackInterfaceFor<void, A1, A2> {
  typedef Callback2<A1, A2> type;
};
template <typename A1, typename A2, typename A3>
struct CallbackInterfaceFor<void, A1, A2, A3> {
  typedef Callback3<A1, A2, A3> type;
};
template <typename A1, typename A2, typename A3, typename A4>
struct CallbackInterfaceFor<void, A1, A2, A3, A4> {
  typedef Callback4<A1, A2, A3, A4> type;
};
template <typename A1, typename A2, typename A3, typename A4, typename A5>
struct CallbackInterfaceFor<void, A1, A2, A3, A4, A5> {
  typedef Callback5<A1, A2, A3, A4, A5> type;
};
template <typename R>
struct CallbackInterfaceFor<R> {
  typedef ResultCallback<R> type;
};
template <typename R, typename A1>
struct CallbackInterfaceFor<R, A1> {
  typedef ResultCallback1<R, A1> type;
};
template <typename R, typename A1, typename A2>
struct CallbackInterfaceFor<R, A1, A2> {
  typedef ResultCallback2<R, A1, A2> type;
};
template <typename R, typename A1, typename A2, typename A3>
struct CallbackInterfaceFor<R, A1, A2, A3> {
  typedef ResultCallback3<R, A1, A2, A3> type;
};
template <typename R, typename A1, typename A2, typename A3, typename A4>
struct CallbackInterfaceFor<R, A1, A2, A3, A4> {
  typedef ResultCallback4<R, A1, A2, A3, A4> type;
};

// A one-shot callback captures its creator's context; a permanent one
// carries the empty context.
template <bool OneShot>
constexpr base::Context::Initializer InitializerFor() {
  return OneShot ? base::Context::THREAD : base::Context::DEFAULT;
}

// The one-shot run, as a guard that lives for one Run: while it lives the
// captured context is current; at its end the runner's context comes back,
// the target is forgotten and the callback deletes itself (after a result
// has been copied out). The thread's current context object stays the same
// for the whole call, so it is looked up once.
template <typename Callback, typename Target>
class OneShotRun {
 public:
  OneShotRun(Callback* callback, Target* target)
      : callback_(callback), target_(target), current_(base::CurrentContext()) {
    current_->Swap(callback_->context_ptr());
  }
  ~OneShotRun() {
    current_->RestoreFrom(callback_->context_ptr());
    *target_ = nullptr;
    delete callback_;
  }
  OneShotRun(const OneShotRun&) = delete;
  OneShotRun& operator=(const OneShotRun&) = delete;

 private:
  Callback* const callback_;
  Target* const target_;
  base::Context* const current_;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_CALLBACK_INTERNAL_H_
