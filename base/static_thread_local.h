// The chain of static thread-local values of each thread (see
// thread/static_thread_local.h): every thread's chain head is its value of
// the PerThread key g_per_thread_key, whose per-thread destructor,
// StaticThreadLocalDestructor, destroys the values newest first when the
// thread exits.
#ifndef BASE_STATIC_THREAD_LOCAL_H_
#define BASE_STATIC_THREAD_LOCAL_H_

namespace base {
namespace internal {

// One static thread-local variable of one thread; lives in native
// thread-local storage.
struct StaticThreadLocalBlock {
  StaticThreadLocalBlock* next;      // the block linked before this one
  void (*destructor)(void* value);   // the variable's value destructor
  void* value;                       // the thread's value, or null
};

// Zero until allocated (PerThread::Allocate, once).
extern int g_per_thread_key;

// Allocates g_per_thread_key; any thread, any number of times.
void InitStaticThreadLocalKey();

// Walks the chain from head: for each block takes next and value, clears
// the value and destroys it with the block's destructor.
void StaticThreadLocalDestructor(void* head);

}  // namespace internal
}  // namespace base

#endif  // BASE_STATIC_THREAD_LOCAL_H_
