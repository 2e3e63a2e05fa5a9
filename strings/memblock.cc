#include "strings/memblock.h"

#include <assert.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/strerror.h"
#include "base/vlog_is_on.h"
#include "net/eventmanager/aligned_malloc.h"

namespace memblock_internal {
namespace {

int RealMlock(const void* address, size_t length) {
  return ::mlock(address, length);
}
int RealMunlock(const void* address, size_t length) {
  return ::munlock(address, length);
}
int RealMunmap(void* address, size_t length) {
  return ::munmap(address, length);
}
int RealGetpagesize() { return ::getpagesize(); }

const SystemCalls kRealSystemCalls = {RealMlock, RealMunlock, RealMunmap,
                                      RealGetpagesize};
const SystemCalls* system_calls = &kRealSystemCalls;

}  // namespace

const SystemCalls* SetSystemCallsForTesting(const SystemCalls* calls) {
  const SystemCalls* previous = system_calls;
  system_calls = calls != nullptr ? calls : &kRealSystemCalls;
  return previous;
}

}  // namespace memblock_internal

namespace {

using memblock_internal::system_calls;

size_t RoundUp(size_t n, size_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

// The owning constructors report missing memory in the platform
// assertion's form, naming themselves.
void RequireMemory(const void* orig_data, const char* constructor) {
  if (orig_data == nullptr) {
    __assert_fail("orig_data() != __null", __FILE__, __LINE__, constructor);
  }
}

// Unlocks [start, start + length) and insists that the system agrees.
void MunlockOrDie(void* start, size_t length) {
  int r = system_calls->munlock(start, length);
  VLOG(1) << "munlock: " << length << ": " << r;
  CHECK_EQ(r, 0) << " Could not unlock memory " << start << " " << length
                 << " " << StrError(errno);
  VLOG(3) << "Unlocked memory at " << start << " " << length;
}

}  // namespace

MemBlock::MemBlock(void* data, size_t length)
    : data_(static_cast<char*>(data)),
      length_(length),
      orig_data_(data),
      orig_length_(length),
      locked_length_(0) {}

MemBlock::~MemBlock() {}

void MemBlock::DiscardPrefix(size_t n) {
  CHECK_LE(n, length());
  data_ += n;
  length_ -= n;
}

void MemBlock::DiscardSuffix(size_t n) {
  CHECK_LE(n, length());
  length_ -= n;
}

bool MemBlock::MLockGeneral(bool allow_partial, size_t max_chunk,
                            int64 max_bytes) {
  const size_t page = static_cast<size_t>(system_calls->getpagesize());
  if (max_chunk != 0) max_chunk = RoundUp(max_chunk, page);
  size_t limit = orig_length_;
  if (max_bytes >= 0 && static_cast<uint64>(max_bytes) < orig_length_) {
    limit = static_cast<size_t>(max_bytes);
  }
  int failures = 0;
  for (;;) {
    if (locked_length_ + page > limit) {
      VLOG(3) << "Mlocked " << locked_length_;
      return true;
    }
    size_t chunk = limit - locked_length_;
    if (max_chunk != 0 && max_chunk < chunk) chunk = max_chunk;
    char* start = static_cast<char*>(orig_data_) + locked_length_;
    int r = system_calls->mlock(start, chunk);
    const int error = errno;
    VLOG(1) << "mlock: " << chunk << ": " << r;
    if (r == 0) {
      locked_length_ += chunk;
      continue;
    }
    if (!allow_partial || error != ENOMEM) {
      VLOG(1) << "mlock error: " << StrError(error);
      MUnlock();
      return false;
    }
    ++failures;
    if (failures < 10 && chunk >= 10 * page) {
      max_chunk = RoundUp(chunk / 10 * 9, page);
      VLOG(3) << "Reducing mlock amount to " << max_chunk;
      continue;
    }
    return locked_length_ > 0;
  }
}

void MemBlock::MUnlock() {
  if (locked_length_ == 0) return;
  MunlockOrDie(orig_data_, locked_length_);
  locked_length_ = 0;
}

void MemBlock::GetDataIntoMemory() {
  if (locked_length_ != 0) {
    LOG(ERROR) << "Called GetDataIntoMemory with some data mlocked";
    return;
  }
  if (system_calls->mlock(orig_data_, orig_length_) != 0) return;
  MunlockOrDie(orig_data_, orig_length_);
}

MemBlock::Stats MemBlock::GetStats() const {
  Stats stats;
  // 48 bytes stand for the block object itself.
  stats.memory_bytes = static_cast<int64>(orig_length_) + 48;
  return stats;
}

MallocedMemBlock::MallocedMemBlock(size_t size) : MemBlock(malloc(size), size) {
  RequireMemory(orig_data(), "MallocedMemBlock::MallocedMemBlock(size_t)");
}

MallocedMemBlock::MallocedMemBlock(void* data, size_t length)
    : MemBlock(data, length) {
  RequireMemory(orig_data(),
                "MallocedMemBlock::MallocedMemBlock(void *, size_t)");
}

MallocedMemBlock::~MallocedMemBlock() {
  MUnlock();
  free(orig_data());
}

NewedMemBlock::NewedMemBlock(char* data, size_t length)
    : MemBlock(data, length) {
  RequireMemory(orig_data(), "NewedMemBlock::NewedMemBlock(char *, size_t)");
}

NewedMemBlock::~NewedMemBlock() {
  MUnlock();
  delete[] static_cast<char*>(orig_data());
}

StringDataMemBlock::StringDataMemBlock(std::string* s)
    : MemBlock(s->data(), s->size()), string_(s) {
  RequireMemory(orig_data(), "StringDataMemBlock::StringDataMemBlock(string *)");
}

StringDataMemBlock::~StringDataMemBlock() {
  MUnlock();
  delete string_;
}

namespace {

// The process total of bytes held by live mapped blocks.
Mutex mapped_bytes_mu(base::LINKER_INITIALIZED);
size_t mapped_bytes = 0;  // guarded by mapped_bytes_mu

}  // namespace

MMappedMemBlock::MMappedMemBlock(void* address, size_t length)
    : MemBlock(address, length), unmap_on_destruction_(true) {
  VLOG(3) << "Created MMappedMemBlock: address=" << address
          << ", length=" << length;
  MutexLock lock(&mapped_bytes_mu);
  mapped_bytes += length;
}

MMappedMemBlock::~MMappedMemBlock() {
  MUnlock();
  if (unmap_on_destruction_) {
    int res = system_calls->munmap(orig_data(), orig_length());
    CHECK_EQ(res, 0) << ": Could not unmap region: " << StrError(errno);
  }
  MutexLock lock(&mapped_bytes_mu);
  mapped_bytes -= orig_length();
}

size_t MMappedMemBlock::TotalMappedBytes() {
  MutexLock lock(&mapped_bytes_mu);
  return mapped_bytes;
}

AlignedMemBlock::AlignedMemBlock(size_t length, size_t alignment)
    : MemBlock(length != 0 ? aligned_malloc(length, static_cast<int>(alignment))
                           : nullptr,
               length) {
  CHECK_EQ(0, alignment & (alignment - 1))
      << " alignment (" << alignment << ") is not a power of 2.";
  if (length == 0) {
    CHECK(orig_data() == nullptr);
    CHECK(data() == nullptr);
  } else {
    CHECK(orig_data() != nullptr) << "out of memory";
    if (alignment != 0) {
      CHECK_EQ(0, reinterpret_cast<uintptr_t>(data()) % alignment);
    }
  }
  CHECK_EQ(length, this->length());
}

AlignedMemBlock::~AlignedMemBlock() {
  // Locked pages are unlocked before the memory goes back, as for every
  // other owning kind.
  MUnlock();
  aligned_free(orig_data());
}
