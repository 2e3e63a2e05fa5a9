// Condition: a predicate over state that a Mutex protects. Instead of a
// condition variable and a loop, code asks the Mutex to acquire when the
// predicate holds (Mutex::LockWhen) or to release and reacquire until it
// holds (Mutex::Await). The predicate is evaluated by whichever thread is
// releasing the lock, while it still holds it, so a waiter is woken only
// once its predicate is true.
//
//   bool ready = false;                          // guarded by mu
//   mu.LockWhen(Condition(&ready));
//   mu.Await(Condition(&queue, &Queue::NonEmpty));
//   mu.Await(Condition(+[](int* n) { return *n == 0; }, &count));
//
// A predicate must be a pure function of state guarded by the Mutex: it is
// evaluated in arbitrary threads that hold the lock, any number of times.
// The Condition and what it points to must outlive the wait.
#ifndef BASE_CONDITION_H_
#define BASE_CONDITION_H_

#include <cstdint>
#include <cstring>

template <typename R>
class ResultCallback;

class Condition {
 public:
  // Always true.
  constexpr Condition()
      : eval_(nullptr), function_(nullptr), method_{0, 0}, arg_(nullptr) {}

  // func(arg).
  Condition(bool (*func)(void*), void* arg)
      : eval_(&CallVoidPtrFunction),
        function_(func),
        method_{0, 0},
        arg_(arg) {}

  // func(arg) for a typed argument.
  template <typename T>
  Condition(bool (*func)(T*), T* arg)
      : eval_(&CastAndCallFunction<T>),
        function_(reinterpret_cast<bool (*)(void*)>(func)),
        method_{0, 0},
        arg_(const_cast<void*>(static_cast<const void*>(arg))) {}

  // The bool *cond points to.
  explicit Condition(const bool* cond)
      : eval_(&CallVoidPtrFunction),
        function_(&Dereference),
        method_{0, 0},
        arg_(const_cast<bool*>(cond)) {}

  // (object->*method)().
  template <typename T>
  Condition(T* object, bool (T::*method)())
      : eval_(&CastAndCallMethod<T, bool (T::*)()>),
        function_(nullptr),
        arg_(object) {
    StoreMethod(method);
  }
  template <typename T>
  Condition(const T* object, bool (T::*method)() const)
      : eval_(&CastAndCallMethod<T, bool (T::*)() const>),
        function_(nullptr),
        arg_(const_cast<T*>(object)) {
    StoreMethod(method);
  }

  // callback->Run(). The predicate runs many times, so the callback must be
  // permanent: a one-shot callback ends the process here.
  explicit Condition(ResultCallback<bool>* callback);

  // (*functor)(), for a lambda or another object with a const call
  // operator returning bool.
  template <typename T>
    requires requires { &T::operator(); }
  explicit Condition(const T* functor)
      : Condition(functor, &T::operator()) {}

  // The predicate's value now.
  bool Eval() const { return eval_ == nullptr || eval_(this); }

  // True only when a and b are certainly the same predicate; a null
  // pointer counts as an always-true condition.
  static bool GuaranteedEqual(const Condition* a, const Condition* b);

  // The always-true condition.
  static const Condition kTrue;

 private:
  typedef bool (*InternalFunction)(void* arg);

  template <typename M>
  void StoreMethod(M method) {
    static_assert(sizeof(M) <= sizeof(method_), "member pointer too large");
    method_[0] = method_[1] = 0;
    std::memcpy(method_, &method, sizeof(M));
  }

  static bool CallVoidPtrFunction(const Condition* c) {
    return c->function_(c->arg_);
  }
  template <typename T>
  static bool CastAndCallFunction(const Condition* c) {
    return reinterpret_cast<bool (*)(T*)>(c->function_)(static_cast<T*>(c->arg_));
  }
  // The member pointer comes back from raw words, so the compiler cannot
  // tell that a non-virtual one never reads the object's virtual table and
  // warns about that read for small objects.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  template <typename T, typename M>
  static bool CastAndCallMethod(const Condition* c) {
    M method;
    std::memcpy(&method, c->method_, sizeof(M));
    return (static_cast<T*>(c->arg_)->*method)();
  }
#pragma GCC diagnostic pop
  static bool Dereference(void* arg) { return *static_cast<bool*>(arg); }

  bool (*eval_)(const Condition*);  // null means always true
  InternalFunction function_;       // the function forms' predicate
  // The method forms' member pointer: address (or virtual-table offset plus
  // one) and this-adjustment.
  uintptr_t method_[2];
  void* arg_;  // the function's argument, or the method's object
};

#endif  // BASE_CONDITION_H_
