#include "net/proto2/public/arena.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace {

// Block traffic of arenas built with RecordingOptions(); tests run one at a
// time, so plain globals serve.
std::vector<size_t> g_allocated;
std::vector<std::pair<void*, size_t>> g_freed;

void* RecordingAlloc(size_t size) {
  g_allocated.push_back(size);
  return malloc(size);
}
void RecordingFree(void* block, size_t size) {
  g_freed.push_back({block, size});
  free(block);
}

ArenaOptions RecordingOptions() {
  g_allocated.clear();
  g_freed.clear();
  ArenaOptions options;
  options.block_allocator = &RecordingAlloc;
  options.block_deallocator = &RecordingFree;
  return options;
}

TEST_CASE("one thread's small requests get blocks of 256, 512, ... 8192, 8192") {
  Arena arena(RecordingOptions());
  EXPECT_EQ(arena.SpaceAllocated(), 0u);
  EXPECT_EQ(arena.SpaceUsed(), 0u);
  uint64 used = 0;
  while (g_allocated.size() < 8) {
    arena.AllocateAligned(nullptr, 40);
    used += 40;
  }
  EXPECT_EQ(g_allocated, (std::vector<size_t>{256, 512, 1024, 2048, 4096, 8192, 8192, 8192}));
  EXPECT_EQ(arena.SpaceAllocated(), 256u + 512 + 1024 + 2048 + 4096 + 3 * 8192);
  EXPECT_EQ(arena.SpaceUsed(), used);
}

TEST_CASE("the first request opens a 256-byte block; sizes round up to 8") {
  Arena arena;
  char* first = static_cast<char*>(arena.AllocateAligned(nullptr, 1));
  EXPECT_EQ(arena.SpaceAllocated(), 256u);
  EXPECT_EQ(arena.SpaceUsed(), 8u);
  char* second = static_cast<char*>(arena.AllocateAligned(nullptr, 13));
  EXPECT_EQ(second, first + 8);
  EXPECT_EQ(arena.SpaceUsed(), 24u);
  // A request of 0 yields the start of the free room and uses nothing.
  char* empty = static_cast<char*>(arena.AllocateAligned(nullptr, 0));
  EXPECT_EQ(empty, second + 16);
  EXPECT_EQ(arena.SpaceUsed(), 24u);
  EXPECT_EQ(static_cast<char*>(arena.AllocateAligned(nullptr, 8)), empty);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena.AllocateAligned(nullptr, 1 + i % 13)) % 8, 0u);
  }

  Arena fresh;
  fresh.AllocateAligned(nullptr, 0);
  EXPECT_EQ(fresh.SpaceAllocated(), 256u);
  EXPECT_EQ(fresh.SpaceUsed(), 0u);
}

TEST_CASE("a request too big for the step gets a sealed block of exactly 32 + n") {
  {
    Arena arena(RecordingOptions());
    // 300 rounds up to 304: the block holds the header and it, no more.
    arena.AllocateAligned(nullptr, 300);
    EXPECT_EQ(g_allocated, std::vector<size_t>{336});
    // Sealed, never cached: the next small request opens a 256-byte block.
    arena.AllocateAligned(nullptr, 8);
    arena.AllocateAligned(nullptr, 8);
    EXPECT_EQ(g_allocated, (std::vector<size_t>{336, 256}));
    EXPECT_EQ(arena.SpaceUsed(), 320u);
  }
  {
    Arena arena(RecordingOptions());
    arena.AllocateAligned(nullptr, 8);
    arena.AllocateAligned(nullptr, 300);  // the thread already owns 256
    EXPECT_EQ(g_allocated, (std::vector<size_t>{256, 512}));
  }
  {
    Arena arena(RecordingOptions());
    arena.AllocateAligned(nullptr, 8);
    arena.AllocateAligned(nullptr, 10000);  // beyond any step
    arena.AllocateAligned(nullptr, 300);    // sized from the 256 block
    EXPECT_EQ(g_allocated, (std::vector<size_t>{256, 10032, 512}));
  }
  {
    // A request that fills a new block exactly seals it too.
    Arena arena(RecordingOptions());
    arena.AllocateAligned(nullptr, 224);
    arena.AllocateAligned(nullptr, 8);
    EXPECT_EQ(g_allocated, (std::vector<size_t>{256, 256}));
  }
}

TEST_CASE("a thread moving between arenas keeps allocating from its blocks") {
  Arena a;
  Arena b;
  char* a1 = static_cast<char*>(a.AllocateAligned(nullptr, 8));
  b.AllocateAligned(nullptr, 8);
  char* a2 = static_cast<char*>(a.AllocateAligned(nullptr, 8));
  b.AllocateAligned(nullptr, 8);
  char* a3 = static_cast<char*>(a.AllocateAligned(nullptr, 8));
  EXPECT_EQ(a2, a1 + 8);
  EXPECT_EQ(a3, a1 + 16);
  EXPECT_EQ(a.SpaceAllocated(), 256u);
  EXPECT_EQ(b.SpaceAllocated(), 256u);
}

TEST_CASE("cleanups run newest first; one added while they run is dropped") {
  std::vector<std::string> order;
  Arena arena;
  struct Entry {
    std::vector<std::string>* order;
    std::string name;
    Arena* arena;
  };
  Entry a{&order, "A", nullptr}, b{&order, "B", &arena}, c{&order, "C", nullptr};
  auto record = [](void* p) {
    Entry* e = static_cast<Entry*>(p);
    e->order->push_back(e->name);
    if (e->arena != nullptr) {
      e->arena->AddListNode(e, [](void* q) { static_cast<Entry*>(q)->order->push_back("late"); });
    }
  };
  arena.AddListNode(&a, record);
  arena.AddListNode(&b, record);
  arena.AddListNode(&c, record);
  EXPECT_EQ(arena.SpaceUsed(), 72u);  // three 24-byte nodes
  arena.Reset();
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
  arena.Reset();
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_CASE("Reset returns the bytes held and frees every block") {
  Arena arena(RecordingOptions());
  for (int i = 0; i < 100; ++i) arena.AllocateAligned(nullptr, 24);
  const uint64 held = arena.SpaceAllocated();
  EXPECT_EQ(arena.Reset(), held);
  EXPECT_EQ(g_freed.size(), g_allocated.size());
  EXPECT_EQ(arena.SpaceAllocated(), 0u);
  EXPECT_EQ(arena.SpaceUsed(), 0u);
  // The new life starts again at 256.
  arena.AllocateAligned(nullptr, 8);
  EXPECT_EQ(arena.SpaceAllocated(), 256u);
}

TEST_CASE("a caller's first block is used, rewound on Reset and never freed") {
  alignas(8) static char initial[1024];
  ArenaOptions options = RecordingOptions();
  options.initial_block = initial;
  options.initial_block_size = sizeof initial;
  {
    Arena arena(options);
    EXPECT_EQ(arena.SpaceAllocated(), 1024u);
    char* first = static_cast<char*>(arena.AllocateAligned(nullptr, 8));
    EXPECT_EQ(first, initial + 32);
    for (int i = 0; i < 123; ++i) arena.AllocateAligned(nullptr, 8);
    EXPECT(g_allocated.empty());
    arena.AllocateAligned(nullptr, 8);  // full now
    EXPECT_EQ(g_allocated, std::vector<size_t>{2048});

    // Another thread starts with its own 256-byte block.
    std::thread([&] { arena.AllocateAligned(nullptr, 8); }).join();
    EXPECT_EQ(g_allocated, (std::vector<size_t>{2048, 256}));

    EXPECT_EQ(arena.Reset(), 1024u + 2048 + 256);
    EXPECT_EQ(g_freed.size(), 2u);
    EXPECT_EQ(arena.SpaceAllocated(), 1024u);
    EXPECT_EQ(arena.SpaceUsed(), 0u);
    EXPECT_EQ(static_cast<char*>(arena.AllocateAligned(nullptr, 8)), initial + 32);
  }
  for (const auto& freed : g_freed) EXPECT_NE(freed.first, static_cast<void*>(initial));
  EXPECT_EQ(g_freed.size(), 2u);
}

TEST_CASE("a caller's first block is ignored when null or empty, and refused when short") {
  char block[64];
  ArenaOptions empty;
  empty.initial_block = block;
  empty.initial_block_size = 0;
  Arena with_empty(empty);
  EXPECT_EQ(with_empty.SpaceAllocated(), 0u);
  ArenaOptions null_block;
  null_block.initial_block_size = 64;
  Arena with_null(null_block);
  EXPECT_EQ(with_null.SpaceAllocated(), 0u);

  ArenaOptions short_block;
  short_block.initial_block = block;
  short_block.initial_block_size = 31;
  EXPECT_DEATH(Arena arena(short_block),
               "Check failed: options_.initial_block_size >= sizeof(Block) (31 vs. 32) : Initial "
               "block size too small for header.");
}

TEST_CASE("an allocator that gives no block stops the process") {
  ArenaOptions options;
  options.block_allocator = [](size_t) -> void* { return nullptr; };
  EXPECT_DEATH(
      {
        Arena arena(options);
        arena.AllocateAligned(nullptr, 8);
      },
      "Arena could not obtain a block of 256 bytes.");
}

struct HookEvent {
  std::string name;
  void* cookie;
  uint64 total;
  bool operator==(const HookEvent& other) const {
    return name == other.name && cookie == other.cookie && total == other.total;
  }
};
std::vector<std::pair<const std::type_info*, uint64>> g_hook_allocations;
std::vector<HookEvent> g_hook_events;
int g_cookie;

TEST_CASE("hooks: allocations are reported only with a cookie; reset, then destruction") {
  g_hook_allocations.clear();
  g_hook_events.clear();
  ArenaOptions options;
  options.allocation_hook = [](const std::type_info* type, uint64 size, void*) {
    g_hook_allocations.push_back({type, size});
  };
  options.reset_hook = [](Arena*, void* cookie, uint64 total) {
    g_hook_events.push_back({"reset", cookie, total});
  };
  options.destruction_hook = [](Arena*, void* cookie, uint64 total) {
    g_hook_events.push_back({"destruction", cookie, total});
  };
  {
    // Without an init hook there is no cookie: the allocation hook is mute.
    Arena arena(options);
    arena.AllocateAligned(&typeid(int), 13);
  }
  EXPECT(g_hook_allocations.empty());
  EXPECT(g_hook_events == (std::vector<HookEvent>{{"reset", nullptr, 256},
                                                  {"destruction", nullptr, 256}}));

  g_hook_events.clear();
  options.init_hook = [](Arena*) -> void* { return &g_cookie; };
  {
    Arena arena(options);
    arena.AllocateAligned(&typeid(int), 13);
    Arena::CreateArenaArray<char>(&arena, 3);
    EXPECT_EQ(arena.Reset(), 256u);
    arena.AllocateAligned(nullptr, 300);
  }
  REQUIRE_EQ(g_hook_allocations.size(), 3u);
  EXPECT_EQ(g_hook_allocations[0].first, &typeid(int));
  EXPECT_EQ(g_hook_allocations[0].second, 16u);
  EXPECT_EQ(g_hook_allocations[1].first, &typeid(char));
  EXPECT_EQ(g_hook_allocations[1].second, 8u);
  EXPECT(g_hook_allocations[2].first == nullptr);
  EXPECT_EQ(g_hook_allocations[2].second, 304u);
  EXPECT(g_hook_events == (std::vector<HookEvent>{{"reset", &g_cookie, 256},
                                                  {"reset", &g_cookie, 336},
                                                  {"destruction", &g_cookie, 336}}));
}

TEST_CASE("threads allocating from one arena never share memory") {
  Arena arena;
  constexpr int kThreads = 8;
  constexpr int kAllocations = 5000;
  std::vector<std::vector<std::pair<char*, size_t>>> taken(kThreads);
  std::atomic<int> cleanups{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kAllocations; ++i) {
        const size_t size = 8 + (i * 7 + t) % 200;
        char* p = static_cast<char*>(arena.AllocateAligned(nullptr, size));
        memset(p, 'a' + t, size);
        taken[t].push_back({p, size});
        if (i % 50 == 0) {
          arena.AddListNode(&cleanups, [](void* c) { ++*static_cast<std::atomic<int>*>(c); });
        }
        if (i % 1000 == 0) arena.SpaceUsed();  // beside the allocations
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<std::pair<char*, size_t>> all;
  uint64 used = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (const auto& [p, size] : taken[t]) {
      EXPECT_EQ(std::count(p, p + size, static_cast<char>('a' + t)), static_cast<long>(size));
      all.push_back({p, size});
      used += (size + 7) / 8 * 8;
    }
  }
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); ++i) {
    REQUIRE(all[i - 1].first + all[i - 1].second <= all[i].first);
  }
  const int nodes = kThreads * (kAllocations / 50);
  EXPECT_EQ(arena.SpaceUsed(), used + 24 * nodes);
  arena.Reset();
  EXPECT_EQ(cleanups.load(), nodes);

  // After the reset every thread starts afresh; none writes a freed block.
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) memset(arena.AllocateAligned(nullptr, 64), 1, 64);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(arena.SpaceUsed(), uint64{kThreads} * 100 * 64);
}

// ---- Typed creation and ownership

// Counts constructions and destructions, and remembers the arena its arena
// constructor was given.
struct Tracked {
  static int constructed;
  static int destroyed;
  static std::vector<int>* order;

  Tracked() : Tracked(0) {}
  explicit Tracked(int v) : value(v) { ++constructed; }
  ~Tracked() {
    ++destroyed;
    if (order != nullptr) order->push_back(value);
  }
  int value;
  Arena* arena = nullptr;
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;
std::vector<int>* Tracked::order = nullptr;

struct Constructible : Tracked {
  typedef void ArenaConstructible_;
  Constructible() = default;
  explicit Constructible(Arena* a) { arena = a; }
  Constructible(Arena* a, int v) : Tracked(v) { arena = a; }
};

struct Skippable : Constructible {
  typedef void DestructorSkippable_;
  explicit Skippable(Arena* a) : Constructible(a) {}
  Skippable() = default;
};

void ResetCounts() {
  Tracked::constructed = 0;
  Tracked::destroyed = 0;
}

TEST_CASE("CreateArenaConstructible: the arena constructor, and a cleanup unless skippable") {
  ResetCounts();
  Arena arena;
  Constructible* c = Arena::CreateArenaConstructible<Constructible>(&arena);
  EXPECT_EQ(c->arena, &arena);
  EXPECT_EQ(arena.SpaceUsed(), (sizeof(Constructible) + 7) / 8 * 8 + 24);
  const uint64 before = arena.SpaceUsed();
  Skippable* s = Arena::CreateArenaConstructible<Skippable>(&arena);
  EXPECT_EQ(s->arena, &arena);
  EXPECT_EQ(arena.SpaceUsed() - before, (sizeof(Skippable) + 7) / 8 * 8);
  Constructible* with_value = Arena::CreateArenaConstructible<Constructible>(&arena, 7);
  EXPECT_EQ(with_value->value, 7);
  arena.Reset();
  EXPECT_EQ(Tracked::constructed, 3);
  EXPECT_EQ(Tracked::destroyed, 2);  // not the skippable one

  // Without an arena: a heap object the caller deletes.
  Constructible* heap = Arena::CreateArenaConstructible<Constructible>(nullptr);
  EXPECT(heap->arena == nullptr);
  delete heap;
  Constructible* heap_value = Arena::CreateArenaConstructible<Constructible>(nullptr, 9);
  EXPECT(heap_value->arena == nullptr);
  EXPECT_EQ(heap_value->value, 9);
  delete heap_value;
}

TEST_CASE("CreateArenaObject and CreateMaybeMessage register the destructor") {
  ResetCounts();
  std::vector<int> order;
  Tracked::order = &order;
  {
    Arena arena;
    Tracked* a = Arena::CreateArenaObject<Tracked>(&arena, 1);
    Tracked* b = Arena::CreateArenaObject<Tracked>(&arena, 2);
    EXPECT_EQ(a->value + b->value, 3);
    EXPECT_EQ(arena.SpaceUsed(), 2 * ((sizeof(Tracked) + 7) / 8 * 8 + 24));
    // A type with an arena constructor goes through it; others do not.
    Constructible* c = Arena::CreateMaybeMessage<Constructible>(&arena, nullptr);
    EXPECT_EQ(c->arena, &arena);
    Tracked* t = Arena::CreateMaybeMessage<Tracked>(&arena, nullptr);
    EXPECT(t->arena == nullptr);
    std::string* s = Arena::CreateArenaObject<std::string>(&arena, 100, 'x');
    EXPECT_EQ(s->size(), 100u);  // its heap buffer is freed by the cleanup
  }
  EXPECT_EQ(order, (std::vector<int>{0, 0, 2, 1}));
  Tracked::order = nullptr;
  Tracked* heap = Arena::CreateMaybeMessage<Tracked>(nullptr, nullptr);
  delete heap;
}

TEST_CASE("Own deletes once; OwnDestructor destroys in place; null registers nothing") {
  ResetCounts();
  Arena arena;
  arena.Own(static_cast<Tracked*>(nullptr));
  arena.OwnDestructor(static_cast<Tracked*>(nullptr));
  EXPECT_EQ(arena.SpaceUsed(), 0u);
  arena.Own(new Tracked(1));
  arena.Own(new std::string(200, 'o'));
  Tracked in_place(2);
  arena.OwnDestructor(&in_place);
  arena.Reset();
  EXPECT_EQ(Tracked::destroyed, 2);
  arena.Reset();
  EXPECT_EQ(Tracked::destroyed, 2);

  int calls = 0;
  arena.OwnCustomDestructor(&calls, [](void* p) { ++*static_cast<int*>(p); });
  arena.Reset();
  EXPECT_EQ(calls, 1);
}

TEST_CASE("CreateArenaArray: uninitialised storage, size checked arena or not") {
  Arena arena;
  arena.AllocateAligned(nullptr, 8);
  char* room = Arena::CreateArenaArray<char>(&arena, 0);
  EXPECT_EQ(arena.SpaceUsed(), 8u);
  char* bytes = Arena::CreateArenaArray<char>(&arena, 10);
  EXPECT_EQ(bytes, room);
  EXPECT_EQ(arena.SpaceUsed(), 24u);
  unsigned char* heap = Arena::CreateArenaArray<unsigned char>(nullptr, 10);
  delete[] heap;

  const size_t too_many = std::numeric_limits<size_t>::max() / sizeof(uint64) + 1;
  EXPECT_DEATH(Arena::CreateArenaArray<uint64>(&arena, too_many),
               "num_elements <= std::numeric_limits<size_t>::max() / sizeof(T)");
  EXPECT_DEATH(Arena::CreateArenaArray<uint64>(nullptr, too_many),
               "Requested size is too large to fit into size_t.");
}

TEST_CASE("a request too large to round up or to put in a block stops the process") {
  Arena arena;
  arena.AllocateAligned(nullptr, 8);
  const size_t max = std::numeric_limits<size_t>::max();
  // Each would otherwise wrap to a tiny block, or to the room left in one.
  for (size_t n : {max, max - 3, max - 31}) {
    CAPTURE(n);
    EXPECT_DEATH(arena.AllocateAligned(nullptr, n),
                 "Arena cannot allocate " + std::to_string(n) + " bytes.");
  }
  EXPECT_DEATH(Arena::CreateArenaArray<char>(&arena, max),
               "Arena cannot allocate " + std::to_string(max) + " bytes.");
  EXPECT_EQ(arena.SpaceUsed(), 8u);
}

TEST_CASE("CreateInArenaStorage builds an empty object whose destructor runs at reset") {
  ResetCounts();
  Arena arena;
  std::string* s = reinterpret_cast<std::string*>(
      Arena::CreateArenaArray<unsigned char>(&arena, sizeof(std::string)));
  Arena::CreateInArenaStorage(s, &arena);
  EXPECT(s->empty());
  s->assign(300, 's');  // a heap buffer the destructor must free
  Tracked* t = reinterpret_cast<Tracked*>(
      Arena::CreateArenaArray<unsigned char>(&arena, sizeof(Tracked)));
  Arena::CreateInArenaStorage(t, &arena);
  EXPECT_EQ(Tracked::constructed, 1);
  arena.Reset();
  EXPECT_EQ(Tracked::destroyed, 1);
}

TEST_CASE("SkipDeleteList and GetArenaInternal answer by type") {
  EXPECT(Arena::SkipDeleteList<Skippable>(nullptr));
  EXPECT_FALSE(Arena::SkipDeleteList<Constructible>(nullptr));
  EXPECT_FALSE(Arena::SkipDeleteList<std::string>(nullptr));
  const std::string s;
  EXPECT(Arena::GetArenaInternal(&s) == nullptr);
}

}  // namespace
}  // namespace proto2
