// The command buffer of threaded logging: bytes appended at the back in
// blocks of about 32 KiB and read from the front in the order written. An
// append never splits its bytes across blocks: a longer one gets a block of
// its own size. Blocks are freed as soon as they are read.
//
// Not thread-safe: the threaded logger guards it with its lock.
#ifndef THREAD_THREADLOGGER_BUFFER_H_
#define THREAD_THREADLOGGER_BUFFER_H_

#include <stdint.h>

#include <deque>

#include "base/macros.h"

namespace threadlogger {

class SimpleBuffer {
 public:
  static constexpr int kBlockSize = 32752;

  SimpleBuffer() {}
  ~SimpleBuffer();

  // Appends len bytes.
  void Write(const void* data, int len);

  // The next len unread bytes, or null when nothing is unread. The bytes
  // stay valid until a later Read moves past their block.
  const char* Read(int len);

  // Blocks held, for tests.
  size_t blocks() const { return block_.size(); }

 private:
  struct Block {
    int32_t used;
    char data[1];  // really at least kBlockSize
  };

  std::deque<Block*> block_;
  int32_t next_read_offset_ = 0;
  // Data bytes of the back block.
  int32_t back_capacity_ = 0;

  DISALLOW_COPY_AND_ASSIGN(SimpleBuffer);
};

}  // namespace threadlogger

#endif  // THREAD_THREADLOGGER_BUFFER_H_
