// The callback interfaces through which all asynchronous work completes:
// Closure, Callback1..Callback5 (no result), ResultCallback and
// ResultCallback1..ResultCallback4. Each is a heap object with one pure
// Run operation; holders see only the interface pointer.
//
//   void Start(Closure* done);        // takes a one-shot or permanent closure
//   ...
//   done->Run();                      // a one-shot closure deletes itself
//
// A callback is one-shot or permanent. A one-shot callback is made with the
// capturing initializer, so it carries its creator's request context
// (base::Context: trace, security, deadline); its Run makes that context
// current for the call, restores the runner's afterwards and deletes the
// callback. It runs exactly once; a holder that drops it unrun deletes it.
// A permanent callback carries an empty context, runs under the runner's
// context any number of times and is deleted by its owner. A component that
// will run a callback repeatedly calls CheckIsRepeatable() when it takes it,
// which ends the process for a one-shot callback. A subclass that does not
// override IsRepeatable() is treated as one-shot.
//
// The interfaces hold no locks. A callback may be made on one thread and run
// on another; a one-shot callback is run by exactly one thread.
#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

#include "base/context.h"
#include "base/macros.h"
#include "base/tracecontext.h"

namespace base {
namespace internal {

// What every callback interface shares: the context and the repeatability
// protocol. Only the interfaces below derive from it.
class CallbackInterface {
 public:
  virtual ~CallbackInterface() = default;
  // Whether the callback survives Run and may be run again.
  virtual bool IsRepeatable() const { return false; }
  // Returns only if the callback is repeatable; a one-shot callback ends
  // the process (CallbackUtils_::FailIsRepeatable).
  virtual void CheckIsRepeatable() const {}

  // The context the callback will run under (one-shot) or carries (empty,
  // permanent); holders may adjust it before the callback runs.
  base::Context* context_ptr() { return &context_; }
  TraceContext* trace_context_ptr() { return context_.trace(); }

 protected:
  CallbackInterface() : context_(base::Context::DEFAULT) {}
  explicit CallbackInterface(base::Context::Initializer initializer)
      : context_(initializer) {}

 private:
  DISALLOW_COPY_AND_ASSIGN(CallbackInterface);

  base::Context context_;
};

}  // namespace internal
}  // namespace base

class Closure : public base::internal::CallbackInterface {
 public:
  Closure() = default;
  explicit Closure(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run() = 0;
};

template <typename R>
class ResultCallback : public base::internal::CallbackInterface {
 public:
  ResultCallback() = default;
  explicit ResultCallback(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual R Run() = 0;
};

template <typename A1>
class Callback1 : public base::internal::CallbackInterface {
 public:
  Callback1() = default;
  explicit Callback1(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run(A1) = 0;
};

template <typename A1, typename A2>
class Callback2 : public base::internal::CallbackInterface {
 public:
  Callback2() = default;
  explicit Callback2(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run(A1, A2) = 0;
};

template <typename A1, typename A2, typename A3>
class Callback3 : public base::internal::CallbackInterface {
 public:
  Callback3() = default;
  explicit Callback3(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run(A1, A2, A3) = 0;
};

template <typename A1, typename A2, typename A3, typename A4>
class Callback4 : public base::internal::CallbackInterface {
 public:
  Callback4() = default;
  explicit Callback4(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run(A1, A2, A3, A4) = 0;
};

template <typename A1, typename A2, typename A3, typename A4, typename A5>
class Callback5 : public base::internal::CallbackInterface {
 public:
  Callback5() = default;
  explicit Callback5(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual void Run(A1, A2, A3, A4, A5) = 0;
};

template <typename R, typename A1>
class ResultCallback1 : public base::internal::CallbackInterface {
 public:
  ResultCallback1() = default;
  explicit ResultCallback1(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual R Run(A1) = 0;
};

template <typename R, typename A1, typename A2>
class ResultCallback2 : public base::internal::CallbackInterface {
 public:
  ResultCallback2() = default;
  explicit ResultCallback2(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual R Run(A1, A2) = 0;
};

template <typename R, typename A1, typename A2, typename A3>
class ResultCallback3 : public base::internal::CallbackInterface {
 public:
  ResultCallback3() = default;
  explicit ResultCallback3(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual R Run(A1, A2, A3) = 0;
};

template <typename R, typename A1, typename A2, typename A3, typename A4>
class ResultCallback4 : public base::internal::CallbackInterface {
 public:
  ResultCallback4() = default;
  explicit ResultCallback4(base::Context::Initializer initializer)
      : CallbackInterface(initializer) {}
  virtual R Run(A1, A2, A3, A4) = 0;
};

// The failure of a one-shot callback's repeatability check.
struct CallbackUtils_ {
  // Logs at FATAL "A <name> made with NewCallback() is not a repeatable
  // callback!", which ends the process. name is the generic interface name
  // ("Closure", "Callback2<A1,A2>", ...).
  [[noreturn]] static void FailIsRepeatable(const char* name);
};

#endif  // BASE_CALLBACK_H_
