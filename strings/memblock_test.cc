#include "strings/memblock.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "testing/death.h"
#include "testing/test.h"

DECLARE_int32(v);

namespace {

using memblock_internal::SetSystemCallsForTesting;
using memblock_internal::SystemCalls;

constexpr size_t kPage = 4096;

// A kernel whose page size is 4096 and whose answers a test scripts: mlock
// fails from its fail_from-th call on (counting from 0) with fail_errno;
// munlock and munmap fail when told to. Every call is recorded.
struct FakeKernel {
  struct Call {
    std::string name;
    uintptr_t address;
    size_t length;
  };
  static std::vector<Call> calls;
  static int mlock_fail_from;
  static int mlock_errno;
  static bool munlock_fails;
  static bool munmap_fails;
  static int mlock_count;

  static int Mlock(const void* address, size_t length) {
    calls.push_back({"mlock", reinterpret_cast<uintptr_t>(address), length});
    if (mlock_count++ >= mlock_fail_from) {
      errno = mlock_errno;
      return -1;
    }
    return 0;
  }
  static int Munlock(const void* address, size_t length) {
    calls.push_back({"munlock", reinterpret_cast<uintptr_t>(address), length});
    if (munlock_fails) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }
  static int Munmap(void* address, size_t length) {
    calls.push_back({"munmap", reinterpret_cast<uintptr_t>(address), length});
    if (munmap_fails) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }
  static int GetPageSize() { return static_cast<int>(kPage); }

  std::vector<size_t> Lengths(const std::string& name) const {
    std::vector<size_t> lengths;
    for (const Call& call : calls) {
      if (call.name == name) lengths.push_back(call.length);
    }
    return lengths;
  }

  FakeKernel() {
    calls.clear();
    mlock_fail_from = 1 << 30;
    mlock_errno = ENOMEM;
    munlock_fails = false;
    munmap_fails = false;
    mlock_count = 0;
    static const SystemCalls kFake = {Mlock, Munlock, Munmap, GetPageSize};
    previous_ = SetSystemCallsForTesting(&kFake);
  }
  ~FakeKernel() { SetSystemCallsForTesting(previous_); }

 private:
  const SystemCalls* previous_;
};

std::vector<FakeKernel::Call> FakeKernel::calls;
int FakeKernel::mlock_fail_from;
int FakeKernel::mlock_errno;
bool FakeKernel::munlock_fails;
bool FakeKernel::munmap_fails;
int FakeKernel::mlock_count;

// A block over memory the test owns, so that the fake kernel's answers are
// the only thing that matters.
struct Pages {
  explicit Pages(size_t n) : bytes(n * kPage) {}
  std::vector<char> bytes;
  NoCleanupMemBlock Block() { return NoCleanupMemBlock(bytes.data(), bytes.size()); }
};

TEST_CASE_FIXTURE(FakeKernel, "MLock gives up on a 10-page block after one reduction when mlock keeps failing with ENOMEM") {
  mlock_fail_from = 0;
  Pages pages(10);
  NoCleanupMemBlock block = pages.Block();
  EXPECT_FALSE(block.MLock());
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{40960, 36864}));
  // Nothing is locked: unlocking has nothing to release.
  block.MUnlock();
  EXPECT(Lengths("munlock").empty());
}

TEST_CASE_FIXTURE(FakeKernel, "MLockGeneral rounds the chunk size up to whole pages") {
  Pages pages(5);
  NoCleanupMemBlock block = pages.Block();
  EXPECT(block.MLockGeneral(false, 5000, -1));
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{8192, 8192, 4096}));
  EXPECT_EQ(calls[1].address, reinterpret_cast<uintptr_t>(pages.bytes.data()) + 8192);
  block.MUnlock();
  EXPECT_EQ(Lengths("munlock"), (std::vector<size_t>{20480}));
}

TEST_CASE_FIXTURE(FakeKernel, "MLockGeneral locks only the first max_bytes bytes") {
  Pages pages(8);
  NoCleanupMemBlock block = pages.Block();
  EXPECT(block.MLockGeneral(false, 0, 3 * kPage + 100));
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{3 * kPage + 100}));
}

TEST_CASE_FIXTURE(FakeKernel, "MLockGeneral without partial locks undoes two locked chunks when the third fails") {
  mlock_fail_from = 2;
  mlock_errno = EAGAIN;
  Pages pages(6);
  NoCleanupMemBlock block = pages.Block();
  EXPECT_FALSE(block.MLockGeneral(false, 2 * kPage, -1));
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{8192, 8192, 8192}));
  EXPECT_EQ(Lengths("munlock"), (std::vector<size_t>{16384}));
  EXPECT_EQ(calls.back().address, reinterpret_cast<uintptr_t>(pages.bytes.data()));
  // The locked length is 0 afterwards.
  block.MUnlock();
  EXPECT_EQ(Lengths("munlock").size(), 1u);
}

TEST_CASE_FIXTURE(FakeKernel, "MLock keeps a partial lock when lockable memory runs out") {
  mlock_fail_from = 1;
  Pages pages(40);
  NoCleanupMemBlock block = pages.Block();
  EXPECT(block.MLockGeneral(true, 10 * kPage, -1));
  // 10 pages locked, then 10 pages refused, then 9 pages (below 10: give up).
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{40960, 40960, 36864}));
  EXPECT(Lengths("munlock").empty());
  block.MUnlock();
  EXPECT_EQ(Lengths("munlock"), (std::vector<size_t>{40960}));
}

TEST_CASE_FIXTURE(FakeKernel, "MLock fails at once on an error other than ENOMEM") {
  mlock_fail_from = 0;
  mlock_errno = EPERM;
  Pages pages(20);
  NoCleanupMemBlock block = pages.Block();
  EXPECT_FALSE(block.MLock());
  EXPECT_EQ(Lengths("mlock").size(), 1u);
}

TEST_CASE("MLockGeneral on a block shorter than a page locks nothing and logs Mlocked 0") {
  testing::ChildResult child = testing::RunInChild([] {
    FakeKernel kernel;
    FLAGS_v = 3;
    char bytes[100];
    NoCleanupMemBlock block(bytes, sizeof bytes);
    if (!block.MLockGeneral(false, 0, -1)) _exit(2);
    if (!FakeKernel::calls.empty()) _exit(3);
  });
  EXPECT(child.exited);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT(child.err.find("] Mlocked 0\n") != std::string::npos);
}

TEST_CASE_FIXTURE(FakeKernel, "GetDataIntoMemory locks and unlocks the whole range") {
  Pages pages(3);
  NoCleanupMemBlock block = pages.Block();
  block.GetDataIntoMemory();
  EXPECT_EQ(Lengths("mlock"), (std::vector<size_t>{3 * kPage}));
  EXPECT_EQ(Lengths("munlock"), (std::vector<size_t>{3 * kPage}));

  calls.clear();
  mlock_fail_from = 0;
  block.GetDataIntoMemory();  // gives up quietly
  EXPECT_EQ(Lengths("mlock").size(), 1u);
  EXPECT(Lengths("munlock").empty());
}

TEST_CASE("GetDataIntoMemory after MLock logs an error and changes nothing") {
  testing::ChildResult child = testing::RunInChild([] {
    FakeKernel kernel;
    Pages pages(2);
    NoCleanupMemBlock block = pages.Block();
    if (!block.MLock()) _exit(2);
    FakeKernel::calls.clear();
    block.GetDataIntoMemory();
    if (!FakeKernel::calls.empty()) _exit(3);
  });
  EXPECT_EQ(child.exit_code, 0);
  EXPECT(child.err.find("Called GetDataIntoMemory with some data mlocked") !=
         std::string::npos);
  size_t at = child.err.find("Called GetDataIntoMemory");
  size_t line_start = child.err.rfind('\n', at);
  EXPECT_EQ(child.err[line_start == std::string::npos ? 0 : line_start + 1], 'E');
}

TEST_CASE("a refused munlock is fatal") {
  EXPECT_DEATH(
      {
        FakeKernel kernel;
        Pages pages(2);
        NoCleanupMemBlock block = pages.Block();
        block.MLock();
        FakeKernel::munlock_fails = true;
        block.MUnlock();
      },
      "Check failed: r == 0 (-1 vs. 0)  Could not unlock memory 0x");
}

TEST_CASE("a refused munmap is fatal") {
  EXPECT_DEATH(
      {
        FakeKernel kernel;
        FakeKernel::munmap_fails = true;
        static char bytes[64];
        delete new MMappedMemBlock(bytes, sizeof bytes);
      },
      "Check failed: res == 0 (-1 vs. 0) : Could not unmap region: ");
}

TEST_CASE_FIXTURE(FakeKernel, "owning blocks unlock before they release their memory") {
  MemBlock* blocks[] = {
      new MallocedMemBlock(3 * kPage),
      new NewedMemBlock(new char[3 * kPage], 3 * kPage),
      new StringDataMemBlock(new std::string(3 * kPage, 'x')),
      new AlignedMemBlock(3 * kPage, 4096),
  };
  for (MemBlock* block : blocks) {
    calls.clear();
    uintptr_t start = reinterpret_cast<uintptr_t>(block->orig_data());
    REQUIRE(block->MLock());
    delete block;
    REQUIRE_EQ(Lengths("munlock").size(), 1u);
    EXPECT_EQ(calls.back().address, start);
  }
}

TEST_CASE_FIXTURE(FakeKernel, "a mapped block unlocks, then unmaps its whole underlying range") {
  static char bytes[3 * kPage];
  MMappedMemBlock* block = new MMappedMemBlock(bytes, sizeof bytes);
  block->DiscardPrefix(100);
  block->DiscardSuffix(100);
  REQUIRE(block->MLock());
  calls.clear();
  delete block;
  REQUIRE_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "munlock");
  EXPECT_EQ(calls[1].name, "munmap");
  EXPECT_EQ(calls[1].address, reinterpret_cast<uintptr_t>(bytes));
  EXPECT_EQ(calls[1].length, sizeof bytes);
}

TEST_CASE("no-cleanup blocks neither unlock nor free") {
  FakeKernel kernel;
  Pages pages(2);
  NoCleanupMemBlock* block = new NoCleanupMemBlock(pages.bytes.data(), pages.bytes.size());
  REQUIRE(block->MLock());
  FakeKernel::calls.clear();
  delete block;
  EXPECT(FakeKernel::calls.empty());
  pages.bytes[0] = 'x';  // still ours
}

TEST_CASE("the process total counts the bytes of live mapped blocks") {
  const size_t before = MMappedMemBlock::TotalMappedBytes();
  void* a = mmap(nullptr, 100, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  void* b = mmap(nullptr, 200, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  REQUIRE(a != MAP_FAILED);
  REQUIRE(b != MAP_FAILED);
  MMappedMemBlock* first = new MMappedMemBlock(a, 100);
  MMappedMemBlock* second = new MMappedMemBlock(b, 200);
  EXPECT_EQ(MMappedMemBlock::TotalMappedBytes() - before, 300u);
  delete first;
  EXPECT_EQ(MMappedMemBlock::TotalMappedBytes() - before, 200u);
  delete second;
  EXPECT_EQ(MMappedMemBlock::TotalMappedBytes(), before);
}

TEST_CASE("trimming changes the bytes but not the underlying range or the stats") {
  char bytes[] = "0123456789";
  NoCleanupMemBlock block(bytes, 10);
  EXPECT_EQ(block.GetStats().reserved, -1);
  EXPECT_EQ(block.GetStats().memory_bytes, 58);
  block.DiscardPrefix(2);
  block.DiscardSuffix(3);
  EXPECT_EQ(block.ToStringPiece(), "23456");
  block.DiscardPrefix(block.length());
  EXPECT_EQ(block.length(), 0u);
  EXPECT_EQ(block.orig_data(), static_cast<void*>(bytes));
  EXPECT_EQ(block.orig_length(), 10u);
  EXPECT_EQ(block.GetStats().memory_bytes, 58);
  EXPECT_DEATH(block.DiscardPrefix(1), "Check failed: n <= length() (1 vs. 0)");
  EXPECT_DEATH(block.DiscardSuffix(1), "Check failed: n <= length() (1 vs. 0)");
}

TEST_CASE("owning blocks refuse missing memory with the assertion naming their constructor") {
  EXPECT_DEATH(MallocedMemBlock(nullptr, 5),
               "in MallocedMemBlock::MallocedMemBlock(void *, size_t): orig_data() != __null");
  EXPECT_DEATH(NewedMemBlock(nullptr, 5),
               "in NewedMemBlock::NewedMemBlock(char *, size_t): orig_data() != __null");
}

TEST_CASE("a malloced block of a given size holds that many writable bytes") {
  MallocedMemBlock block(1000);
  REQUIRE(block.data() != nullptr);
  memset(block.data(), 'a', block.length());
  EXPECT_EQ(block.length(), 1000u);
}

TEST_CASE("a string block holds the string's bytes") {
  std::string* s = new std::string("payload");
  StringDataMemBlock block(s);
  EXPECT_EQ(block.ToStringPiece(), "payload");
  EXPECT_EQ(block.data(), s->data());
}

TEST_CASE("aligned blocks") {
  AlignedMemBlock empty(0, 64);
  EXPECT(empty.data() == nullptr);
  EXPECT(empty.orig_data() == nullptr);
  EXPECT_EQ(empty.length(), 0u);

  const size_t alignments[] = {0, 1, 2, 8, 64, 4096};
  for (size_t alignment : alignments) {
    CAPTURE(alignment);
    AlignedMemBlock block(100, alignment);
    REQUIRE(block.data() != nullptr);
    EXPECT_EQ(block.length(), 100u);
    if (alignment != 0) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % alignment, 0u);
    }
  }

  EXPECT_DEATH(AlignedMemBlock(100, 48),
               "Check failed: 0 == alignment & (alignment - 1) (0 vs. 32)  "
               "alignment (48) is not a power of 2.");
}

}  // namespace
