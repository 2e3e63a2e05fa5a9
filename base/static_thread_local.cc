#include "base/static_thread_local.h"

#include "base/heap_checker.h"
#include "base/per_thread.h"

namespace base {
namespace internal {

int g_per_thread_key = 0;

void InitStaticThreadLocalKey() {
  PerThread::Allocate(&g_per_thread_key, &StaticThreadLocalDestructor);
}

void StaticThreadLocalDestructor(void* head) {
  auto* block = static_cast<StaticThreadLocalBlock*>(head);
  while (block != nullptr) {
    StaticThreadLocalBlock* next = block->next;
    void* value = block->value;
    block->value = nullptr;
    block->next = nullptr;
    if (value != nullptr) {
      HeapLeakChecker::UnIgnoreObject(value);
      block->destructor(value);
    }
    block = next;
  }
}

}  // namespace internal
}  // namespace base
