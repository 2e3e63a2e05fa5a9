#include "base/malloc_hook.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "base/low_level_alloc.h"
#include "base/macros.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

// What the hooks saw, reset by each test.
struct Seen {
  std::vector<const void*> pre_mmap_starts;
  std::vector<const void*> mmap_results;
  std::vector<size_t> munmap_sizes;
  bool munmap_saw_contents = false;
  std::vector<const void*> mremap_results;
  std::vector<ptrdiff_t> pre_sbrk;
  std::vector<ptrdiff_t> sbrk;
  void* caller[16];
  int caller_depth = -1;
} seen;

void PreMmap(const void* start, size_t, int, int, int, off_t) {
  seen.pre_mmap_starts.push_back(start);
}
void OnMmap(const void* result, const void*, size_t, int, int, int, off_t) {
  seen.mmap_results.push_back(result);
}
void OnMunmap(const void* ptr, size_t size) {
  seen.munmap_sizes.push_back(size);
  // Still mapped: the byte the test wrote is there.
  seen.munmap_saw_contents = *static_cast<const volatile char*>(ptr) == 'm';
}
void OnMremap(const void* result, const void*, size_t, size_t, int, const void*) {
  seen.mremap_results.push_back(result);
}
void PreSbrk(ptrdiff_t increment) { seen.pre_sbrk.push_back(increment); }
void OnSbrk(const void*, ptrdiff_t increment) { seen.sbrk.push_back(increment); }
void RecordCaller(const void*, size_t) {
  seen.caller_depth = MallocHook::GetCallerStackTrace(seen.caller, 16, 0);
}
void RecordCallerOfMmap(const void*, const void*, size_t, int, int, int, off_t) {
  seen.caller_depth = MallocHook::GetCallerStackTrace(seen.caller, 16, 0);
}

TEST_CASE("mmap, munmap and mremap run their hooks around the system call") {
  seen = Seen();
  REQUIRE(MallocHook::AddPreMmapHook(&PreMmap));
  REQUIRE(MallocHook::AddMmapHook(&OnMmap));
  REQUIRE(MallocHook::AddMunmapHook(&OnMunmap));
  REQUIRE(MallocHook::AddMremapHook(&OnMremap));
  const size_t page = static_cast<size_t>(getpagesize());
  char* p = static_cast<char*>(mmap(nullptr, page, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  REQUIRE(p != MAP_FAILED);
  p[0] = 'm';
  void* q = mremap(p, page, 2 * page, MREMAP_MAYMOVE);
  REQUIRE(q != MAP_FAILED);
  EXPECT_EQ(munmap(q, 2 * page), 0);
  // A failing mmap still runs the mmap hooks, with MAP_FAILED.
  errno = 0;
  EXPECT(mmap(nullptr, 0, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);

  EXPECT(MallocHook::RemovePreMmapHook(&PreMmap));
  EXPECT(MallocHook::RemoveMmapHook(&OnMmap));
  EXPECT(MallocHook::RemoveMunmapHook(&OnMunmap));
  EXPECT(MallocHook::RemoveMremapHook(&OnMremap));
  EXPECT_EQ(seen.pre_mmap_starts.size(), 2u);
  EXPECT_EQ(seen.mmap_results, std::vector<const void*>({p, MAP_FAILED}));
  EXPECT_EQ(seen.mremap_results, std::vector<const void*>({q}));
  EXPECT_EQ(seen.munmap_sizes, std::vector<size_t>({2 * page}));
  EXPECT(seen.munmap_saw_contents);
  // The start hooks left at the first event: with the test's hooks gone
  // the lists are empty.
  EXPECT(base::internal::premmap_hooks_.empty());
  EXPECT(base::internal::new_hooks_.empty());
  EXPECT(base::internal::presbrk_hooks_.empty());
}

TEST_CASE("sbrk runs its hooks for a non-zero increment only") {
  const testing::ChildResult r = testing::RunInChild([] {
    seen = Seen();
    MallocHook::AddPreSbrkHook(&PreSbrk);
    MallocHook::AddSbrkHook(&OnSbrk);
    void* top = sbrk(0);
    if (sbrk(4096) != top || sbrk(-4096) == reinterpret_cast<void*>(-1)) _exit(2);
    if (seen.pre_sbrk != std::vector<ptrdiff_t>({4096, -4096})) _exit(3);
    if (seen.sbrk != std::vector<ptrdiff_t>({4096, -4096})) _exit(4);
  });
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("the C entry points refuse an eighth hook and absent ones") {
  seen = Seen();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(MallocHook_AddMunmapHook(&OnMunmap), 1);
  EXPECT_EQ(MallocHook_AddMunmapHook(&OnMunmap), 0);
  EXPECT_EQ(MallocHook_AddMunmapHook(nullptr), 0);
  const size_t page = static_cast<size_t>(getpagesize());
  char* p = static_cast<char*>(mmap(nullptr, page, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  p[0] = 'm';
  munmap(p, page);
  // A hook added seven times runs seven times.
  EXPECT_EQ(seen.munmap_sizes.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(MallocHook_RemoveMunmapHook(&OnMunmap), 1);
  EXPECT_EQ(MallocHook_RemoveMunmapHook(&OnMunmap), 0);
  EXPECT(base::internal::munmap_hooks_.empty());
}

int replaced_mmaps = 0;
int FakeMmap(const void*, size_t, int, int, int, off_t, void** result) {
  ++replaced_mmaps;
  *result = reinterpret_cast<void*>(0x1000);
  return 1;
}
int FakeMunmap(const void*, size_t, int* result) {
  *result = 42;
  return 1;
}

TEST_CASE("a replacement takes the place of the system call, and there is only one") {
  seen = Seen();
  REQUIRE(MallocHook::SetMmapReplacement(&FakeMmap));
  REQUIRE(MallocHook::SetMunmapReplacement(&FakeMunmap));
  REQUIRE(MallocHook::AddMmapHook(&OnMmap));
  EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
            reinterpret_cast<void*>(0x1000));
  EXPECT_EQ(munmap(reinterpret_cast<void*>(0x1000), 4096), 42);
  // The unhooked calls use the replacement too, but no observer.
  EXPECT_EQ(MallocHook::UnhookedMMap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS,
                                     -1, 0),
            reinterpret_cast<void*>(0x1000));
  EXPECT_EQ(replaced_mmaps, 2);
  EXPECT_EQ(seen.mmap_results, std::vector<const void*>({reinterpret_cast<void*>(0x1000)}));
  EXPECT_DEATH(MallocHook::SetMmapReplacement(&FakeMmap),
               "Check mmap_replacement_.empty() failed: Only one MMapReplacement is allowed.");
  EXPECT_DEATH(MallocHook::SetMunmapReplacement(&FakeMunmap),
               "Check munmap_replacement_.empty() failed: Only one MunmapReplacement is allowed.");
  EXPECT(MallocHook::RemoveMmapHook(&OnMmap));
  EXPECT(MallocHook::RemoveMmapReplacement(&FakeMmap));
  EXPECT(MallocHook::RemoveMunmapReplacement(&FakeMunmap));
  void* p = MallocHook::UnhookedMMap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  REQUIRE(p != MAP_FAILED);
  EXPECT_EQ(MallocHook::UnhookedMUnmap(p, 4096), 0);
  EXPECT_EQ(MallocHook::UnhookedMUnmap(reinterpret_cast<void*>(1), 4096), -1);
}

// The caller-stack search starts at the code that called the allocator.
ATTRIBUTE_NOINLINE void* AllocateHere() {
  void* p = LowLevelAlloc::Alloc(100);
  asm volatile("" ::: "memory");
  return p;
}

ATTRIBUTE_NOINLINE void MapHere() {
  void* p = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  asm volatile("" ::: "memory");
  munmap(p, 4096);
}

bool IsInside(const void* pc, void (*function)()) {
  const char* start = reinterpret_cast<const char*>(function);
  return start < static_cast<const char*>(pc) && static_cast<const char*>(pc) < start + 200;
}

TEST_CASE("the caller stack of a hook starts at the allocator's caller") {
  seen = Seen();
  REQUIRE(MallocHook::AddNewHook(&RecordCaller));
  LowLevelAlloc::Free(AllocateHere());
  EXPECT(MallocHook::RemoveNewHook(&RecordCaller));
  REQUIRE_GT(seen.caller_depth, 1);
  EXPECT(IsInside(seen.caller[0], reinterpret_cast<void (*)()>(&AllocateHere)));

  seen = Seen();
  REQUIRE(MallocHook::AddMmapHook(&RecordCallerOfMmap));
  MapHere();
  EXPECT(MallocHook::RemoveMmapHook(&RecordCallerOfMmap));
  REQUIRE_GT(seen.caller_depth, 1);
  EXPECT(IsInside(seen.caller[0], &MapHere));
}

void* deep[100];
int deep_depth = 0;
void DeepHook(const void*, size_t) { deep_depth = MallocHook::GetCallerStackTrace(deep, 100, 0); }

ATTRIBUTE_NOINLINE void AllocateDeep(int n) {
  if (n == 0) {
    LowLevelAlloc::Free(LowLevelAlloc::Alloc(10));
    return;
  }
  AllocateDeep(n - 1);
  asm volatile("" ::: "memory");
}

TEST_CASE("a stack deeper than 42 frames is continued by a second capture") {
  REQUIRE(MallocHook::AddNewHook(&DeepHook));
  AllocateDeep(60);
  EXPECT(MallocHook::RemoveNewHook(&DeepHook));
  // 60 frames of AllocateDeep and the test's own callers.
  EXPECT_GT(deep_depth, 61);
  for (int i = 0; i <= 60; ++i) {
    CAPTURE(i);
    EXPECT(IsInside(deep[i], reinterpret_cast<void (*)()>(&AllocateDeep)));
  }
}

TEST_CASE("outside any allocator frame the caller stack is empty") {
  void* result[8];
  const testing::ChildResult r = testing::RunInChild(
      [&] { _exit(MallocHook::GetCallerStackTrace(result, 8, 0)); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(r.err.find("Hooked allocator frame not found, returning empty trace") !=
         std::string::npos);
}

}  // namespace
