#include "net/eventmanager/taskinfo.h"

#include <vector>

#include "base/callback.h"
#include "base/heap_checker.h"
#include "base/log_message.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "monitoring/telvaz/internal/counter.h"
#include "stats/io/public/expvar.h"
#include "thread/static_thread_local.h"

namespace eventmanager {

namespace {

// One batch of free records on the shared vector.
struct FreeListEntry {
  TaskInfo* head;
  int count;
};

Mutex g_shared_freelist_mutex(base::LINKER_INITIALIZED);
// Created on first use; last in, first out.
std::vector<FreeListEntry>* g_shared_freelist = nullptr;  // guarded by g_shared_freelist_mutex
// Records ever allocated.
int64 g_num_allocated_taskinfos = 0;  // guarded by g_shared_freelist_mutex

DEFINE_STATIC_THREAD_LOCAL(TaskInfo::ThreadLocalFreelists, l_freelist);

// Both counters count in steps of 256; created at load time and never
// destroyed, so that they outlive every thread's exit hand-over.
ExportedVariable<int64>* const g_allocated_var = new ExportedVariable<int64>(
    "eventmanager-total-allocated-taskinfo-objects", &g_shared_freelist_mutex,
    &g_num_allocated_taskinfos);
monitoring::telvaz::Counter<>* const g_allocated_counter = monitoring::telvaz::Counter<>::New(
    "/net/eventmanager/total_allocated_taskinfo_objects",
    monitoring::telvaz::Metadata("Number of TaskInfo objects allocated")
        .SetFileAndLine(__FILE__, __LINE__));

std::vector<FreeListEntry>* SharedFreelist() {
  g_shared_freelist_mutex.AssertHeld();
  if (g_shared_freelist == nullptr) {
    g_shared_freelist = HeapLeakChecker::IgnoreObject(new std::vector<FreeListEntry>);
  }
  return g_shared_freelist;
}

// Fatal unless threadstate is null or the calling thread's own lists.
void CheckThreadState(void* threadstate) {
  if (threadstate != nullptr && threadstate != TaskInfo::GetThreadState()) {
    base_logging::LogMessageFatal(__FILE__, __LINE__).stream()
        << "Check failed: threadstate == __null || threadstate == GetThreadState() ";
  }
}

}  // namespace

namespace internal_taskinfo {
thread_local constinit TaskInfo::ThreadLocalFreelists* current_freelists = nullptr;
}  // namespace internal_taskinfo

TaskInfo::ThreadLocalFreelists::~ThreadLocalFreelists() {
  if (internal_taskinfo::current_freelists == this) internal_taskinfo::current_freelists = nullptr;
  MutexLock l(&g_shared_freelist_mutex);
  std::vector<FreeListEntry>* shared = SharedFreelist();
  if (primary != nullptr) shared->push_back(FreeListEntry{primary, primary_size});
  if (secondary != nullptr) shared->push_back(FreeListEntry{secondary, kBatchSize});
}

TaskInfo::ThreadLocalFreelists* TaskInfo::CreateThreadState() {
  ThreadLocalFreelists* lists = l_freelist.pointer();
  internal_taskinfo::current_freelists = lists;
  return lists;
}

TaskInfo* TaskInfo::NewOutOfLine(void* threadstate, Closure* closure, int priority) {
  CheckThreadState(threadstate);
  ThreadLocalFreelists* lists = static_cast<ThreadLocalFreelists*>(threadstate);
  if (lists == nullptr || lists->primary == nullptr) lists = FillFreeLists(lists);
  return Pop(lists, closure, priority);
}

void TaskInfo::FreeListsBroken() {
  base_logging::LogMessageFatal(__FILE__, __LINE__).stream()
      << "Check failed: lists->primary_size == 0 == lists->primary == __null ";
  __builtin_unreachable();
}

TaskInfo::ThreadLocalFreelists* TaskInfo::FillFreeLists(ThreadLocalFreelists* l) {
  if (l == nullptr) l = GetThreadState();
  if (l->primary != nullptr) return l;
  if (l->secondary != nullptr) {
    l->primary = l->secondary;
    l->primary_size = kBatchSize;
    l->secondary = nullptr;
    return l;
  }
  MutexLock lock(&g_shared_freelist_mutex);
  std::vector<FreeListEntry>* shared = SharedFreelist();
  if (!shared->empty()) {
    l->primary = shared->back().head;
    l->primary_size = shared->back().count;
    shared->pop_back();
    CHECK(l->primary_size > 0);
    return l;
  }
  // Blocks are never returned to the allocator: keys must stay checkable.
  TaskInfo* block = HeapLeakChecker::IgnoreObject(new TaskInfo[kBatchSize]());
  for (int i = 0; i + 1 < kBatchSize; ++i) block[i].next = &block[i + 1];
  block[kBatchSize - 1].next = nullptr;
  g_num_allocated_taskinfos += kBatchSize;
  g_allocated_counter->IncrementBy(kBatchSize);
  l->primary = block;
  l->primary_size = kBatchSize;
  return l;
}

void TaskInfo::DeleteOutOfLine(void* threadstate, const TaskInfo* cinfo) {
  CheckThreadState(threadstate);
  TaskInfo* info = const_cast<TaskInfo*>(cinfo);
  info->Release();
  ThreadLocalFreelists* lists = static_cast<ThreadLocalFreelists*>(threadstate);
  if (lists == nullptr || lists->primary_size == kBatchSize) {
    Delete_SlowPath(lists, info);
    return;
  }
  Push(lists, info);
}

void TaskInfo::Delete_SlowPath(ThreadLocalFreelists* l, TaskInfo* info) {
  if (l == nullptr) l = GetThreadState();
  if (l->primary_size == kBatchSize) {
    if (l->secondary != nullptr) {
      MutexLock lock(&g_shared_freelist_mutex);
      SharedFreelist()->push_back(FreeListEntry{l->secondary, kBatchSize});
    }
    l->secondary = l->primary;
    l->primary = nullptr;
    l->primary_size = 0;
  }
  CHECK_EQ(l->primary_size == 0, l->primary == __null);
  Push(l, info);
}

void TaskInfo::DeleteIncludingClosure(void* threadstate, const TaskInfo* info) {
  if (info == nullptr) return;
  if (info->closure_ != nullptr && !info->closure_->IsRepeatable()) delete info->closure_;
  Delete(threadstate, info);
}

int64 TaskInfo::NumAllocatedTaskInfos() {
  MutexLock l(&g_shared_freelist_mutex);
  return g_num_allocated_taskinfos;
}

void TaskInfo::set_state(State state) {
  const uint32 word = atomic_stuff.load(std::memory_order_relaxed);
  atomic_stuff.store(PackStateWord(SeqNoOfWord(word), state, CancellableOfWord(word)),
                     std::memory_order_relaxed);
}

void TaskInfo::SetCancellable() {
  atomic_stuff.store(atomic_stuff.load(std::memory_order_relaxed) | kCancellableBit,
                     std::memory_order_relaxed);
}

}  // namespace eventmanager
