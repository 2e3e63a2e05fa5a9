#include "base/block_trace_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <deque>

#include "base/macros.h"
#include "base/per_thread.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/strerror.h"
#include "base/sysinfo.h"

namespace base {
namespace vexil {

// What a writer shares with the threads that wrote to it: the writer
// while it lives, under a lock that orders thread exit against shutdown.
// Deleted by whichever drops the last reference.
class BlockTraceWriterAccessor {
 public:
  explicit BlockTraceWriterAccessor(BlockTraceWriter* writer) : writer_(writer), refs_(1) {}

  void Ref() {
    SpinLockHolder l(&lock_);
    ++refs_;
  }
  // Drops a reference; deletes this at the last one.
  void Unref() {
    bool last;
    {
      SpinLockHolder l(&lock_);
      last = --refs_ == 0;
    }
    if (last) delete this;
  }

  SpinLock lock_;
  BlockTraceWriter* writer_;  // guarded by lock_; null after shutdown
  int refs_;                  // guarded by lock_
};

namespace {

const int kInvalidFd = -1;
const int64 kAutoFlushNanos = 200 * 1000 * 1000;
const int64 kTenYearsSeconds = 315360000;

// The calling thread's block numbers, shared by all writers.
thread_local int64 block_sequence = 0;

// A thread's state for one writer, in the writer's per-thread slot.
struct PerThreadMetadata {
  Block* block;                        // the thread's block, or null
  BlockTraceWriterAccessor* accessor;  // one reference
};

// At thread exit: the block goes back to its writer, if that still lives.
void DestroyPerThreadMetadata(void* value) {
  PerThreadMetadata* md = static_cast<PerThreadMetadata*>(value);
  BlockTraceWriterAccessor* accessor = md->accessor;
  {
    SpinLockHolder l(&accessor->lock_);
    if (accessor->writer_ != nullptr && md->block != nullptr) {
      accessor->writer_->ReleaseOwnership(md->block);
    }
  }
  accessor->Unref();
  delete md;
}

// Keys given back by writers that shut down, for the next writers: the
// per-thread slots are few and never freed.
SpinLock unused_block_keys_lock_(base::LINKER_INITIALIZED);
std::deque<int>* unused_block_keys_;  // guarded by unused_block_keys_lock_

int TakeKey() {
  {
    SpinLockHolder l(&unused_block_keys_lock_);
    if (unused_block_keys_ != nullptr && !unused_block_keys_->empty()) {
      const int key = unused_block_keys_->front();
      unused_block_keys_->pop_front();
      if (key != PerThread::kInvalid) return key;
    }
  }
  int key = PerThread::kInvalid;
  PerThread::Allocate(&key, &DestroyPerThreadMetadata);
  return key;
}

void GiveBackKey(int key) {
  SpinLockHolder l(&unused_block_keys_lock_);
  if (unused_block_keys_ == nullptr) unused_block_keys_ = new std::deque<int>;
  unused_block_keys_->push_back(key);
}

// Writes all of data; false on an error or when nothing more can be
// written.
bool WriteFully(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

void PutLittleEndian(char* p, uint64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

class BlockTraceWriter::Rep {
 public:
  Rep(unsigned mem_size_mb, const char* filename)
      : buffer_size(mem_size_mb << 20), path(strdup(filename)) {}

  unsigned buffer_size;
  char* buffer = nullptr;
  unsigned block_count = 0;
  char* path;                 // the file named at construction
  int fd = kInvalidFd;        // the flush thread's
  char* current_path = nullptr;  // the flush thread's: the last file change's path

  SpinLock free_lock;
  Block* free_list = nullptr;    // guarded by free_lock
  SpinLock queue_lock;
  Block* queue_head = nullptr;   // guarded by queue_lock; oldest first
  Block* queue_tail = nullptr;   // guarded by queue_lock

  pthread_mutex_t mu;
  pthread_cond_t flush_requested;
  pthread_cond_t flush_done;
  pthread_cond_t file_changed;
  bool initialized = false;
  pthread_t thread = 0;
  bool thread_started = false;
  bool running = false;                 // guarded by mu
  bool auto_flush = true;
  uint32 force_flush_start_tag = 0;     // guarded by mu
  uint32 force_flush_finish_tag = 0;    // guarded by mu
  uint32 requested_file_changes = 0;    // guarded by mu
  uint32 file_changes = 0;              // guarded by mu
  const char* requested_path = nullptr; // guarded by mu
  bool file_change_result = false;      // guarded by mu
  bool steal_unflushed = false;

  void* flush_callback_arg = nullptr;
  Block* flush_scratch = nullptr;
  void (*flush_callback)(void*, const Block*, Block**, int) = nullptr;
  void* start_callback_arg = nullptr;
  void (*start_callback)(void*) = nullptr;

  int key = PerThread::kInvalid;
  BlockTraceWriterAccessor* accessor = nullptr;

  Block* BlockAt(unsigned i) { return reinterpret_cast<Block*>(buffer + i * kBlockSize); }

  void PushFree(Block* b) {
    SpinLockHolder l(&free_lock);
    b->next = free_list;
    free_list = b;
  }
  Block* PopFree() {
    SpinLockHolder l(&free_lock);
    Block* b = free_list;
    if (b != nullptr) free_list = b->next;
    return b;
  }
  void Enqueue(Block* b) {
    SpinLockHolder l(&queue_lock);
    b->next = nullptr;
    if (queue_tail == nullptr) {
      queue_head = b;
    } else {
      queue_tail->next = b;
    }
    queue_tail = b;
  }
  // The oldest queued block; with skip_busy, none when the oldest is being
  // written in place by the flush thread.
  Block* Dequeue(bool skip_busy) {
    SpinLockHolder l(&queue_lock);
    Block* b = queue_head;
    if (b == nullptr || (skip_busy && b->busy.load(std::memory_order_acquire) != 0)) {
      return nullptr;
    }
    queue_head = b->next;
    if (queue_head == nullptr) queue_tail = nullptr;
    b->next = nullptr;
    return b;
  }

  // Asks the flush thread to make path (null: none) the trace file and
  // waits for the result.
  bool ChangeFile(const char* new_path) {
    pthread_mutex_lock(&mu);
    RAW_CHECK(requested_file_changes == file_changes,
              "SetNewTraceFile() called simultaneously from multiple threads.");
    requested_path = new_path;
    const uint32 ticket = ++requested_file_changes;
    pthread_cond_signal(&flush_requested);
    while (static_cast<int32>(file_changes - ticket) < 0) pthread_cond_wait(&file_changed, &mu);
    const bool result = file_change_result;
    pthread_mutex_unlock(&mu);
    return result;
  }

  void RequestFlush(bool wait) {
    if (!thread_started) return;
    pthread_mutex_lock(&mu);
    const uint32 ticket = ++force_flush_start_tag;
    pthread_cond_signal(&flush_requested);
    if (wait) {
      while (static_cast<int32>(force_flush_finish_tag - ticket) < 0) {
        pthread_cond_wait(&flush_done, &mu);
      }
    }
    pthread_mutex_unlock(&mu);
  }

  void WriteBlock(Block* block);
  void FlushBlocks(bool forced);
  void DoFileChange(const char* new_path, bool* result);
  void FlushThread();
  void Shutdown(BlockTraceWriter* writer);
};

void BlockTraceWriter::Rep::WriteBlock(Block* block) {
  const int32 used = block->used.load(std::memory_order_acquire);
  const Block* source = block;
  if (used - block->flushed.load(std::memory_order_relaxed) < 1) return;
  if (flush_callback != nullptr) {
    Block* out = flush_scratch;
    flush_callback(flush_callback_arg, block, &out, used);
    if (out == nullptr) {
      block->flushed.store(used, std::memory_order_relaxed);
      return;
    }
    source = out;
  }
  const int32 from = source->flushed.load(std::memory_order_relaxed);
  const int32 n = source->used.load(std::memory_order_acquire) - from;
  if (n < 1) return;
  char header[kBlockHeadSize];
  memset(header, 0, sizeof header);
  PutLittleEndian(header + 8, static_cast<uint64>(block->tid), 8);
  PutLittleEndian(header + 16, static_cast<uint64>(block->sequence), 8);
  PutLittleEndian(header + 24, static_cast<uint32>(block->is_used.load()), 4);
  PutLittleEndian(header + 32, static_cast<uint32>(n), 4);
  if (!WriteFully(fd, header, sizeof header)) {
    const int error = errno;
    RAW_LOG(WARNING, "Error writing trace block header to disk. Error code = %d, message = %s",
            error, StrError(error).c_str());
    return;
  }
  if (!WriteFully(fd, source->data + from, static_cast<size_t>(n))) {
    const int error = errno;
    RAW_LOG(WARNING, "Error writing trace block data to disk. Error code = %d, message = %s",
            error, StrError(error).c_str());
    // The next chunk goes where this one's header began.
    if (lseek(fd, -kBlockHeadSize, SEEK_CUR) == -1) {
      RAW_LOG(ERROR,
              "ERROR!!! Can't revert the file descriptor to file offset before block header was "
              "written. Trace log may be corrupt!!!");
    }
    return;
  }
  block->flushed.store(used, std::memory_order_relaxed);
}

void BlockTraceWriter::Rep::FlushBlocks(bool forced) {
  while (Block* b = Dequeue(false)) {
    WriteBlock(b);
    // Written or not, the block is free again; unwritten data is lost.
    PushFree(b);
  }
  if (!forced) return;
  for (unsigned i = 0; i < block_count; ++i) {
    Block* b = BlockAt(i);
    if (b->is_used.load(std::memory_order_acquire) == 0) continue;
    // While busy, a stealing thread leaves the block alone if its owner
    // queues it meanwhile.
    b->busy.store(1, std::memory_order_release);
    if (b->is_used.load(std::memory_order_acquire) != 0) WriteBlock(b);
    b->busy.store(0, std::memory_order_release);
  }
}

void BlockTraceWriter::Rep::DoFileChange(const char* new_path, bool* result) {
  if (new_path != nullptr && current_path != nullptr && strcmp(new_path, current_path) == 0 &&
      fd != kInvalidFd) {
    *result = ftruncate(fd, 0) == 0;
    lseek(fd, 0, SEEK_SET);
    return;
  }
  if (fd != kInvalidFd) {
    close(fd);
    fd = kInvalidFd;
  }
  *result = true;
  if (new_path != nullptr) {
    do {
      fd = open(new_path, O_WRONLY | O_CREAT | O_TRUNC, 0660);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      RAW_LOG(ERROR, "Cannot open file: %s for writing. Error = %d, message = %s", new_path, error,
              StrError(error).c_str());
      *result = false;
    }
  }
  free(current_path);
  current_path = new_path != nullptr ? strdup(new_path) : nullptr;
}

void BlockTraceWriter::Rep::FlushThread() {
  if (start_callback != nullptr) start_callback(start_callback_arg);
  sigset_t all;
  sigfillset(&all);
  const int ret = pthread_sigmask(SIG_BLOCK, &all, nullptr);
  RAW_CHECK(ret == 0, "pthread_sigmask failed.");
  while (true) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (auto_flush) {
      const int64 nanos = deadline.tv_nsec + kAutoFlushNanos;
      deadline.tv_sec += nanos / 1000000000;
      deadline.tv_nsec = nanos % 1000000000;
    } else {
      deadline.tv_sec += kTenYearsSeconds;
    }
    pthread_mutex_lock(&mu);
    if (force_flush_start_tag < force_flush_finish_tag) {
      RAW_LOG(FATAL,
              "Check failed: (force_flush_start_tag >= force_flush_finish_tag), "
              "force_flush_start_tag = %u, force_flush_finish_tag = %u",
              force_flush_start_tag, force_flush_finish_tag);
    }
    while (running && requested_file_changes == file_changes &&
           force_flush_start_tag == force_flush_finish_tag) {
      if (pthread_cond_timedwait(&flush_requested, &mu, &deadline) == ETIMEDOUT) break;
    }
    const uint32 ticket = force_flush_start_tag;
    const bool forced = force_flush_start_tag != force_flush_finish_tag;
    const bool file_change = requested_file_changes != file_changes;
    const bool still_running = running;
    const char* new_path = requested_path;
    pthread_mutex_unlock(&mu);

    if (forced || !file_change) {
      if (!still_running && !forced) break;
      if (fd != kInvalidFd) FlushBlocks(forced);
      if (forced) {
        pthread_mutex_lock(&mu);
        force_flush_finish_tag = ticket;
        pthread_cond_broadcast(&flush_done);
        pthread_mutex_unlock(&mu);
      }
      continue;
    }
    bool result;
    DoFileChange(new_path, &result);
    pthread_mutex_lock(&mu);
    file_change_result = result;
    file_changes = requested_file_changes;
    pthread_cond_broadcast(&file_changed);
    pthread_mutex_unlock(&mu);
  }
}

void BlockTraceWriter::Rep::Shutdown(BlockTraceWriter* writer) {
  if (thread_started) {
    if (auto_flush) RequestFlush(true);
    ChangeFile(nullptr);
    pthread_mutex_lock(&mu);
    running = false;
    pthread_cond_signal(&flush_requested);
    pthread_mutex_unlock(&mu);
    pthread_join(thread, nullptr);
    thread_started = false;
  }
  if (accessor != nullptr) {
    {
      SpinLockHolder l(&accessor->lock_);
      RAW_CHECK(accessor->writer_ == writer, "accessor of another writer");
      accessor->writer_ = nullptr;
    }
    accessor->Unref();
    accessor = nullptr;
  }
  if (initialized) {
    pthread_mutex_destroy(&mu);
    pthread_cond_destroy(&flush_requested);
    pthread_cond_destroy(&flush_done);
    pthread_cond_destroy(&file_changed);
    initialized = false;
  }
  free(current_path);
  current_path = nullptr;
  if (buffer != nullptr) {
    munmap(buffer, buffer_size);
    buffer = nullptr;
  }
  GiveBackKey(key);
  key = PerThread::kInvalid;
}

BlockTraceWriter::BlockTraceWriter(unsigned mem_size_mb, const char* filename)
    : rep_([&] {
        RAW_CHECK(mem_size_mb > 0, "a trace buffer needs memory");
        RAW_CHECK(filename, "a trace file needs a name");
        return new Rep(mem_size_mb, filename);
      }()) {}

BlockTraceWriter::~BlockTraceWriter() {
  rep_->Shutdown(this);
  free(rep_->path);
  delete rep_;
}

void BlockTraceWriter::SetTraceBufSize(unsigned bytes) { rep_->buffer_size = bytes; }

void BlockTraceWriter::SetFlushCallback(void* arg, Block* scratch,
                                        void (*callback)(void*, const Block*, Block**, int)) {
  rep_->flush_callback_arg = arg;
  rep_->flush_scratch = scratch;
  rep_->flush_callback = callback;
}

void BlockTraceWriter::SetStartFlushThreadCallback(void* arg, void (*callback)(void*)) {
  rep_->start_callback_arg = arg;
  rep_->start_callback = callback;
}

bool BlockTraceWriter::Init(int flags) {
  Rep* r = rep_;
  r->auto_flush = (flags & kNoAutoFlush) == 0;
  r->steal_unflushed = (flags & kStealUnflushed) != 0;
  r->block_count = r->buffer_size / kBlockSize;
  void* memory = mmap(nullptr, r->buffer_size, PROT_READ | PROT_WRITE,
                      MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    RAW_LOG(ERROR, "Can't allocate trace buffer. Call to mmap failed with error = %d, message = %s",
            error, StrError(error).c_str());
    r->Shutdown(this);
    return false;
  }
  r->buffer = static_cast<char*>(memory);
  // In address order: the first block is taken first.
  for (unsigned i = r->block_count; i-- > 0;) {
    Block* b = r->BlockAt(i);
    b->is_used.store(0);
    b->busy.store(0);
    r->PushFree(b);
  }

  pthread_mutex_init(&r->mu, nullptr);
  pthread_condattr_t monotonic;
  pthread_condattr_init(&monotonic);
  pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
  pthread_cond_init(&r->flush_requested, &monotonic);
  pthread_cond_init(&r->flush_done, nullptr);
  pthread_cond_init(&r->file_changed, nullptr);
  pthread_condattr_destroy(&monotonic);
  r->initialized = true;
  r->running = true;

  const int error = pthread_create(
      &r->thread, nullptr,
      [](void* rep) -> void* {
        static_cast<Rep*>(rep)->FlushThread();
        return nullptr;
      },
      r);
  if (error != 0) {
    RAW_LOG(ERROR, "Cannot start thread to flush trace data. Error = %d", error);
    r->Shutdown(this);
    return false;
  }
  r->thread_started = true;
  if (!r->ChangeFile(r->path)) {
    r->Shutdown(this);
    return false;
  }
  r->key = TakeKey();
  r->accessor = new BlockTraceWriterAccessor(this);
  return true;
}

bool BlockTraceWriter::SetNewTraceFile(const char* filename) {
  RAW_CHECK(filename, "a trace file needs a name");
  if (rep_->auto_flush) rep_->RequestFlush(true);
  return rep_->ChangeFile(filename);
}

void BlockTraceWriter::Flush(bool wait) { rep_->RequestFlush(wait); }

Block* BlockTraceWriter::NextBlock() {
  Block* b = rep_->PopFree();
  if (b == nullptr && rep_->steal_unflushed) b = rep_->Dequeue(true);
  if (b == nullptr) return nullptr;
  b->next = nullptr;
  b->tid = GetCachedTID();
  b->sequence = block_sequence++;
  b->flushed.store(0, std::memory_order_relaxed);
  b->used.store(0, std::memory_order_relaxed);
  b->is_used.store(1, std::memory_order_release);
  return b;
}

void BlockTraceWriter::ReleaseOwnership(Block* block) {
  if (block == nullptr) return;
  RAW_CHECK(block->is_used, "Trying to release an unused block.");
  block->is_used.store(0, std::memory_order_release);
  if (block->used.load(std::memory_order_acquire) -
          block->flushed.load(std::memory_order_acquire) > 0) {
    rep_->Enqueue(block);
  } else {
    rep_->PushFree(block);
  }
}

void BlockTraceWriter::ResetPerThreadSequence() { block_sequence = 0; }

int BlockTraceWriter::key() const { return rep_->key; }

BlockTraceWriterAccessor* BlockTraceWriter::accessor() const { return rep_->accessor; }

bool BlockTraceWriter::auto_flush() const { return rep_->auto_flush; }

TraceWriter::TraceWriter(BlockTraceWriter* block_trace_writer, Client client_id)
    : writer_(block_trace_writer), client_id_(client_id) {
  RAW_CHECK(block_trace_writer, "BlockTraceWriter shouldn't be NULL");
  RAW_CHECK(client_id != kInvalidId, "");
  RAW_CHECK(client_id < kClientIdLimit, "");
}

TraceWriter::~TraceWriter() {
  if (writer_->auto_flush()) writer_->Flush(false);
}

int TraceWriter::Write(const void* data, int size) {
  void** slot = PerThread::Data(writer_->key());
  PerThreadMetadata* md = static_cast<PerThreadMetadata*>(*slot);
  BlockTraceWriterAccessor* accessor = writer_->accessor();
  if (md == nullptr) {
    accessor->Ref();
    md = new PerThreadMetadata{nullptr, accessor};
    *slot = md;
  } else if (md->accessor != accessor) {
    // Left by a writer that shut down and gave its key to this one: its
    // block is gone with it.
    md->block = nullptr;
    md->accessor->Unref();
    accessor->Ref();
    md->accessor = accessor;
  }
  if (size < 0 || size + kRecordHeadSize > kBlockDataSize) {
    RAW_LOG(ERROR,
            "Can't write trace data. Data too long: %d bytes which is more than supported size "
            "of %d bytes",
            size, kMaxRecordSize);
    return 0;
  }
  Block* b = md->block;
  if (b == nullptr) {
    b = md->block = writer_->NextBlock();
  } else if (b->used.load(std::memory_order_relaxed) + size + kRecordHeadSize > kBlockDataSize) {
    writer_->ReleaseOwnership(b);
    b = md->block = writer_->NextBlock();
  }
  if (b == nullptr) {
    RAW_LOG(WARNING, "Can't allocate a free block to write data.");
    return 0;
  }
  const int32 used = b->used.load(std::memory_order_relaxed);
  char* p = b->data + used;
  p[0] = static_cast<char>(client_id_);
  p[1] = static_cast<char>(size & 0xFF);
  p[2] = static_cast<char>((size >> 8) & 0xFF);
  if (size > 0) memcpy(p + kRecordHeadSize, data, static_cast<size_t>(size));
  b->used.store(used + kRecordHeadSize + size, std::memory_order_release);
  return size;
}

}  // namespace vexil
}  // namespace base
