// Static thread-locals: process-wide variables with one heap value per
// thread, built with its default constructor on the thread's first use and
// destroyed at thread exit, newest first.
//
//   DEFINE_STATIC_THREAD_LOCAL(ShardState, current_shard);
//   ShardState* s = current_shard.pointer();        // created on first use
//   ShardState* t = current_shard.safe_pointer();   // null if never created
//
// The macro defines the class ThreadLocal_<name> and a file-scope object
// <name> of it. Each variable keeps a three-word block in native
// thread-local storage and links it into the thread's chain
// (base/static_thread_local.h). Reads touch only the calling thread's
// block; no locks.
#ifndef THREAD_STATIC_THREAD_LOCAL_H_
#define THREAD_STATIC_THREAD_LOCAL_H_

#include "base/heap_checker.h"
#include "base/per_thread.h"
#include "base/static_thread_local.h"

namespace thread {
namespace local {

// The engine behind DEFINE_STATIC_THREAD_LOCAL; Tag makes each variable's
// block its own.
template <typename V, typename Tag>
class StaticThreadLocal {
 public:
  StaticThreadLocal() { Init(); }

  static void Init() { base::internal::InitStaticThreadLocalKey(); }

  V* pointer() const {
    base::internal::StaticThreadLocalBlock* block = &block_;
    if (block->value != nullptr) return static_cast<V*>(block->value);
    // Reachable only from thread-local storage: never a leak.
    V* value = HeapLeakChecker::IgnoreObject(new V());
    block->value = value;
    Init();
    void** head = PerThread::Data(base::internal::g_per_thread_key);
    block->next = static_cast<base::internal::StaticThreadLocalBlock*>(*head);
    block->destructor = &Destructor;
    *head = block;
    return value;
  }

  V* safe_pointer() const { return static_cast<V*>(block_.value); }

  static void Destructor(void* value) { delete static_cast<V*>(value); }

 private:
  static constinit thread_local base::internal::StaticThreadLocalBlock block_;
};

template <typename V, typename Tag>
constinit thread_local base::internal::StaticThreadLocalBlock
    StaticThreadLocal<V, Tag>::block_ = {nullptr, nullptr, nullptr};

}  // namespace local
}  // namespace thread

#define DEFINE_STATIC_THREAD_LOCAL(Type, name)                              \
  class ThreadLocal_##name                                                  \
      : public ::thread::local::StaticThreadLocal<Type, ThreadLocal_##name> { \
  };                                                                        \
  static ThreadLocal_##name name

#endif  // THREAD_STATIC_THREAD_LOCAL_H_
