#include "net/proto2/public/arena.h"

#include <stdlib.h>

#include <algorithm>

#include "base/logging.h"

namespace proto2 {

namespace internal {

void arena_free(void* object, size_t) { free(object); }

}  // namespace internal

constinit thread_local Arena::ThreadCacheRecord Arena::thread_cache_ = {-1, nullptr};
// Linker-initialised at 0: an arena built by another static initialiser
// before this file's still draws distinct ids.
base::SequenceNumber Arena::lifecycle_id_generator_(base::LINKER_INITIALIZED);

Arena::Arena() { Init(); }

Arena::Arena(const ArenaOptions& options) : options_(options) { Init(); }

Arena::~Arena() {
  const uint64 space_allocated = ResetInternal();
  if (options_.destruction_hook != nullptr) {
    options_.destruction_hook(this, hook_cookie_, space_allocated);
  }
}

void Arena::Init() {
  lifecycle_id_ = lifecycle_id_generator_.GetNext();
  block_list_ = 0;
  hint_block_ = 0;
  cleanups_ = 0;
  owns_initial_block_ = true;
  if (options_.initial_block != nullptr && options_.initial_block_size > 0) {
    CHECK_GE(options_.initial_block_size, sizeof(Block))
        << ": Initial block size too small for header.";
    Block* first = reinterpret_cast<Block*>(options_.initial_block);
    first->size = options_.initial_block_size;
    first->top = kBlockHeaderSize;
    first->next = nullptr;
    first->owner = &thread_cache();
    SetThreadCacheBlock(first);
    AddBlockInternal(first);
    owns_initial_block_ = false;
  }
  hook_cookie_ = options_.init_hook != nullptr ? options_.init_hook(this) : nullptr;
}

void Arena::RequestTooLarge(size_t n) {
  LOG(FATAL) << "Arena cannot allocate " << n << " bytes.";
  abort();  // not reached
}

uint64 Arena::Reset() {
  // Every thread's cached block of the old life becomes stale at once.
  lifecycle_id_ = lifecycle_id_generator_.GetNext();
  return ResetInternal();
}

uint64 Arena::ResetInternal() {
  CleanupList();
  const uint64 space_allocated = FreeBlocks();
  if (options_.reset_hook != nullptr) {
    options_.reset_hook(this, hook_cookie_, space_allocated);
  }
  return space_allocated;
}

void Arena::AddListNode(void* object, void (*cleanup)(void*)) {
  CleanupNode* node =
      static_cast<CleanupNode*>(AllocateAligned(nullptr, sizeof(CleanupNode)));
  node->object = object;
  node->cleanup = cleanup;
  node->next = reinterpret_cast<CleanupNode*>(
      base::subtle::NoBarrier_AtomicExchange(&cleanups_, reinterpret_cast<AtomicWord>(node)));
}

void Arena::CleanupList() {
  CleanupNode* node = reinterpret_cast<CleanupNode*>(base::subtle::NoBarrier_Load(&cleanups_));
  while (node != nullptr) {
    node->cleanup(node->object);
    node = node->next;
  }
  base::subtle::NoBarrier_Store(&cleanups_, 0);
}

uint64 Arena::FreeBlocks() {
  uint64 space_allocated = 0;
  Block* kept = nullptr;  // the caller's first block
  Block* block = reinterpret_cast<Block*>(base::subtle::NoBarrier_Load(&block_list_));
  while (block != nullptr) {
    space_allocated += block->size;
    Block* next = block->next;
    if (next != nullptr || owns_initial_block_) {
      options_.block_deallocator(block, block->size);
    } else {
      kept = block;
    }
    block = next;
  }
  base::subtle::NoBarrier_Store(&block_list_, 0);
  base::subtle::NoBarrier_Store(&hint_block_, 0);
  if (kept != nullptr) {
    // The only block of the new life, owned by the thread that reset.
    kept->top = kBlockHeaderSize;
    kept->owner = &thread_cache();
    SetThreadCacheBlock(kept);
    AddBlockInternal(kept);
  }
  return space_allocated;
}

void* Arena::SlowAlloc(size_t n) {
  ThreadCacheRecord* me = &thread_cache();
  Block* block = FindBlock(me);
  if (block != nullptr && FreeRoom(block) >= n) {
    SetThreadCacheBlock(block);
    // Released, like every publication of a block: a thread reading the
    // hint then sees the block's header.
    base::subtle::Release_Store(&hint_block_, reinterpret_cast<AtomicWord>(block));
    return AllocFromBlock(block, n);
  }
  block = NewBlock(me, block, n, options_.starting_block_size, options_.block_size_limit);
  AddBlock(block);
  // A sealed block is never cached: the thread's next block is sized from
  // its previous owned one.
  if (block->owner == me) SetThreadCacheBlock(block);
  return reinterpret_cast<char*>(block) + kBlockHeaderSize;
}

Arena::Block* Arena::NewBlock(ThreadCacheRecord* me, Block* last, size_t n, size_t start,
                              size_t limit) {
  size_t size = last != nullptr ? std::min(2 * last->size, limit) : start;
  // A request too large for this step gets a block of exactly its size.
  if (n > size - std::min(size, kBlockHeaderSize)) size = kBlockHeaderSize + n;
  Block* block = static_cast<Block*>(options_.block_allocator(size));
  if (block == nullptr) LOG(FATAL) << "Arena could not obtain a block of " << size << " bytes.";
  block->top = static_cast<AtomicWord>(kBlockHeaderSize + n);
  block->size = size;
  // Nothing is ever allocated from a full block again.
  block->owner = static_cast<size_t>(block->top) == size ? nullptr : me;
  return block;
}

void Arena::AddBlock(Block* block) {
  MutexLock lock(&block_list_lock_);
  AddBlockInternal(block);
}

void Arena::AddBlockInternal(Block* block) {
  block->next = reinterpret_cast<Block*>(base::subtle::NoBarrier_Load(&block_list_));
  base::subtle::Release_Store(&block_list_, reinterpret_cast<AtomicWord>(block));
  if (static_cast<size_t>(block->top) != block->size) {
    base::subtle::Release_Store(&hint_block_, reinterpret_cast<AtomicWord>(block));
  }
}

Arena::Block* Arena::FindBlock(ThreadCacheRecord* me) {
  Block* block = reinterpret_cast<Block*>(base::subtle::Acquire_Load(&block_list_));
  while (block != nullptr && block->owner != me) block = block->next;
  return block;
}

void Arena::SetThreadCacheBlock(Block* block) {
  thread_cache().arena_lifecycle_id = lifecycle_id_;
  thread_cache().block = block;
}

uint64 Arena::SpaceAllocated() const {
  uint64 space_allocated = 0;
  for (Block* block = reinterpret_cast<Block*>(base::subtle::Acquire_Load(&block_list_));
       block != nullptr; block = block->next) {
    space_allocated += block->size;
  }
  return space_allocated;
}

uint64 Arena::SpaceUsed() const {
  uint64 space_used = 0;
  for (Block* block = reinterpret_cast<Block*>(base::subtle::Acquire_Load(&block_list_));
       block != nullptr; block = block->next) {
    space_used += static_cast<uint64>(base::subtle::NoBarrier_Load(&block->top)) -
                  kBlockHeaderSize;
  }
  return space_used;
}

}  // namespace proto2
