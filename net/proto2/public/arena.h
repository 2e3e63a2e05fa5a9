// proto2::Arena: the region allocator of the message library. Messages,
// strings, repeated-field storage and any other object can be placed in an
// arena instead of on the heap. An object in an arena is never freed on its
// own: the arena returns all its memory at once when it is reset or
// destroyed, after running the cleanups registered for objects that need
// one (destructors, deleters of heap objects handed to the arena).
//
//   proto2::Arena arena;
//   Foo* foo = proto2::Arena::CreateArenaObject<Foo>(&arena, 42);
//   char* bytes = proto2::Arena::CreateArenaArray<char>(&arena, n);
//   arena.Own(new Bar);        // deleted when the arena goes
//
// A null arena always means the heap: the Create operations then return
// heap objects that the caller owns.
//
// Thread-safety: AllocateAligned, AddListNode and the Create, Own and
// OwnDestructor operations may be called from any number of threads on one
// arena at once. Each thread carves its requests from blocks of its own,
// found through a per-thread cache without a lock; only inserting a new
// block takes the arena's mutex, and cleanups are pushed with an atomic
// exchange. Reset and destruction must run alone. SpaceAllocated and
// SpaceUsed may run beside allocations and then return a stale value. This
// is not base/arena's UnsafeArena.
#ifndef NET_PROTO2_PUBLIC_ARENA_H_
#define NET_PROTO2_PUBLIC_ARENA_H_

#include <stddef.h>
#include <stdlib.h>

#include <limits>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/sequence_number.h"

namespace proto2 {

class Arena;
class Message;

namespace internal {

// The default block deallocator: frees the address, ignoring the size.
void arena_free(void* object, size_t size);

// Cleanups, in the form AddListNode stores. arena_destruct_object runs
// T's destructor in place and frees nothing; arena_delete_object deletes a
// heap object (null does nothing).
template <typename T>
void arena_destruct_object(void* object) {
  reinterpret_cast<T*>(object)->~T();
}
template <typename T>
void arena_delete_object(void* object) {
  delete reinterpret_cast<T*>(object);
}

}  // namespace internal

// The configuration of an arena. Arenas of this system use the defaults;
// the other values serve callers with memory of their own or with hooks.
struct ArenaOptions {
  // The first block a thread obtains in the arena when it has none yet.
  size_t starting_block_size = 256;
  // The cap of the doubling rule for later blocks.
  size_t block_size_limit = 8192;
  // Caller-supplied memory to use as the first block (kept, never freed),
  // and its size; ignored when null or 0.
  char* initial_block = nullptr;
  size_t initial_block_size = 0;
  // Obtain and return blocks of exactly the given size.
  void* (*block_allocator)(size_t size) = &::malloc;
  void (*block_deallocator)(void* block, size_t size) = &internal::arena_free;
  // Called once at construction; its result is the cookie of the others.
  void* (*init_hook)(Arena* arena) = nullptr;
  // Called after every reset (the one at destruction included), and at
  // destruction after it, with the bytes of all blocks held before.
  void (*reset_hook)(Arena* arena, void* cookie, uint64 space_allocated) = nullptr;
  void (*destruction_hook)(Arena* arena, void* cookie, uint64 space_allocated) = nullptr;
  // Called before each allocation with the type identity and the rounded
  // size, when init_hook returned a non-null cookie.
  void (*allocation_hook)(const std::type_info* type, uint64 size, void* cookie) = nullptr;
};

class Arena {
 public:
  Arena();
  explicit Arena(const ArenaOptions& options);
  // Runs the cleanups and frees the blocks (Reset without a new life),
  // then calls the destruction hook.
  virtual ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Ends the arena's life and starts a new one: runs the cleanups newest
  // first and frees every block but a caller-supplied first one, which is
  // rewound. Returns the bytes of all blocks held before. Objects made
  // before must not be used after.
  uint64 Reset();

  // The bytes of all blocks, headers included.
  uint64 SpaceAllocated() const;
  // The bytes handed out (rounded requests and cleanup nodes included).
  uint64 SpaceUsed() const;

  // n bytes (rounded up to a multiple of 8) of 8-aligned memory that lives
  // until the next reset. type identifies what is allocated, for the
  // allocation hook only; it may be null. Never fails.
  void* AllocateAligned(const std::type_info* type, size_t n);

  // Registers cleanup(object) to run at the next reset or at destruction.
  void AddListNode(void* object, void (*cleanup)(void*));

  // ---- Typed creation and ownership

  // A T through its arena constructor (T declares ArenaConstructible_);
  // with a null arena, a heap T through its default constructor (or, with
  // further arguments, its arena constructor given a null arena). Unless T
  // declares DestructorSkippable_, its destructor runs at the next reset.
  template <typename T, typename... Args>
  static T* CreateArenaConstructible(Arena* arena, Args&&... args) {
    if (arena == nullptr) {
      if constexpr (sizeof...(Args) == 0) {
        return new T();
      } else {
        return new T(static_cast<Arena*>(nullptr), std::forward<Args>(args)...);
      }
    }
    static_assert(alignof(T) <= kAlignment, "arena memory is 8-byte aligned");
    const bool skip = SkipDeleteList<T>(nullptr);
    T* object = new (arena->AllocateAligned(&typeid(T), sizeof(T)))
        T(arena, std::forward<Args>(args)...);
    if (!skip) arena->AddListNode(object, &internal::arena_destruct_object<T>);
    return object;
  }

  // Any T through its ordinary constructor; on an arena its destructor
  // runs at the next reset.
  template <typename T, typename... Args>
  static T* CreateArenaObject(Arena* arena, Args&&... args) {
    if (arena == nullptr) return new T(std::forward<Args>(args)...);
    static_assert(alignof(T) <= kAlignment, "arena memory is 8-byte aligned");
    T* object = new (arena->AllocateAligned(&typeid(T), sizeof(T)))
        T(std::forward<Args>(args)...);
    arena->AddListNode(object, &internal::arena_destruct_object<T>);
    return object;
  }

  // A default-constructed message of type T: callers pass a null second
  // argument, and the overload picks CreateArenaConstructible for types
  // that declare ArenaConstructible_, CreateArenaObject for the others.
  template <typename T>
  static T* CreateMaybeMessage(Arena* arena, typename T::ArenaConstructible_*) {
    return CreateArenaConstructible<T>(arena);
  }
  template <typename T>
  static T* CreateMaybeMessage(Arena* arena, ...) {
    return CreateArenaObject<T>(arena);
  }

  // num_elements uninitialised elements of a plain type T, from the arena
  // or, with a null arena, as a heap array (released with delete[]). Stops
  // the process when the byte size does not fit a size_t.
  template <typename T>
  static T* CreateArenaArray(Arena* arena, size_t num_elements) {
    static_assert(std::is_trivially_default_constructible<T>::value &&
                      std::is_trivially_destructible<T>::value,
                  "arena arrays run no constructors or destructors");
    CHECK_LE(num_elements, std::numeric_limits<size_t>::max() / sizeof(T))
        << "Requested size is too large to fit into size_t.";
    if (arena == nullptr) return new T[num_elements];
    static_assert(alignof(T) <= kAlignment, "arena memory is 8-byte aligned");
    return static_cast<T*>(arena->AllocateAligned(&typeid(T), sizeof(T) * num_elements));
  }

  // The arena deletes object (a heap object) at its next reset; messages
  // through their virtual destructor. Null does nothing.
  template <typename T>
  void Own(T* object) {
    if (object == nullptr) return;
    if constexpr (std::is_base_of<Message, T>::value) {
      AddListNode(static_cast<Message*>(object), &internal::arena_delete_object<Message>);
    } else {
      AddListNode(object, &internal::arena_delete_object<T>);
    }
  }

  // The arena runs object's destructor (not its deletion) at its next
  // reset. Null does nothing.
  template <typename T>
  void OwnDestructor(T* object) {
    if (object != nullptr) AddListNode(object, &internal::arena_destruct_object<T>);
  }

  // The arena calls destruct(object) at its next reset.
  void OwnCustomDestructor(void* object, void (*destruct)(void*)) {
    AddListNode(object, destruct);
  }

  // Default-constructs a T in storage of the arena (arena not null) and
  // registers its destructor.
  template <typename T>
  static void CreateInArenaStorage(T* storage, Arena* arena) {
    CreateInArenaStorageInternal(storage, arena, std::false_type());
    RegisterDestructorInternal(storage, arena, std::false_type());
  }

  // True for types that declare DestructorSkippable_: their destructor
  // need not run on an arena. Called with a null pointer.
  template <typename T>
  static bool SkipDeleteList(typename T::DestructorSkippable_*) {
    return true;
  }
  template <typename T>
  static bool SkipDeleteList(...) {
    return false;
  }

  // The arena of an object of a type that cannot live on one: null.
  template <typename T>
  static Arena* GetArenaInternal(const T*, ...) {
    return nullptr;
  }

 private:
  // The header at the start of every block: 32 bytes.
  struct ThreadCacheRecord;
  struct Block {
    // The record of the thread that allocates from the block; null once it
    // is sealed (full at creation).
    ThreadCacheRecord* owner;
    Block* next;  // the next older block
    // Offset of the first free byte from the block start, header included.
    // Bumped only by the owner; relaxed atomic, read by the accounting.
    AtomicWord top;
    size_t size;  // header included
  };
  static_assert(sizeof(Block) == 32, "a block header is four words");

  // One registered cleanup, allocated from the arena itself.
  struct CleanupNode {
    void* object;
    void (*cleanup)(void*);
    CleanupNode* next;  // the next older node
  };

  // Per thread: the block the thread allocated from last, and the lifecycle
  // id of its arena when it was recorded. Ids are never reused, so a match
  // proves the block belongs to that arena in its current life. The
  // record's address is the thread's identity in Block::owner.
  struct ThreadCacheRecord {
    int64 arena_lifecycle_id;
    Block* block;
  };

  static constexpr size_t kBlockHeaderSize = sizeof(Block);
  static constexpr size_t kAlignment = 8;
  static constexpr size_t kMaxRequest =
      std::numeric_limits<size_t>::max() - kBlockHeaderSize - kAlignment;

  [[noreturn]] static void RequestTooLarge(size_t n);

  static ThreadCacheRecord& thread_cache() { return thread_cache_; }

  static void* AllocFromBlock(Block* block, size_t n) {
    const size_t top = static_cast<size_t>(base::subtle::NoBarrier_Load(&block->top));
    base::subtle::NoBarrier_Store(&block->top, static_cast<AtomicWord>(top + n));
    return reinterpret_cast<char*>(block) + top;
  }
  static size_t FreeRoom(Block* block) {
    return block->size - static_cast<size_t>(base::subtle::NoBarrier_Load(&block->top));
  }

  void Init();
  uint64 ResetInternal();
  void CleanupList();
  uint64 FreeBlocks();
  void* SlowAlloc(size_t n);
  Block* NewBlock(ThreadCacheRecord* me, Block* last, size_t n, size_t start, size_t limit);
  void AddBlock(Block* block);
  void AddBlockInternal(Block* block);
  Block* FindBlock(ThreadCacheRecord* me);
  void SetThreadCacheBlock(Block* block);

  template <typename T>
  static void CreateInArenaStorageInternal(T* storage, Arena*, std::false_type) {
    new (storage) T();
  }
  template <typename T>
  static void RegisterDestructorInternal(T* storage, Arena* arena, std::false_type) {
    arena->OwnDestructor(storage);
  }

  static constinit thread_local ThreadCacheRecord thread_cache_;
  static base::SequenceNumber lifecycle_id_generator_;

  // The words every allocation reads (lifecycle_id_, hook_cookie_ and the
  // options) and those that new blocks and cleanups write sit on separate
  // cache lines: threads allocating side by side then share no line that
  // one of them writes.

  // Renewed by every Reset (which runs alone); read by every allocation.
  int64 lifecycle_id_;
  // Block*: newest first; release store, acquire load.
  alignas(64) AtomicWord block_list_;
  AtomicWord hint_block_;  // Block*: a hint only, validated before use
  AtomicWord cleanups_;    // CleanupNode*: newest first; atomic exchange
  bool owns_initial_block_;
  Mutex block_list_lock_;  // serialises insertions into block_list_
  alignas(64) void* hook_cookie_;
  ArenaOptions options_;
};

inline void* Arena::AllocateAligned(const std::type_info* type, size_t n) {
  // Rounding such a request, or adding a block header to it, would wrap
  // around to a small block.
  if (PREDICT_FALSE(n > kMaxRequest)) RequestTooLarge(n);
  n = (n + kAlignment - 1) & ~(kAlignment - 1);
  if (PREDICT_FALSE(hook_cookie_ != nullptr) && options_.allocation_hook != nullptr) {
    options_.allocation_hook(type, n, hook_cookie_);
  }
  ThreadCacheRecord& me = thread_cache();
  // A thread allocating repeatedly from this arena.
  if (PREDICT_TRUE(me.arena_lifecycle_id == lifecycle_id_) && me.block != nullptr) {
    if (PREDICT_TRUE(FreeRoom(me.block) >= n)) return AllocFromBlock(me.block, n);
    return SlowAlloc(n);
  }
  // A thread that moves between arenas.
  Block* hint = reinterpret_cast<Block*>(base::subtle::Acquire_Load(&hint_block_));
  if (hint != nullptr && hint->owner == &me && FreeRoom(hint) >= n) {
    return AllocFromBlock(hint, n);
  }
  return SlowAlloc(n);
}

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_ARENA_H_
