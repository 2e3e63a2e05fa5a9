// eventmanager::TaskInfo is the record of every closure the event manager
// runs, now or at a deadline; eventmanager::TaskKey is the cancel handle a
// caller keeps: the record's address plus the record's sequence number when
// the key was made.
//
//   TaskInfo::ThreadLocalFreelists* ts = TaskInfo::GetThreadState();
//   TaskInfo* info = TaskInfo::New(ts, closure, PRIORITY_HIGH);
//   info->SetCancellable();
//   TaskKey key = info->GetKey();
//   ...
//   TaskInfo::Delete(ts, info);   // key.IsValid() is false from here on
//
// Records are never freed. A released record goes back to the releasing
// thread's free lists and its sequence number advances, so every key that
// still points at it stops being valid, also after the record is handed
// out again. Each thread keeps at most 512 free records, 256 or fewer on
// its primary list and 0 or 256 on its secondary list; records move
// between threads only in batches of 256 through a shared last-in,
// first-out vector, once per 256 operations of a thread or at thread exit.
//
// Thread-safety: New and Delete take only the calling thread's own free
// lists (passing another thread's is fatal) and need no lock in the common
// case. The state word is shared between the thread that queued the task,
// the worker that runs it and any canceller: IsValid loads it with acquire
// ordering, Delete stores it with release ordering, and once a key is out
// (cancellable set) state changes go through CompareAndSwapStateWord.
#ifndef NET_EVENTMANAGER_TASKINFO_H_
#define NET_EVENTMANAGER_TASKINFO_H_

#include <stdint.h>

#include <atomic>

#include "base/integral_types.h"
#include "base/macros.h"

class Closure;

namespace eventmanager {

class TaskKey;

class TaskInfo {
 public:
  // The life states, as stored in bits 24-26 of the state word.
  enum State {
    FREE = 0,         // on a free list
    IN_ALARM = 1,     // waiting in an alarm list for its due time
    IN_QUEUE = 2,     // waiting in a scheduler queue to run
    RUNNING = 3,      // its closure is running on a worker
    CANCELLED = 4,    // cancelled before it ran; released by whoever finds it
    CANCEL_WAIT = 5,  // a blocking cancel waits for the running closure
    FINISHED = 6,     // the closure has returned
  };

  // The free lists of one thread. Invariant: primary_size is 0 exactly when
  // primary is null, and at most 256; secondary is empty or holds 256.
  struct ThreadLocalFreelists {
    // Hands both lists to the shared vector (thread exit).
    ~ThreadLocalFreelists();

    int primary_size = 0;
    TaskInfo* primary = nullptr;    // linked through next
    TaskInfo* secondary = nullptr;  // linked through next
  };

  // Records move in batches of this many.
  static constexpr int kBatchSize = 256;
  // heap_index of a record that is in no heap.
  static constexpr int kNoHeapIndex = 0xFFFFFF;

  // A record from the calling thread's free lists with closure and priority
  // set, heap_index all ones, state IN_QUEUE, cancellable clear and seqno
  // unchanged. threadstate is GetThreadState() or null (then looked up).
  static inline TaskInfo* New(void* threadstate, Closure* closure, int priority);
  // Releases the record onto the calling thread's free lists and advances
  // its sequence number; the closure is not touched.
  static inline void Delete(void* threadstate, const TaskInfo* info);
  // Null does nothing; otherwise deletes a non-repeatable closure, then
  // Delete.
  static void DeleteIncludingClosure(void* threadstate, const TaskInfo* info);
  // The calling thread's free lists, created on first use. Workers fetch it
  // once and pass it to every New and Delete.
  static inline ThreadLocalFreelists* GetThreadState();
  // The slow paths of New and Delete; null means the calling thread's.
  static ThreadLocalFreelists* FillFreeLists(ThreadLocalFreelists* lists);
  static void Delete_SlowPath(ThreadLocalFreelists* lists, TaskInfo* info);
  // Records ever allocated ("eventmanager-total-allocated-taskinfo-objects").
  static int64 NumAllocatedTaskInfos();

  // (seqno + 1) with only the low 24 bits kept.
  static int NextSeqNo(int seqno) { return (seqno + 1) & kSeqNoMask; }

  // The state word: seqno in bits 0-23 (signed), state in bits 24-26,
  // cancellable in bit 27.
  static uint32 PackStateWord(int seqno, State state, bool cancellable) {
    return (static_cast<uint32>(seqno) & kSeqNoMask) | (static_cast<uint32>(state) << kStateShift) |
           (cancellable ? kCancellableBit : 0u);
  }
  // The seqno of a word, sign-extended from 24 bits.
  static int SeqNoOfWord(uint32 word) { return static_cast<int32>(word << 8) >> 8; }
  static State StateOfWord(uint32 word) { return static_cast<State>((word >> kStateShift) & 7); }
  static bool CancellableOfWord(uint32 word) { return (word & kCancellableBit) != 0; }

  // The word, with acquire ordering.
  uint32 LoadStateWord() const { return atomic_stuff.load(std::memory_order_acquire); }
  // Replaces the word when it still equals expected; true when it did.
  bool CompareAndSwapStateWord(uint32 expected, uint32 desired) {
    return atomic_stuff.compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                                std::memory_order_acquire);
  }
  int seqno() const { return SeqNoOfWord(atomic_stuff.load(std::memory_order_relaxed)); }
  State state() const { return StateOfWord(atomic_stuff.load(std::memory_order_relaxed)); }
  bool cancellable() const { return CancellableOfWord(atomic_stuff.load(std::memory_order_relaxed)); }
  // Plain stores for tasks without a key (no canceller can race).
  void set_state(State state);
  void SetCancellable();

  // (this record, current seqno).
  TaskKey GetKey() const;

  int priority() const {
    return static_cast<int>(priority_and_heap_index.load(std::memory_order_relaxed) & 0xFF);
  }
  Closure* closure() const { return closure_; }
  // The record's position in an alarm heap; kNoHeapIndex when in none.
  int GetHeapIndex() const {
    return static_cast<int>(priority_and_heap_index.load(std::memory_order_relaxed) >> 8);
  }
  // Keeps the priority; stores the low 24 bits of index.
  void SetHeapIndex(int index) {
    const uint32 word = priority_and_heap_index.load(std::memory_order_relaxed);
    priority_and_heap_index.store((word & 0xFF) | ((static_cast<uint32>(index) & kSeqNoMask) << 8),
                                  std::memory_order_relaxed);
  }

  // Heap order of alarms: true when a ranks after b, that is a is due later
  // (unsigned), or at the same time with a higher address.
  struct CompareDeadlines {
    bool operator()(const TaskInfo& a, const TaskInfo& b) const {
      if (a.alarm_deadline != b.alarm_deadline) return a.alarm_deadline > b.alarm_deadline;
      return &a > &b;
    }
  };

 private:
  static constexpr uint32 kSeqNoMask = 0xFFFFFF;

  // The inline fast paths handle the caller's own lists when the primary
  // list can give or take a record; everything else goes out of line.
  static TaskInfo* NewOutOfLine(void* threadstate, Closure* closure, int priority);
  static void DeleteOutOfLine(void* threadstate, const TaskInfo* info);
  static ThreadLocalFreelists* CreateThreadState();
  // Takes the head of a non-empty primary list and sets the record up.
  static inline TaskInfo* Pop(ThreadLocalFreelists* lists, Closure* closure, int priority);
  // Advances the seqno and marks the record FREE (release store).
  inline void Release();
  // Pushes the record on a primary list that has room.
  static inline void Push(ThreadLocalFreelists* lists, TaskInfo* info);
  [[noreturn]] static void FreeListsBroken();
  static constexpr int kStateShift = 24;
  static constexpr uint32 kCancellableBit = 1u << 27;

  std::atomic<uint32> atomic_stuff;  // see PackStateWord; atomic as a whole
  // Priority in bits 0-7, heap_index above. Written by one holder of the
  // record at a time; atomic (relaxed) because a canceller holding a stale
  // key may look at it meanwhile.
  std::atomic<uint32> priority_and_heap_index;
  Closure* closure_;                 // not owned

 public:
  // The 64-bit slot, whose three uses never overlap in time.
  union {
    TaskInfo* next;         // the free-list link, while free
    int64 enqueue_cycles;   // when it entered a scheduler queue, while queued
    uint64 alarm_deadline;  // its due time, while in an alarm list
  };
};

static_assert(sizeof(TaskInfo) == 24, "a task record is three words");

namespace internal_taskinfo {
// The calling thread's free lists once created, null before and after its
// exit hand-over; lets the inline paths check a thread state cheaply.
extern thread_local constinit TaskInfo::ThreadLocalFreelists* current_freelists;
}  // namespace internal_taskinfo

inline TaskInfo::ThreadLocalFreelists* TaskInfo::GetThreadState() {
  ThreadLocalFreelists* lists = internal_taskinfo::current_freelists;
  return PREDICT_TRUE(lists != nullptr) ? lists : CreateThreadState();
}

inline TaskInfo* TaskInfo::Pop(ThreadLocalFreelists* lists, Closure* closure, int priority) {
  TaskInfo* info = lists->primary;
  TaskInfo* const next = info->next;
  const int size = lists->primary_size - 1;
  lists->primary = next;
  lists->primary_size = size;
  info->closure_ = closure;
  info->priority_and_heap_index.store((static_cast<uint32>(kNoHeapIndex) << 8) | (priority & 0xFF),
                                      std::memory_order_relaxed);
  const uint32 word = info->atomic_stuff.load(std::memory_order_relaxed);
  info->atomic_stuff.store(PackStateWord(SeqNoOfWord(word), IN_QUEUE, false),
                           std::memory_order_relaxed);
  if (PREDICT_FALSE((size == 0) != (next == nullptr))) FreeListsBroken();
  return info;
}

inline TaskInfo* TaskInfo::New(void* threadstate, Closure* closure, int priority) {
  ThreadLocalFreelists* lists = static_cast<ThreadLocalFreelists*>(threadstate);
  if (PREDICT_FALSE(lists == nullptr || lists != internal_taskinfo::current_freelists ||
                    lists->primary == nullptr)) {
    return NewOutOfLine(threadstate, closure, priority);
  }
  return Pop(lists, closure, priority);
}

inline void TaskInfo::Release() {
  const uint32 word = atomic_stuff.load(std::memory_order_relaxed);
  atomic_stuff.store(PackStateWord(NextSeqNo(SeqNoOfWord(word)), FREE, CancellableOfWord(word)),
                     std::memory_order_release);
}

inline void TaskInfo::Push(ThreadLocalFreelists* lists, TaskInfo* info) {
  info->next = lists->primary;
  lists->primary = info;
  ++lists->primary_size;
}

inline void TaskInfo::Delete(void* threadstate, const TaskInfo* info) {
  ThreadLocalFreelists* lists = static_cast<ThreadLocalFreelists*>(threadstate);
  if (PREDICT_FALSE(lists == nullptr || lists != internal_taskinfo::current_freelists ||
                    lists->primary_size == kBatchSize)) {
    DeleteOutOfLine(threadstate, info);
    return;
  }
  TaskInfo* record = const_cast<TaskInfo*>(info);
  // From this store on, no key made for the task is valid.
  record->Release();
  Push(lists, record);
}

class TaskKey {
 public:
  TaskKey() : info_(nullptr), seqno_low_(0), seqno_high_(0) {}

  void Clear() { info_ = nullptr; }
  // True while the record still carries the key's sequence number, that is
  // until the record's next Delete.
  bool IsValid() const {
    if (info_ == nullptr) return false;
    return TaskInfo::SeqNoOfWord(info_->LoadStateWord()) == private_seqno();
  }

  // For the event manager only.
  void private_reset(TaskInfo* info, int seqno) {
    info_ = info;
    seqno_low_ = static_cast<uint16>(seqno);
    seqno_high_ = static_cast<int8>(seqno >> 16);
  }
  TaskInfo* private_info() const { return info_; }
  // Sign-extended from 24 bits.
  int private_seqno() const { return (static_cast<int>(seqno_high_) << 16) | seqno_low_; }

 private:
  TaskInfo* info_;
  uint16 seqno_low_;
  int8 seqno_high_;
};

inline TaskKey TaskInfo::GetKey() const {
  TaskKey key;
  key.private_reset(const_cast<TaskInfo*>(this), seqno());
  return key;
}

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_TASKINFO_H_
