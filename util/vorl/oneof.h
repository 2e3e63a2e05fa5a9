// vorl::Oneof<T0, ..., TN-1>: a tagged union that always holds exactly one
// value of one of its alternative types, stored inline, together with the
// one-byte index of that alternative. It is what status-or-value results
// keep their status or value in.
//
//   vorl::Oneof<util::Status, File*> result(file);
//   if (result.is<File*>()) Use(*result.get<File*>());
//   result = util::Status(...);   // destroys the File* alternative first
//
// There is no empty state: every constructor builds one alternative, and
// every assignment destroys the current alternative and then constructs
// the new one in place (the alternative's own operator= is never used). A
// variant whose alternatives are all copyable is copyable and movable; if
// one of them is move-only, the variant is move-only. A moved-from variant
// keeps its alternative, in that type's moved-from state. A Oneof<U...>
// converts to a Oneof<T...> when each U is, or converts to, one of the T.
//
// No allocation, no virtual functions, no locks: const members may run
// concurrently, everything else needs the owner's exclusion.
#ifndef UTIL_VORL_ONEOF_H_
#define UTIL_VORL_ONEOF_H_

#include <stdint.h>

#include <new>
#include <type_traits>
#include <utility>

#include "util/vorl/switch.h"

namespace vorl {

template <typename... T>
class Oneof;

namespace internal {

// Constructor tag of every layer: builds nothing, so that the layer that
// passed it can construct the alternative itself.
struct NoopConstructorTag {};

// ---- Type-list helpers.

template <typename T, typename... List>
inline constexpr int kIndexOf = -1;
template <typename T, typename Head, typename... Tail>
inline constexpr int kIndexOf<T, Head, Tail...> =
    std::is_same_v<T, Head> ? 0
                            : (kIndexOf<T, Tail...> < 0 ? -1 : 1 + kIndexOf<T, Tail...>);

template <int K, typename... List>
struct TypeAtImpl;
template <typename Head, typename... Tail>
struct TypeAtImpl<0, Head, Tail...> {
  using type = Head;
};
template <int K, typename Head, typename... Tail>
struct TypeAtImpl<K, Head, Tail...> : TypeAtImpl<K - 1, Tail...> {};
template <int K, typename... List>
using TypeAt = typename TypeAtImpl<K, List...>::type;

template <typename... List>
inline constexpr bool kAllDistinct = true;
template <typename Head, typename... Tail>
inline constexpr bool kAllDistinct<Head, Tail...> =
    kIndexOf<Head, Tail...> < 0 && kAllDistinct<Tail...>;

// The first alternative that U converts to, or -1. An exact match is
// looked for first, so a type never converts into another alternative
// while its own is present.
template <typename U, typename... List>
inline constexpr int kConvertIndex = -1;
template <typename U, typename Head, typename... Tail>
inline constexpr int kConvertIndex<U, Head, Tail...> =
    std::is_convertible_v<U, Head>
        ? 0
        : (kConvertIndex<U, Tail...> < 0 ? -1 : 1 + kConvertIndex<U, Tail...>);

template <typename U, typename... List>
inline constexpr int kTargetIndex =
    kIndexOf<U, List...> >= 0 ? kIndexOf<U, List...> : kConvertIndex<U, List...>;

// ---- Storage.

// Raw storage for any one of U0..Un: alternative K is the `first` member
// of the union reached through `rest` K times, so every alternative starts
// at the start of the storage. It never constructs or destroys a member.
template <bool B, typename... U>
union VariadicUnion;

template <bool B, typename U0>
union VariadicUnion<B, U0> {
  explicit VariadicUnion(NoopConstructorTag) {}
  ~VariadicUnion() {}
  U0 first;
};

template <bool B, typename U0, typename U1, typename... Un>
union VariadicUnion<B, U0, U1, Un...> {
  explicit VariadicUnion(NoopConstructorTag) {}
  ~VariadicUnion() {}
  U0 first;
  VariadicUnion<B, U1, Un...> rest;
};

// The member of the union that holds T, with the union's value category.
// Looks at no index: the caller knows which alternative is live.
template <typename T, bool B, typename U0, typename... Un>
T& get(VariadicUnion<B, U0, Un...>& u) {
  if constexpr (std::is_same_v<T, U0>) {
    return u.first;
  } else {
    return get<T>(u.rest);
  }
}

template <typename T, bool B, typename U0, typename... Un>
const T& get(const VariadicUnion<B, U0, Un...>& u) {
  if constexpr (std::is_same_v<T, U0>) {
    return u.first;
  } else {
    return get<T>(u.rest);
  }
}

template <typename T, bool B, typename U0, typename... Un>
T&& get(VariadicUnion<B, U0, Un...>&& u) {
  if constexpr (std::is_same_v<T, U0>) {
    return static_cast<T&&>(u.first);
  } else {
    return get<T>(static_cast<VariadicUnion<B, Un...>&&>(u.rest));
  }
}

// ---- The payload: storage, index, and the operations on the active value.

template <typename... T>
class OneofPayloadBase {
 protected:
  using Union = VariadicUnion<false, T...>;
  static constexpr int kSize = sizeof...(T);

  explicit OneofPayloadBase(NoopConstructorTag tag) : union_(tag) {}
  ~OneofPayloadBase() {}

  // Runs the destructor of a value in place.
  struct DestroyOp {
    template <typename U>
    void operator()(U& value) const {
      value.~U();
    }
  };

  // Initialises target with a value of the source's active alternative.
  struct InitOp {
    OneofPayloadBase* target;
    template <typename U>
    void operator()(U&& value) const {
      using Source = std::remove_cv_t<std::remove_reference_t<U>>;
      constexpr int k = kTargetIndex<Source, T...>;
      static_assert(k >= 0, "the source alternative converts to no alternative");
      target->template InitializeWithType<TypeAt<k, T...>>(static_cast<U&&>(value));
    }
  };

  // What switch_index calls: fetches alternative K from storage, with
  // the storage's value category, and applies the operation to it.
  template <typename R, typename U, typename F>
  struct IntToValueOp {
    U&& storage;
    F&& op;
    template <int K>
    R operator()(std::integral_constant<int, K>) const {
      return static_cast<F&&>(op)(
          internal::get<TypeAt<K, T...>>(static_cast<U&&>(storage)));
    }
  };

  // Stores the index of Alt, then constructs Alt in place from args.
  template <typename Alt, typename... Args>
  void InitializeWithType(Args&&... args) {
    index_ = static_cast<uint8_t>(kIndexOf<Alt, T...>);
    ::new (static_cast<void*>(&internal::get<Alt>(union_)))
        Alt(std::forward<Args>(args)...);
  }

  // Copies (or, from an rvalue, moves) the source's active value into this
  // payload, which must hold no live value.
  template <typename... U>
  void InitFrom(const OneofPayloadBase<U...>& source) {
    source.Visit(InitOp{this});
  }
  template <typename... U>
  void InitFrom(OneofPayloadBase<U...>&& source) {
    static_cast<OneofPayloadBase<U...>&&>(source).Visit(InitOp{this});
  }

  // Destroys the active value; index_ keeps its value.
  void Destroy() { Visit(DestroyOp()); }

  template <typename F, typename R = void>
  R Visit(F&& op) & {
    return VisitImpl<R, Union&>(index_, union_, std::forward<F>(op));
  }
  template <typename F, typename R = void>
  R Visit(F&& op) const& {
    return VisitImpl<R, const Union&>(index_, union_, std::forward<F>(op));
  }
  template <typename F, typename R = void>
  R Visit(F&& op) && {
    return VisitImpl<R, Union>(index_, static_cast<Union&&>(union_),
                               std::forward<F>(op));
  }

  template <typename R, typename U, typename F>
  static R VisitImpl(int index, U&& storage, F&& op) {
    return switch_index<0, kSize>(
        IntToValueOp<R, U, F>{static_cast<U&&>(storage), static_cast<F&&>(op)},
        index);
  }

  template <typename... U>
  friend class OneofPayloadBase;

  Union union_;
  uint8_t index_;
};

// Whether the whole variant can be copied: only when every alternative can.
enum CopyTrait { kCopyable = 1, kMoveOnly = 2 };

template <typename... T>
inline constexpr CopyTrait kCopyTraitOf =
    (std::is_copy_constructible_v<T> && ...) ? kCopyable : kMoveOnly;

// Construction and assignment of the whole variant from another of the
// same type, and destruction.
template <CopyTrait Trait, typename... T>
class OneofCopyOpsBase;

template <typename... T>
class OneofCopyOpsBase<kCopyable, T...> : public OneofPayloadBase<T...> {
  using Base = OneofPayloadBase<T...>;

 protected:
  explicit OneofCopyOpsBase(NoopConstructorTag tag) : Base(tag) {}
  OneofCopyOpsBase(const OneofCopyOpsBase& other) : Base(NoopConstructorTag()) {
    this->InitFrom(other);
  }
  OneofCopyOpsBase(OneofCopyOpsBase&& other) : Base(NoopConstructorTag()) {
    this->InitFrom(static_cast<Base&&>(other));
  }
  OneofCopyOpsBase& operator=(const OneofCopyOpsBase& other) {
    if (this != &other) {
      this->Destroy();
      this->InitFrom(other);
    }
    return *this;
  }
  OneofCopyOpsBase& operator=(OneofCopyOpsBase&& other) {
    if (this != &other) {
      this->Destroy();
      this->InitFrom(static_cast<Base&&>(other));
    }
    return *this;
  }
  ~OneofCopyOpsBase() { this->Destroy(); }
};

template <typename... T>
class OneofCopyOpsBase<kMoveOnly, T...> : public OneofPayloadBase<T...> {
  using Base = OneofPayloadBase<T...>;

 protected:
  explicit OneofCopyOpsBase(NoopConstructorTag tag) : Base(tag) {}
  OneofCopyOpsBase(const OneofCopyOpsBase&) = delete;
  OneofCopyOpsBase& operator=(const OneofCopyOpsBase&) = delete;
  OneofCopyOpsBase(OneofCopyOpsBase&& other) : Base(NoopConstructorTag()) {
    this->InitFrom(static_cast<Base&&>(other));
  }
  OneofCopyOpsBase& operator=(OneofCopyOpsBase&& other) {
    if (this != &other) {
      this->Destroy();
      this->InitFrom(static_cast<Base&&>(other));
    }
    return *this;
  }
  ~OneofCopyOpsBase() { this->Destroy(); }
};

// One layer per alternative K: construction and assignment from a TK. The
// layer for K = -1 closes the chain.
template <int K, typename... T>
class OneofElementBase : public OneofElementBase<K - 1, T...> {
  using Base = OneofElementBase<K - 1, T...>;
  using TK = TypeAt<K, T...>;

 public:
  using Base::Base;
  using Base::operator=;

  OneofElementBase(const TK& value) : Base(NoopConstructorTag()) {  // NOLINT
    this->template InitializeWithType<TK>(value);
  }
  OneofElementBase(TK&& value) : Base(NoopConstructorTag()) {  // NOLINT
    this->template InitializeWithType<TK>(static_cast<TK&&>(value));
  }
  OneofElementBase& operator=(const TK& value) {
    this->Destroy();
    this->template InitializeWithType<TK>(value);
    return *this;
  }
  OneofElementBase& operator=(TK&& value) {
    this->Destroy();
    this->template InitializeWithType<TK>(static_cast<TK&&>(value));
    return *this;
  }

 protected:
  explicit OneofElementBase(NoopConstructorTag tag) : Base(tag) {}
};

template <typename... T>
class OneofElementBase<-1, T...>
    : public OneofCopyOpsBase<kCopyTraitOf<T...>, T...> {
  using Base = OneofCopyOpsBase<kCopyTraitOf<T...>, T...>;

 protected:
  explicit OneofElementBase(NoopConstructorTag tag) : Base(tag) {}
};

}  // namespace internal

template <typename... T>
class Oneof : public internal::OneofElementBase<sizeof...(T) - 1, T...> {
  static_assert(sizeof...(T) >= 1, "a Oneof needs at least one alternative");
  static_assert(internal::kAllDistinct<T...>,
                "the alternatives of a Oneof must be distinct types");
  using Base = internal::OneofElementBase<sizeof...(T) - 1, T...>;

 public:
  // Construction from a value of one alternative, picked by ordinary
  // overload resolution on the argument.
  using Base::Base;

  Oneof(const Oneof&) = default;
  Oneof(Oneof&&) = default;
  Oneof& operator=(const Oneof&) = default;
  Oneof& operator=(Oneof&&) = default;

  // Holds the source's active value, converted into the alternative of its
  // own type or, failing that, the first one it converts to.
  template <typename... U>
    requires(!std::is_same_v<Oneof<U...>, Oneof> &&
             ((internal::kTargetIndex<U, T...> >= 0) && ...))
  Oneof(const Oneof<U...>& other)  // NOLINT: converts implicitly
      : Base(internal::NoopConstructorTag()) {
    this->InitFrom(other);
  }

  // Assignment from a value of one alternative: destroys the current value,
  // then constructs the new one.
  template <typename U>
    requires(!std::is_base_of_v<Oneof, std::remove_cvref_t<U>> &&
             std::is_assignable_v<Base&, U &&>)
  Oneof& operator=(U&& value) {
    Base::operator=(std::forward<U>(value));
    return *this;
  }

  template <typename U>
  bool is() const {
    static_assert(internal::kIndexOf<U, T...> >= 0, "not an alternative");
    return this->index_ == internal::kIndexOf<U, T...>;
  }

  // The active value when it is a U, else null.
  template <typename U>
  const U* get() const {
    return is<U>() ? &internal::get<U>(this->union_) : nullptr;
  }
  template <typename U>
  U* get_mutable() {
    return is<U>() ? &internal::get<U>(this->union_) : nullptr;
  }
};

}  // namespace vorl

#endif  // UTIL_VORL_ONEOF_H_
