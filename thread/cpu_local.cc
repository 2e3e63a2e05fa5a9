#include "thread/cpu_local.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <bitset>
#include <sstream>
#include <string>

#include "base/logging.h"
#include "base/mutex.h"

namespace thread {
namespace internal {
namespace {

constexpr long kCacheLineSize = 64;
constexpr long kTypeSizeGranularity = 4;
constexpr long kMaxSharedSize = 32;

// The first cache line of an array of shared slots.
struct ArrayHeader {
  ArrayHeader* next_free;
  ArrayHeader* prev_free;
  long slot_size;
  std::bitset<64> free_slots;  // bit k set: slot k is free
};
static_assert(sizeof(ArrayHeader) <= kCacheLineSize, "the header fits its line");

// The arrays of one slot size that have a free slot.
struct PerSizeHeader {
  Mutex mu;
  ArrayHeader* free_list = nullptr;
};

PerSizeHeader* Headers() {
  static PerSizeHeader* const headers = new PerSizeHeader[kCacheLineSize / kTypeSizeGranularity];
  return headers;
}

long SlotSize(long type_size) {
  return (type_size + kTypeSizeGranularity - 1) / kTypeSizeGranularity * kTypeSizeGranularity;
}

PerSizeHeader* HeaderFor(long slot_size) {
  return &Headers()[(slot_size - 1) / kTypeSizeGranularity];
}

// A block aligned to a cache line, or plain memory after a logged failure.
char* AllocateAligned(size_t size) {
  void* data = nullptr;
  const int error = posix_memalign(&data, kCacheLineSize, size);
  if (error == 0) return static_cast<char*>(data);
  static std::atomic<int> failures{0};
  if (failures.fetch_add(1) < 20) {
    LOG(WARNING) << "posix_memalign(&data, " << kCacheLineSize << ", " << size
                 << ") failed with error " << error << ": " << strerror(error)
                 << ".  Continuing with slow, unaligned memory.";
  }
  data = malloc(size);
  CHECK(data != nullptr);
  return static_cast<char*>(data);
}

void PushFront(PerSizeHeader* h, ArrayHeader* array) {
  h->mu.AssertHeld();
  ArrayHeader* old_first = h->free_list;
  array->next_free = old_first;
  array->prev_free = nullptr;
  if (old_first != nullptr) {
    CHECK(NULL == old_first->prev_free);
    old_first->prev_free = array;
  }
  h->free_list = array;
}

void Unlink(PerSizeHeader* h, ArrayHeader* array) {
  h->mu.AssertHeld();
  ArrayHeader* prev = array->prev_free;
  ArrayHeader* next = array->next_free;
  if (prev != nullptr) prev->next_free = next;
  if (next != nullptr) next->prev_free = prev;
  if (h->free_list == array) {
    CHECK(prev == NULL);
    h->free_list = next;
  }
  array->next_free = nullptr;
  array->prev_free = nullptr;
}

std::string Invariants(const PerSizeHeader* h) {
  std::ostringstream result;
  const ArrayHeader* first = h->free_list;
  if (first == nullptr) return "";
  if (first->prev_free != nullptr) {
    result << "First node in " << h << " freelist, " << first << ", has previous node "
           << first->prev_free << ", which should be NULL.\n";
  }
  for (const ArrayHeader* a = first; a != nullptr; a = a->next_free) {
    if (a->next_free != nullptr && a->next_free->prev_free != a) {
      result << "List isn't doubly-linked: current(" << a << ")->next_free(" << a->next_free
             << ")->prev_free(" << a->next_free->prev_free << ").\n";
    }
    if (a->slot_size != first->slot_size) {
      result << "Inconsistent slot sizes: expected " << first->slot_size << ", but " << a
             << " has " << a->slot_size << ".\n";
    }
    const long slots = kCacheLineSize / a->slot_size;
    const long free = static_cast<long>(a->free_slots.count());
    if (free == 0 || free >= slots) {
      result << "Empty and full arrays should not show up on the freelist, but " << a
             << " has " << free << " out of " << slots << " free.\n";
    }
  }
  return result.str();
}

}  // namespace

void AllocateCpuLocal(long type_size, char** data, long* stride) {
  CHECK(type_size > 0) << "Pass sizeof(T) to AllocateCpuLocal()";
  const long cpus = base::NumCPUCores();
  if (type_size > kMaxSharedSize) {
    *stride = (type_size + kCacheLineSize - 1) / kCacheLineSize * kCacheLineSize;
    *data = AllocateAligned(static_cast<size_t>(cpus * *stride));
    return;
  }
  *stride = kCacheLineSize;
  const long slot_size = SlotSize(type_size);
  const long slots = kCacheLineSize / slot_size;
  PerSizeHeader* h = HeaderFor(slot_size);
  MutexLock l(&h->mu);
  if (h->free_list == nullptr) {
    char* block = AllocateAligned(static_cast<size_t>((cpus + 1) * kCacheLineSize));
    ArrayHeader* array = new (block) ArrayHeader;
    array->next_free = nullptr;
    array->prev_free = nullptr;
    array->slot_size = slot_size;
    CHECK(array->slot_size >= kTypeSizeGranularity);
    for (long k = 0; k < slots; ++k) array->free_slots.set(k);
    h->free_list = array;
  }
  ArrayHeader* array = h->free_list;
  long found_slot = -1;
  for (long k = slots - 1; k >= 0; --k) {
    if (array->free_slots.test(k)) {
      found_slot = k;
      break;
    }
  }
  CHECK(found_slot != -1) << "Completely full arrays should not be on free list";
  array->free_slots.reset(found_slot);
  if (array->free_slots.none()) Unlink(h, array);
  CHECK(found_slot * type_size + type_size <= 64) << "Whole object doesn't fit in slot.";
  *data = reinterpret_cast<char*>(array) + kCacheLineSize + found_slot * slot_size;
}

void DeallocateCpuLocal(long type_size, char* data) {
  if (type_size > kMaxSharedSize) {
    free(data);
    return;
  }
  const long slot_size = SlotSize(type_size);
  const long slots = kCacheLineSize / slot_size;
  const long offset = static_cast<long>(reinterpret_cast<uintptr_t>(data) & (kCacheLineSize - 1));
  const long slot_id = offset / slot_size;
  ArrayHeader* header =
      reinterpret_cast<ArrayHeader*>(data - slot_id * slot_size - kCacheLineSize);
  PerSizeHeader* h = HeaderFor(slot_size);
  MutexLock l(&h->mu);
  CHECK(!header->free_slots.test(slot_id));
  if (header->free_slots.none()) PushFront(h, header);
  header->free_slots.set(slot_id);
  if (static_cast<long>(header->free_slots.count()) == slots) {
    Unlink(h, header);
    header->~ArrayHeader();
    free(header);
  }
}

void CheckCpuLocalInvariants(long type_size) {
  PerSizeHeader* h = HeaderFor(SlotSize(type_size));
  MutexLock l(&h->mu);
  const std::string result = Invariants(h);
  CHECK(result.empty()) << result;
}

}  // namespace internal
}  // namespace thread
