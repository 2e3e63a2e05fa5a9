#include "base/profiledata.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/proc_maps_iterator.h"
#include "base/raw_logging.h"
#include "base/strerror.h"
#include "base/time/time.h"

namespace {

// Writes all len bytes; EINTR and short writes continue, other errors are
// fatal.
void FDWrite(int fd, const char* buf, size_t len) {
  while (len > 0) {
    ssize_t r = write(fd, buf, len);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      char text[128];
      posix_strerror_r(errno, text, sizeof(text));
      RAW_CHECK(r >= 0, text);
    }
    buf += r;
    len -= static_cast<size_t>(r);
  }
}

}  // namespace

ProfileData::ProfileData()
    : hash_(nullptr),
      evict_(nullptr),
      num_evicted_(0),
      out_(-1),
      count_(0),
      evictions_(0),
      total_bytes_(0),
      fname_(nullptr),
      start_time_(0) {}

ProfileData::~ProfileData() { Stop(); }

bool ProfileData::Start(const char* fname, const Options& options) {
  if (enabled()) return false;
  int fd;
  do {
    fd = open(fname, O_CREAT | O_WRONLY | O_TRUNC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  start_time_ = base::ToWallTime(base::Now());
  fname_ = strdup(fname);
  __atomic_store_n(&count_, 0, __ATOMIC_RELAXED);
  evictions_ = 0;
  total_bytes_ = 0;
  hash_ = new Bucket[kBuckets];
  memset(hash_, 0, sizeof(Bucket) * kBuckets);
  evict_ = new Slot[kBufferLength];
  num_evicted_ = 0;

  RAW_CHECK(0 != options.frequency(), "0 != options.frequency()");
  evict_[num_evicted_++] = 0;  // count of the header record
  evict_[num_evicted_++] = 3;  // words of header that follow
  evict_[num_evicted_++] = 0;  // format version
  evict_[num_evicted_++] = static_cast<Slot>(1000000 / options.frequency());
  evict_[num_evicted_++] = 0;  // padding
  out_ = fd;
  return true;
}

void ProfileData::Reset() {
  if (!enabled()) return;
  close(out_);
  delete[] hash_;
  hash_ = nullptr;
  delete[] evict_;
  evict_ = nullptr;
  num_evicted_ = 0;
  free(fname_);
  fname_ = nullptr;
  start_time_ = 0;
  out_ = -1;
}

void ProfileData::GetCurrentState(State* state) const {
  if (enabled()) {
    state->enabled = true;
    state->start_time = start_time_;
    state->samples_gathered = __atomic_load_n(&count_, __ATOMIC_RELAXED);
    const size_t n = strnlen(fname_, sizeof(state->profile_name) - 1);
    memcpy(state->profile_name, fname_, n);
    state->profile_name[n] = '\0';
  } else {
    state->enabled = false;
    state->start_time = 0;
    state->samples_gathered = 0;
    state->profile_name[0] = '\0';
  }
}

void ProfileData::DumpProcSelfMaps(int fd) {
  ProcMapsIterator::Buffer iterator_buffer;
  ProcMapsIterator it(0, &iterator_buffer);
  unsigned long long start, end, offset;
  long long inode;
  char* flags;
  char* filename;
  char line[5120];
  while (it.Next(&start, &end, &flags, &offset, &inode, &filename)) {
    const int n = ProcMapsIterator::FormatLine(line, sizeof(line), start, end, flags,
                                               offset, inode, filename, 0);
    FDWrite(fd, line, static_cast<size_t>(n));
  }
}

void ProfileData::Stop() {
  if (!enabled()) return;
  for (int b = 0; b < kBuckets; b++) {
    for (int a = 0; a < kAssociativity; a++) {
      if (hash_[b].entry[a].count > 0) Evict(hash_[b].entry[a]);
    }
  }
  if (num_evicted_ + 3 > kBufferLength) FlushEvicted();
  evict_[num_evicted_++] = 0;  // trailer: count 0,
  evict_[num_evicted_++] = 1;  // one program counter,
  evict_[num_evicted_++] = 0;  // of value 0
  FlushEvicted();
  DumpProcSelfMaps(out_);
  Reset();
  fprintf(stderr, "PROFILE: interrupts/evictions/bytes = %d/%d/%zu\n",
          __atomic_load_n(&count_, __ATOMIC_RELAXED), evictions_, total_bytes_);
}

void ProfileData::FlushTable() {
  if (!enabled()) return;
  for (int b = 0; b < kBuckets; b++) {
    for (int a = 0; a < kAssociativity; a++) {
      Entry* e = &hash_[b].entry[a];
      if (e->count > 0) {
        Evict(*e);
        e->count = 0;
        e->depth = 0;
      }
    }
  }
  FlushEvicted();
}

void ProfileData::Add(int depth, const void* const* stack) {
  if (!enabled()) return;
  if (depth > kMaxStackDepth) depth = kMaxStackDepth;
  RAW_CHECK(depth > 0, "ProfileData::Add depth <= 0");

  Slot h = 0;
  for (int i = 0; i < depth; i++) {
    const Slot pc = reinterpret_cast<Slot>(stack[i]);
    h = ((h << 8) | (h >> (8 * (sizeof(h) - 1)))) + pc * 41;
  }
  __atomic_store_n(&count_, __atomic_load_n(&count_, __ATOMIC_RELAXED) + 1,
                   __ATOMIC_RELAXED);

  Bucket* bucket = &hash_[h % kBuckets];
  for (int a = 0; a < kAssociativity; a++) {
    Entry* e = &bucket->entry[a];
    if (e->depth != static_cast<Slot>(depth)) continue;
    bool match = true;
    for (int i = 0; i < depth; i++) {
      if (e->stack[i] != reinterpret_cast<Slot>(stack[i])) {
        match = false;
        break;
      }
    }
    if (match) {
      e->count++;
      return;
    }
  }

  Entry* e = &bucket->entry[0];
  for (int a = 1; a < kAssociativity; a++) {
    if (bucket->entry[a].count < e->count) e = &bucket->entry[a];
  }
  if (e->count > 0) {
    evictions_++;
    Evict(*e);
  }
  e->count = 1;
  e->depth = static_cast<Slot>(depth);
  for (int i = 0; i < depth; i++) e->stack[i] = reinterpret_cast<Slot>(stack[i]);
}

void ProfileData::Evict(const Entry& entry) {
  const int depth = static_cast<int>(entry.depth);
  const int nslots = depth + 2;
  if (num_evicted_ + nslots > kBufferLength) {
    FlushEvicted();
    RAW_CHECK(num_evicted_ == 0, "num_evicted_ == 0");
    RAW_CHECK(nslots <= kBufferLength, "nslots <= kBufferLength");
  }
  evict_[num_evicted_++] = entry.count;
  evict_[num_evicted_++] = entry.depth;
  memcpy(evict_ + num_evicted_, entry.stack, depth * sizeof(Slot));
  num_evicted_ += depth;
}

void ProfileData::FlushEvicted() {
  if (num_evicted_ > 0) {
    const size_t bytes = sizeof(Slot) * static_cast<size_t>(num_evicted_);
    total_bytes_ += bytes;
    FDWrite(out_, reinterpret_cast<const char*>(evict_), bytes);
  }
  num_evicted_ = 0;
}
