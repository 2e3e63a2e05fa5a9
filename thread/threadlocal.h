// ThreadLocal<T>: an object whose value differs per thread. Each thread's
// value is value-initialised on its first access and destroyed when the
// thread exits or when the ThreadLocal is destroyed, whichever comes first.
//
//   ThreadLocal<int> calls;            // usually a member or a lazy static
//   ++*calls.pointer();                // this thread's counter
//
// Every ThreadLocal has a small integer id, reused after it is destroyed;
// each thread keeps an array of its values indexed by id. Reading an
// existing value takes no lock. A ThreadLocal must not be destroyed while
// other threads may still use it. At thread exit the values of one thread
// are destroyed in increasing id order, with no engine lock held.
#ifndef THREAD_THREADLOCAL_H_
#define THREAD_THREADLOCAL_H_

#include <cstdint>
#include <vector>

#include "base/atomicops.h"
#include "base/macros.h"

namespace thread {
namespace local {
namespace internal {

class ThreadInfo;
class Var;

// One value of one thread (or, carrying none, the creator of values).
// Reference counted; linked into its Var's list of instances.
class Instance {
 public:
  Instance() = default;
  virtual Instance* Clone() = 0;
  virtual ~Instance() {}

  void Ref();
  void Unref();

  void* value = nullptr;

 private:
  friend class ThreadInfo;
  friend class Var;

  Instance* prev_ = nullptr;  // the Var's list; guarded by the global lock
  Instance* next_ = nullptr;
  ThreadInfo* thread_ = nullptr;
  const Var* var_ = nullptr;  // the Var whose list holds this instance
  Atomic32 refcount_ = 1;  // atomic

  DISALLOW_COPY_AND_ASSIGN(Instance);
};

// Unrefs each element in order.
void DeleteList(const std::vector<Instance*>& list);

// The id and instances of one ThreadLocal.
class Var {
 public:
  explicit Var(Instance* creator);
  ~Var();

  // The calling thread's value, created on first use.
  void* Get() const;
  // Every instance of this Var in all threads, each with a reference taken.
  void CopyInstances(std::vector<Instance*>* out) const;

  int id() const { return id_; }

 private:
  friend class ThreadInfo;

  void* SlowGet(ThreadInfo* t) const;
  void Unlink(Instance* x) const;

  int32_t id_;
  Instance* creator_;
  mutable Instance* instances_ = nullptr;  // list head; guarded by the global lock

  DISALLOW_COPY_AND_ASSIGN(Var);
};

}  // namespace internal
}  // namespace local
}  // namespace thread

template <typename T>
class ThreadLocal {
 public:
  ThreadLocal() : var_(new DefaultObjectCreator) {}

  T* pointer() { return static_cast<T*>(var_.Get()); }
  const T* pointer() const { return static_cast<const T*>(var_.Get()); }
  const T& get() const { return *pointer(); }
  void set(const T& v) { *pointer() = v; }

 private:
  using Instance = thread::local::internal::Instance;

  class DefaultObject : public Instance {
   public:
    DefaultObject() : object_() { value = &object_; }
    Instance* Clone() override { return new DefaultObject; }

   private:
    T object_;
  };

  class DefaultObjectCreator : public Instance {
   public:
    Instance* Clone() override { return new DefaultObject; }
  };

  thread::local::internal::Var var_;

  DISALLOW_COPY_AND_ASSIGN(ThreadLocal);
};

#endif  // THREAD_THREADLOCAL_H_
