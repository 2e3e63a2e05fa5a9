// util::StatusOr<T>: the result of an operation that yields either a value
// of type T or an error status (never OK).
//
//   util::StatusOr<File*> OpenFile(const std::string& path);
//
//   util::StatusOr<File*> f = OpenFile(path);
//   if (!f.ok()) return f.status();
//   File* file = f.ValueOrDie();
//
// A StatusOr is exactly a tagged union of a util::Status and a T, with no
// flag and no allocation of its own. Building one from an OK status or a
// null raw pointer is a programming error: it logs at FATAL (which ends
// the process while FATAL messages are fatal) and otherwise holds an
// INTERNAL error. Reading the value of an error ends the process with the
// status in the message. A plain value with no locking.
#ifndef UTIL_TASK_STATUSOR_H_
#define UTIL_TASK_STATUSOR_H_

#include <type_traits>
#include <utility>

#include "util/task/status.h"
#include "util/vorl/oneof.h"

namespace util {

namespace internal {

// What every StatusOr instance shares.
class StatusOrHelper {
 public:
  // Logs "Status::OK is not a valid constructor argument to StatusOr<T>"
  // at FATAL and returns an INTERNAL status with that text.
  static Status HandleInvalidStatusCtorArg();
  // The same for "NULL is not a valid constructor argument to StatusOr<T*>".
  static Status HandleNullObjectCtorArg();
  // Ends the process: "Attempting to fetch value instead of handling error "
  // and the status as text.
  [[noreturn]] static void Crash(const Status& status);

  // Whether a value counts as null: raw pointers only, so a StatusOr of an
  // owning smart pointer may hold an empty one.
  template <typename T>
  struct Specialize {
    static bool IsValueNull(const T&) { return false; }
  };
  template <typename T>
  struct Specialize<T*> {
    static bool IsValueNull(const T* t) { return t == nullptr; }
  };
};

}  // namespace internal

template <typename T>
class StatusOr {
 public:
  // Holds util::Status::UNKNOWN.
  StatusOr() : value_(Status::UNKNOWN) {}

  // Holds status, which must not be OK.
  StatusOr(const Status& status) : value_(status) {  // NOLINT: converts implicitly
    if (status.ok()) value_ = internal::StatusOrHelper::HandleInvalidStatusCtorArg();
  }

  // Holds the value, which must not be a null raw pointer.
  StatusOr(const T& value) : value_(value) {  // NOLINT: converts implicitly
    CheckValueNotNull();
  }
  StatusOr(T&& value) : value_(std::move(value)) {  // NOLINT: converts implicitly
    CheckValueNotNull();
  }

  StatusOr(const StatusOr&) = default;
  StatusOr(StatusOr&&) = default;
  StatusOr& operator=(const StatusOr&) = default;
  StatusOr& operator=(StatusOr&&) = default;

  // From a StatusOr of a type that converts to T (a derived-class pointer
  // to a base-class one, say).
  template <typename U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<const U&, T>)
  StatusOr(const StatusOr<U>& other)  // NOLINT: converts implicitly
      : value_(other.value_) {}

  bool ok() const { return value_.template is<T>(); }

  // The held error, or util::Status::OK while a value is held.
  const Status& status() const {
    const Status* status = value_.template get<Status>();
    return status != nullptr ? *status : Status::OK;
  }

  const T& ValueOrDie() const {
    const T* value = value_.template get<T>();
    if (value == nullptr) internal::StatusOrHelper::Crash(status());
    return *value;
  }
  T& ValueOrDie() {
    T* value = value_.template get_mutable<T>();
    if (value == nullptr) internal::StatusOrHelper::Crash(status());
    return *value;
  }

  // The value moved out (copied for types that cannot move); ok() stays
  // true, holding the moved-from value.
  T ConsumeValueOrDie() { return std::move(ValueOrDie()); }

 private:
  template <typename U>
  friend class StatusOr;

  void CheckValueNotNull() {
    if (internal::StatusOrHelper::Specialize<T>::IsValueNull(*value_.template get<T>())) {
      value_ = internal::StatusOrHelper::HandleNullObjectCtorArg();
    }
  }

  vorl::Oneof<Status, T> value_;
};

}  // namespace util

#endif  // UTIL_TASK_STATUSOR_H_
