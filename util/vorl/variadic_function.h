// vorl::VariadicFunction2: a function object that takes two fixed
// arguments and then any number (up to kMaxArgs) of trailing arguments of
// one type, and calls a function that takes those trailing arguments as an
// array of pointers and a count. Matchers publish their entry points this
// way, so that a caller writes as many capture targets as it needs:
//
//   bool FullMatchN(const StringPiece& text, const RGX& re,
//                   const RGX::Arg* const args[], int n);
//   static const vorl::VariadicFunction2<bool, const StringPiece&,
//                                        const RGX&, RGX::Arg, &FullMatchN>
//       FullMatch;
//   FullMatch(text, re, &year, &month);   // args = {&a1, &a2}, n = 2
//
// A call with no trailing argument passes a null array and 0. The array
// lives on the caller's stack for the duration of the call and holds the
// addresses of the argument objects (temporaries made by conversion live
// as long). The object is empty and stateless: any thread may call it.
#ifndef UTIL_VORL_VARIADIC_FUNCTION_H_
#define UTIL_VORL_VARIADIC_FUNCTION_H_

#include <stddef.h>

#include <utility>

namespace vorl {
namespace internal_variadic {

// The most trailing arguments a call may have.
inline constexpr size_t kMaxArgs = 32;

template <typename T, size_t>
using Repeat = T;

// The call operator for one count of trailing arguments.
template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int), typename Indexes>
struct Call;

template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int)>
struct Call<Result, Param0, Param1, Arg, Func, std::index_sequence<>> {
  Result operator()(Param0 p0, Param1 p1) const {
    return Func(std::forward<Param0>(p0), std::forward<Param1>(p1), nullptr, 0);
  }
};

template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int), size_t... I>
struct Call<Result, Param0, Param1, Arg, Func, std::index_sequence<I...>> {
  Result operator()(Param0 p0, Param1 p1, Repeat<const Arg&, I>... args) const {
    const Arg* const array[] = {&args...};
    return Func(std::forward<Param0>(p0), std::forward<Param1>(p1), array,
                static_cast<int>(sizeof...(I)));
  }
};

template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int), typename Counts>
struct Calls;

template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int), size_t... N>
struct Calls<Result, Param0, Param1, Arg, Func, std::index_sequence<N...>>
    : Call<Result, Param0, Param1, Arg, Func, std::make_index_sequence<N>>... {
  using Call<Result, Param0, Param1, Arg, Func, std::make_index_sequence<N>>::operator()...;
};

}  // namespace internal_variadic

template <typename Result, typename Param0, typename Param1, typename Arg,
          Result (*Func)(Param0, Param1, const Arg* const[], int)>
class VariadicFunction2
    : public internal_variadic::Calls<Result, Param0, Param1, Arg, Func,
                                      std::make_index_sequence<internal_variadic::kMaxArgs + 1>> {
 public:
  VariadicFunction2() {}
};

}  // namespace vorl

#endif  // UTIL_VORL_VARIADIC_FUNCTION_H_
