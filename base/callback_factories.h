// NewCallback and NewPermanentCallback: bind an object and one of its
// methods (or a plain function) and up to six leading argument values into
// a heap callback of the interfaces of base/callback.h.
//
//   Closure* done = NewCallback(this, &Server::Finish, request_id);
//   Callback1<int>* on_size = NewPermanentCallback(&Log, "size");
//   ResultCallback<bool>* ready =
//       NewPermanentCallback(queue, &Queue::HasWork);  // a const method
//
// NewCallback makes a one-shot callback: it captures the creator's request
// context, runs under it exactly once and deletes itself. NewPermanentCallback
// makes a permanent one: empty context, runs any number of times, deleted
// by its owner. Pre-bound values are copied when the callback is made and
// passed as copies on every run; the callback never owns the object or
// anything a bound pointer points to, and the object must outlive the
// callback's last run. The object may be of a class derived from the one
// that declares the method; a virtual method dispatches at each run.
//
// A callback is made on one thread and may run on any other; a permanent
// one may run on several threads at once as far as its target allows.
#ifndef BASE_CALLBACK_FACTORIES_H_
#define BASE_CALLBACK_FACTORIES_H_

#include "base/callback.h"
#include "base/callback_specializations.h"

// Deletes p; null is ignored.
template <typename T>
void DeletePointer(T* p) {
  delete p;
}

// A one-shot closure that deletes p when it runs. Deleting the closure
// unrun leaves p alone.
template <typename T>
Closure* DeletePointerClosure(T* p) {
  return NewCallback(&DeletePointer<T>, p);
}

#endif  // BASE_CALLBACK_FACTORIES_H_
