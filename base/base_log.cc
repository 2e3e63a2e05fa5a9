#include "base/base_log.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>

#include "base/cpuid/cpuid.h"
#include "base/percpu.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/sysinfo.h"

namespace base {

namespace {

constexpr int kSizeShift = 20;
constexpr size_t kLineSize = 64;

struct Block;

// A node of a BlockList; the sentinel's block is null.
struct ListNode {
  ListNode* next;
  ListNode* prev;
  Block* block;
};

struct alignas(kLineSize) Block {
  char* data;
  int write_lock;       // 0/1: try-lock only
  int read_lock;        // 0/1: try-lock only
  int bytes_committed;  // acquire loads, release stores
  int bytes_read;       // the reader's position
  ListNode node;
};
static_assert(sizeof(Block) == kLineSize, "a descriptor is one cache line");

struct alignas(kLineSize) CoreLocalBlock {
  Block* block;  // acquire loads, release stores
};
static_assert(sizeof(CoreLocalBlock) == kLineSize, "a CPU slot is one cache line");

bool TryLock(int* lock) {
  int expected = 0;
  return __atomic_compare_exchange_n(lock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED);
}
void Unlock(int* lock) { __atomic_store_n(lock, 0, __ATOMIC_RELEASE); }

// A count and a circular doubly linked list around a sentinel.
class BlockList {
 public:
  BlockList() {
    sentinel_.next = sentinel_.prev = &sentinel_;
    sentinel_.block = nullptr;
  }
  int count() const { return count_; }
  Block* head() const { return sentinel_.next->block; }
  // The block after b in the list, or null.
  Block* next(const Block* b) const { return b->node.next->block; }
  void InsertHead(Block* b) { InsertAfter(&sentinel_, b); }
  void InsertTail(Block* b) { InsertAfter(sentinel_.prev, b); }
  void Remove(Block* b) {
    b->node.prev->next = b->node.next;
    b->node.next->prev = b->node.prev;
    b->node.next = b->node.prev = nullptr;
    count_--;
  }

 private:
  void InsertAfter(ListNode* at, Block* b) {
    b->node.block = b;
    b->node.prev = at;
    b->node.next = at->next;
    at->next->prev = &b->node;
    at->next = &b->node;
    count_++;
  }

  ListNode sentinel_;
  int count_ = 0;
};

}  // namespace

struct BaseLog::Rep {
  bool overwrite;
  int num_cpus;
  int num_blocks;
  size_t mapping_length;
  void* mapping;
  SpinLock lock;
  CoreLocalBlock* cpu_slots;
  Block* blocks;
  char* data;
  BlockList free_list;    // guarded by lock
  BlockList full_list;    // guarded by lock; oldest at the head
  int reader_cursor = 0;  // guarded by lock: CPU slots still to read
  Block* reader_block = nullptr;  // guarded by lock
  int out_of_space = 0;   // atomic
  subtle::percpu::Handle out_of_space_counts;

  int CurrentCpu() const {
    int cpu = subtle::percpu::RseqCpuId();
    if (cpu < 0) cpu = CPUCoreId();
    // A slot per CPU of this log, whatever numbering the id has.
    return cpu % num_cpus;
  }
  Block* Slot(int cpu) const {
    return __atomic_load_n(&cpu_slots[cpu].block, __ATOMIC_ACQUIRE);
  }
  // Takes a block for a CPU slot (lock held): a free one or, in overwrite
  // mode, the oldest full one nobody holds.
  Block* TakeBlockLocked() {
    Block* b = free_list.head();
    if (b != nullptr) {
      free_list.Remove(b);
      return b;
    }
    if (!overwrite) return nullptr;
    for (b = full_list.head(); b != nullptr; b = full_list.next(b)) {
      if (!TryLock(&b->write_lock)) continue;
      if (!TryLock(&b->read_lock)) {
        Unlock(&b->write_lock);
        continue;
      }
      full_list.Remove(b);
      if (reader_block == b) reader_block = nullptr;
      __atomic_store_n(&b->bytes_committed, 0, __ATOMIC_RELEASE);
      b->bytes_read = 0;
      return b;
    }
    return nullptr;
  }
};

BaseLog::BaseLog(size_t size_mb, int overwrite) : BaseLog(size_mb, overwrite, NumCPUs()) {}

BaseLog::BaseLog(size_t size_mb, int overwrite, int num_cpus) : rep_(new Rep) {
  Rep* r = rep_;
  r->overwrite = overwrite != 0;
  r->num_cpus = num_cpus;
  r->num_blocks = static_cast<int>(
      std::max<size_t>((size_mb << kSizeShift) / kBlockSize, static_cast<size_t>(num_cpus)));
  r->mapping_length =
      r->num_blocks * (kBlockSize + sizeof(Block)) + num_cpus * sizeof(CoreLocalBlock);
  r->mapping = mmap(nullptr, r->mapping_length, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (r->mapping == MAP_FAILED) {
    const int err = errno;
    RAW_LOG(FATAL, "BaseLog: mmap for %d bytes failed with error: %d (%s)",
            static_cast<int>(r->mapping_length), err, strerror(err));
  }
  r->cpu_slots = static_cast<CoreLocalBlock*>(r->mapping);
  r->blocks = reinterpret_cast<Block*>(r->cpu_slots + num_cpus);
  r->data = reinterpret_cast<char*>(r->blocks + r->num_blocks);
  memset(static_cast<void*>(r->cpu_slots), 0, num_cpus * sizeof(CoreLocalBlock));
  for (int i = 0; i < r->num_blocks; i++) {
    Block* b = &r->blocks[i];
    b->data = r->data + i * kBlockSize;
    b->bytes_committed = 0;
    b->bytes_read = 0;
    b->write_lock = 1;  // a free block has both locks held
    b->read_lock = 1;
    r->free_list.InsertTail(b);
  }
  r->out_of_space_counts = subtle::percpu::AllocHandle();
}

BaseLog::~BaseLog() {
  subtle::percpu::FreeHandle(rep_->out_of_space_counts);
  if (munmap(rep_->mapping, rep_->mapping_length) != 0) {
    const int err = errno;
    RAW_LOG(ERROR, "BaseLog: munmap failed with error: %d (%s)", err, strerror(err));
  }
  delete rep_;
}

int BaseLog::BlockCount() const { return rep_->num_blocks; }

void* BaseLog::StartWrite(size_t n) {
  if (n > kBlockSize) return nullptr;
  Rep* r = rep_;
  int cpu = 0;
  for (int attempt = 0; attempt <= r->num_blocks; attempt++) {
    cpu = r->CurrentCpu();
    Block* b = r->Slot(cpu);
    if (b != nullptr && TryLock(&b->write_lock)) {
      const int committed = __atomic_load_n(&b->bytes_committed, __ATOMIC_ACQUIRE);
      if (committed + n <= kBlockSize) return b->data + committed;
      Unlock(&b->write_lock);
    }
    if (__atomic_load_n(&r->out_of_space, __ATOMIC_RELAXED) != 0) break;
    SpinLockHolder l(&r->lock);
    if (r->Slot(cpu) != b) continue;  // another writer replaced it
    if (b != nullptr) r->full_list.InsertTail(b);
    Block* fresh = r->TakeBlockLocked();
    if (fresh == nullptr) {
      __atomic_store_n(&r->cpu_slots[cpu].block, static_cast<Block*>(nullptr), __ATOMIC_RELEASE);
      __atomic_store_n(&r->out_of_space, 1, __ATOMIC_RELAXED);
      break;
    }
    __atomic_store_n(&r->cpu_slots[cpu].block, fresh, __ATOMIC_RELEASE);
    Unlock(&fresh->read_lock);
    Unlock(&fresh->write_lock);
  }
  subtle::percpu::AtomicIncrement(r->out_of_space_counts, 1);
  return nullptr;
}

void BaseLog::EndWrite(void* p, size_t n) {
  Rep* r = rep_;
  const size_t offset = static_cast<char*>(p) - r->data;
  Block* b = &r->blocks[offset / kBlockSize];
  const int end = static_cast<int>(offset % kBlockSize + n);
  __atomic_store_n(&b->bytes_committed, end, __ATOMIC_RELEASE);
  Unlock(&b->write_lock);
}

void BaseLog::InitReader() {
  Rep* r = rep_;
  SpinLockHolder l(&r->lock);
  if (r->reader_block != nullptr) Unlock(&r->reader_block->read_lock);
  r->reader_block = nullptr;
  r->reader_cursor = r->num_cpus;
}

const void* BaseLog::ReadNext(size_t* length) {
  Rep* r = rep_;
  SpinLockHolder l(&r->lock);
  Block* previous = r->reader_block;
  if (previous != nullptr) Unlock(&previous->read_lock);
  r->reader_block = nullptr;
  for (;;) {
    Block* b = nullptr;
    if (r->reader_cursor == r->num_cpus) {
      // Phase 1: the full blocks, oldest first, recycling those read.
      if (previous == nullptr || previous->node.next == nullptr) {
        b = r->full_list.head();
      } else {
        b = r->full_list.next(previous);
        if (previous->bytes_read ==
                __atomic_load_n(&previous->bytes_committed, __ATOMIC_ACQUIRE) &&
            TryLock(&previous->write_lock)) {
          if (TryLock(&previous->read_lock)) {
            r->full_list.Remove(previous);
            __atomic_store_n(&previous->bytes_committed, 0, __ATOMIC_RELEASE);
            previous->bytes_read = 0;
            r->free_list.InsertHead(previous);
            __atomic_store_n(&r->out_of_space, 0, __ATOMIC_RELAXED);
          } else {
            Unlock(&previous->write_lock);
          }
        }
      }
    }
    if (b == nullptr) {
      // Phase 2: the CPU slots, highest first.
      while (b == nullptr && r->reader_cursor > 0) {
        r->reader_cursor--;
        b = r->Slot(r->reader_cursor);
      }
      if (b == nullptr) return nullptr;  // the pass is over
    }
    previous = b;
    if (!TryLock(&b->read_lock)) continue;
    const int committed = __atomic_load_n(&b->bytes_committed, __ATOMIC_ACQUIRE);
    if (committed - b->bytes_read == 0) {
      Unlock(&b->read_lock);
      continue;
    }
    *length = committed - b->bytes_read;
    const void* bytes = b->data + b->bytes_read;
    b->bytes_read = committed;
    r->reader_block = b;
    return bytes;
  }
}

size_t BaseLog::RemainingSpace() {
  Rep* r = rep_;
  if (r->overwrite) return r->num_blocks * kBlockSize;
  SpinLockHolder l(&r->lock);
  return r->free_list.count() * kBlockSize;
}

long BaseLog::OutOfSpaceCount() {
  long total = 0;
  for (int cpu = 0; cpu < NumCPUs(); cpu++) {
    total += *subtle::percpu::GetPointer(rep_->out_of_space_counts, cpu);
  }
  return total;
}

}  // namespace base
