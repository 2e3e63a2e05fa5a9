// Callables as callbacks: ToCallback and ToPermanentCallback turn a lambda,
// a std::function or a std::bind result into a heap callback of whichever
// interface of base/callback.h the receiving expression asks for.
//
//   Closure* done = util::functional::ToCallback([this] { Finish(); });
//   executor->Add(util::functional::ToCallback(std::move(fn)));
//   Callback1<int>* on_size = util::functional::ToPermanentCallback(
//       [](int n) { LOG(INFO) << n; });
//
// ToCallback makes a one-shot callback: it captures the creator's request
// context, calls the callable as an rvalue under that context exactly once
// and deletes itself. ToPermanentCallback makes a permanent one: empty
// context, callable run any number of times, deleted by its owner. An lvalue
// callable is copied, an rvalue moved; the callback then owns it. An empty
// std::function (or a null function pointer) converts to a null pointer
// and allocates nothing. The returned binder converts once; converting it
// again is fatal.
//
// A callback may run on any thread; a permanent one on several at once as
// far as the callable's own call operator allows.
#ifndef UTIL_FUNCTIONAL_TO_CALLBACK_H_
#define UTIL_FUNCTIONAL_TO_CALLBACK_H_

#include <type_traits>
#include <utility>

#include "util/functional/to_callback_internal.h"

namespace util {
namespace functional {

template <typename F>
internal::FunctorCallbackBinder<std::decay_t<F>, false> ToCallback(F&& f) {
  return internal::FunctorCallbackBinder<std::decay_t<F>, false>(
      std::forward<F>(f));
}

template <typename F>
internal::FunctorCallbackBinder<std::decay_t<F>, true> ToPermanentCallback(
    F&& f) {
  return internal::FunctorCallbackBinder<std::decay_t<F>, true>(
      std::forward<F>(f));
}

}  // namespace functional
}  // namespace util

#endif  // UTIL_FUNCTIONAL_TO_CALLBACK_H_
