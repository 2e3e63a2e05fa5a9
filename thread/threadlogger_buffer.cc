#include "thread/threadlogger_buffer.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/logging.h"

namespace threadlogger {

SimpleBuffer::~SimpleBuffer() {
  for (Block* b : block_) free(b);
}

void SimpleBuffer::Write(const void* data, int len) {
  if (block_.empty() || back_capacity_ - block_.back()->used < len) {
    const int capacity = std::max(kBlockSize, len);
    Block* b = static_cast<Block*>(malloc(offsetof(Block, data) + capacity));
    CHECK(b != nullptr);
    b->used = 0;
    block_.push_back(b);
    back_capacity_ = capacity;
  }
  Block* back = block_.back();
  memcpy(back->data + back->used, data, len);
  back->used += len;
}

const char* SimpleBuffer::Read(int len) {
  if (!block_.empty() && next_read_offset_ == block_.front()->used) {
    free(block_.front());
    block_.pop_front();
    next_read_offset_ = 0;
  }
  if (block_.empty() || next_read_offset_ == block_.front()->used) return nullptr;
  const char* result = block_.front()->data + next_read_offset_;
  next_read_offset_ += len;
  CHECK(next_read_offset_ <= block_.front()->used);
  return result;
}

}  // namespace threadlogger
