// thread::ExecutorHandle: the 64-bit handle of a cancellable delayed
// closure (thread/cancellable.h). The low 8 bits are a shard index, the
// upper 56 bits a key within the shard; the word 0 means "no handle".
#ifndef THREAD_EXECUTOR_HANDLE_H_
#define THREAD_EXECUTOR_HANDLE_H_

#include <cstdint>

namespace thread {

class ExecutorHandle {
 public:
  ExecutorHandle() = default;

  uint64_t word() const { return word_; }
  bool operator==(const ExecutorHandle& other) const { return word_ == other.word_; }

 private:
  friend class ExecutorInternal;

  uint64_t word_ = 0;
};

class ExecutorInternal {
 public:
  // handle = key * 256 + shard.
  static void Encode(int shard, uint64_t key, ExecutorHandle* handle) {
    handle->word_ = (key << 8) | static_cast<uint64_t>(shard & 0xFF);
  }
  static void Decode(ExecutorHandle handle, int* shard, uint64_t* key) {
    *shard = static_cast<int>(handle.word_ & 0xFF);
    *key = handle.word_ >> 8;
  }
};

}  // namespace thread

#endif  // THREAD_EXECUTOR_HANDLE_H_
