#include "iobuffer/databuffer.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"

namespace {

const int kMinBlockSize = 128;
// Smaller raw blocks are copied instead of chained.
const int64 kMaxCopiedRawBlock = 64;

int64 BlockBytesAfter(const DataBufferBlock* b, const char* pos) { return b->end - pos; }

}  // namespace

std::string DataBufferBlock::DebugString() const {
  return "[Length: " + std::to_string(end - start) +
         " Real length: " + std::to_string(real_end - real_start) +
         " Type: " + std::to_string(static_cast<int>(type)) + "]";
}

// ---- DataBuffer

DataBuffer::DataBuffer(int max_block_size, int prepend_size, int initial_block_size) {
  CHECK(max_block_size >= 0 && initial_block_size >= 0);
  CHECK(prepend_size >= 0);
  max_block_size_ = std::max(max_block_size, kMinBlockSize);
  cur_block_size_ = std::min(initial_block_size, max_block_size_);
  if (cur_block_size_ <= 0) cur_block_size_ = max_block_size_;
  prepend_size_ = prepend_size;
  positions_.buffer_ = this;
  positions_.next_ = &positions_;
  positions_.prev_ = &positions_;
}

DataBuffer::~DataBuffer() {
  while (positions_.next_ != &positions_) positions_.next_->Clear();
  positions_.next_ = nullptr;
  positions_.prev_ = nullptr;
  positions_.buffer_ = nullptr;
  for (DataBufferBlock* b = first_; b != nullptr;) {
    DataBufferBlock* next = b->next;
    CHECK(b->type != DataBufferBlock::TYPE_VOID);
    if (b->type == DataBufferBlock::TYPE_ARRAY) delete[] b->array;
    delete b;
    b = next;
  }
}

int64 DataBuffer::AppendRegionSize() const {
  return last_ != nullptr && last_->IsMutable() ? last_->real_end - last_->end : 0;
}

void DataBuffer::AddBlock(DataBufferBlock* b) {
  if (last_ == nullptr) {
    first_ = b;
  } else {
    last_->next = b;
  }
  last_ = b;
}

DataBufferBlock* DataBuffer::AddArrayBlock(int64 room, int64 prepend) {
  DataBufferBlock* b = new DataBufferBlock;
  const size_t size = static_cast<size_t>(room + prepend);
  b->array = new char[size];
  b->type = DataBufferBlock::TYPE_ARRAY;
  b->real_start = b->array;
  b->real_end = b->array + size;
  b->start = b->end = b->array + prepend;
  AddBlock(b);
  return b;
}

void DataBuffer::Append(const char* data, size_t n) {
  const int64 total = static_cast<int64>(n);
  CHECK(total >= 0) << total << " < 0";
  if (last_ != nullptr && data == last_->end && AppendRegionSize() >= total) {
    last_->end += n;  // written in place through the append region
  } else {
    size_t left = n;
    for (;;) {
      const size_t k = std::min(static_cast<size_t>(AppendRegionSize()), left);
      if (k > 0) {
        memcpy(last_->end, data, k);
        last_->end += k;
        data += k;
        left -= k;
      }
      if (left == 0) break;
      if (last_ == nullptr) {
        AddArrayBlock(cur_block_size_, prepend_size_);
      } else {
        if (last_->IsMutable() && cur_block_size_ < max_block_size_) {
          cur_block_size_ = std::min(2 * cur_block_size_, max_block_size_);
        }
        AddArrayBlock(cur_block_size_, 0);
      }
    }
  }
  length_ += total;
  MovePositionsAfterAppend();
}

void DataBuffer::AppendRawBlock(const char* data, int64 n) {
  CHECK(n >= 0);
  if (n <= kMaxCopiedRawBlock) {
    Append(data, static_cast<size_t>(n));
    return;
  }
  DataBufferBlock* b = new DataBufferBlock;
  b->type = DataBufferBlock::TYPE_RAW;
  // Raw blocks are never written: the const is dropped only to share the
  // block type with the buffer's own arrays.
  b->real_start = b->start = const_cast<char*>(data);
  b->real_end = b->end = b->start + n;
  AddBlock(b);
  length_ += n;
  MovePositionsAfterAppend();
}

void DataBuffer::MovePositionsAfterAppend() {
  if (first_ == nullptr) return;
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    if (p->block_ == nullptr) {
      p->block_ = first_;
      p->pos_ = first_->start;
    }
  }
}

std::string DataBuffer::DebugString() const {
  if (first_ == nullptr) return "";
  std::string out = "DataBuffer blocks:\n";
  for (const DataBufferBlock* b = first_; b != nullptr; b = b->next) {
    out += "  " + b->DebugString() + "\n";
  }
  return out;
}

void DataBuffer::AddPosition(DataPosition* p) const {
  p->next_ = positions_.next_;
  p->prev_ = &positions_;
  positions_.next_->prev_ = p;
  positions_.next_ = p;
}

void DataBuffer::RemovePosition(DataPosition* p) const {
  p->prev_->next_ = p->next_;
  p->next_->prev_ = p->prev_;
  p->next_ = nullptr;
  p->prev_ = nullptr;
}

// ---- DataPosition

DataPosition::DataPosition(DataBuffer* buf) : buffer_(buf) {
  ToStart();
  buf->AddPosition(this);
}

DataPosition::~DataPosition() { Clear(); }

void DataPosition::Clear() {
  if (next_ != nullptr && buffer_ != nullptr) buffer_->RemovePosition(this);
  buffer_ = nullptr;
  block_ = nullptr;
  pos_ = nullptr;
  position_ = 0;
}

void DataPosition::ToStart() {
  block_ = buffer_->first_;
  pos_ = block_ != nullptr ? block_->start : nullptr;
  position_ = 0;
}

size_t DataPosition::Available() const {
  CHECK(buffer_ != nullptr);
  CHECK(buffer_->length_ >= position_);
  return static_cast<size_t>(buffer_->length_ - position_);
}

StringPiece DataPosition::PeekFast() const {
  const DataBufferBlock* b = block_;
  const char* p = pos_;
  while (b != nullptr && p == b->end) {
    b = b->next;
    if (b != nullptr) p = b->start;
  }
  if (b == nullptr) return StringPiece();
  return StringPiece(p, static_cast<size_t>(b->end - p));
}

void DataPosition::Advance(int64 n) {
  if (n == 0) return;
  CHECK(n > 0);
  CHECK(HasAvailable(n));
  position_ += n;
  while (BlockBytesAfter(block_, pos_) < n) {
    n -= BlockBytesAfter(block_, pos_);
    block_ = block_->next;
    pos_ = block_->start;
  }
  pos_ += n;
}

void DataPosition::Retract(int64 n) {
  if (n == 0) return;
  CHECK(n > 0);
  CHECK(n <= this->Position());
  if (pos_ - block_->start >= n) {
    pos_ -= n;
    position_ -= n;
    return;
  }
  // Blocks are linked forward only: walk again from the start.
  const int64 target = position_ - n;
  ToStart();
  Advance(target);
}
