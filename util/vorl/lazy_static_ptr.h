// vorl::LazyStaticPtr<T, Args...>: a process-wide T built on first use from
// up to three constructor arguments stored in the holder, exactly once even
// when threads race for it, and never destroyed. The holder is a plain
// aggregate with no constructor or destructor, initialised at load time, so
// it works before static initialisers run, from any thread, and while
// static objects are destroyed at exit:
//
//   static vorl::LazyStaticPtr<RE, const char*> tag_re = {"<[^>]*>"};
//   static vorl::LazyStaticPtr<StatsCounter> counter;
//   tag_re->Replace(&text, "");           // builds the RE on the first use
//
// It must have static storage duration (the once word relies on starting
// at zero). After the first use an access is an acquire load and a pointer
// load. The built object follows T's own thread-safety; T's constructor
// must not use the same holder.
#ifndef UTIL_VORL_LAZY_STATIC_PTR_H_
#define UTIL_VORL_LAZY_STATIC_PTR_H_

#include <type_traits>

#include "base/once.h"

namespace vorl {
namespace internal_lazystaticptr {

// The type of an argument slot that holds no argument.
struct NoArg {};

}  // namespace internal_lazystaticptr

template <typename T, typename Arg1 = internal_lazystaticptr::NoArg,
          typename Arg2 = internal_lazystaticptr::NoArg,
          typename Arg3 = internal_lazystaticptr::NoArg>
class LazyStaticPtr {
  typedef internal_lazystaticptr::NoArg NoArg;

 public:
  T* get() const {
    TavrelOnceInitArg(&once_, &Initialize, this);
    return ptr_;
  }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }

  // Run once, by the once mechanism, with the holder's address.
  static void Initialize(const LazyStaticPtr* lsp) {
    lsp->ptr_ = Factory(lsp->arg1_, lsp->arg2_, lsp->arg3_);
  }

  // A new T from the arguments that are not NoArg (none: value-initialised,
  // so a T without a constructor of its own starts zeroed).
  static T* Factory(const Arg1& a1, const Arg2& a2, const Arg3& a3) {
    if constexpr (std::is_same_v<Arg1, NoArg>) {
      return new T();
    } else if constexpr (std::is_same_v<Arg2, NoArg>) {
      return new T(a1);
    } else if constexpr (std::is_same_v<Arg3, NoArg>) {
      return new T(a1, a2);
    } else {
      return new T(a1, a2, a3);
    }
  }

  // Public, so that the holder is an aggregate; the initialiser list gives
  // the arguments, and the rest starts zero in the loaded image.
  Arg1 arg1_ = Arg1();
  Arg2 arg2_ = Arg2();
  Arg3 arg3_ = Arg3();
  mutable T* ptr_ = nullptr;                   // the built object, once built
  mutable TavrelOnceType once_ = TAVREL_ONCE_INIT;
};

}  // namespace vorl

#endif  // UTIL_VORL_LAZY_STATIC_PTR_H_
