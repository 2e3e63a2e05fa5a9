#include "iobuffer/databuffer.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/atomic_refcount.h"
#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/malloc_extension.h"
#include "strings/cord.h"
#include "strings/cord_reader.h"
#include "strings/memblock.h"
#include "util/coding/varint.h"
#include "util/vorl/stl_util.h"

DEFINE_bool(databuffer_expensive_check, false,
            "In debug builds only, enable/disable time-consuming checks of DataBuffer's "
            "internal representation (quadratic in number of memory blocks in the buffer). "
            "These checks are never performed in non-debug builds.");

namespace {

const int kMinBlockSize = 128;
// Raw blocks of at most this many bytes are copied instead of chained.
const int64 kMaxCopiedRawBlock = 64;
// Whole-buffer moves and position copies of at least this many bytes move
// or share blocks; smaller ones copy.
const int64 kShareThreshold = 1000;
// Bigger strings are logged when ReadToString grows them.
const size_t kBigAlloc = 104857600;
// Scratch strings this much larger than a peek are given back.
const size_t kMaxScratchSlack = 8388608;

// What AppendPointer() returns for a buffer without blocks.
char empty_append_area[1];

}  // namespace

// ---- DataBufferBlock

DataBufferBlock::BlockReference::~BlockReference() {
  CHECK(count_ == __null) << "Must call Unref() before deleting.";
}

void DataBufferBlock::BlockReference::Ref(BlockReference* other) {
  CHECK(count_ == __null) << "Ref() may only be called once.";
  AtomicWord* count = other->count_.load(std::memory_order_acquire);
  if (count == nullptr) {
    // The first sharing: the count starts at two holders, the other and
    // this one. A thread sharing the same storage at the same time may
    // install its count first; then that one is used.
    AtomicWord* fresh = new AtomicWord(2);
    if (other->count_.compare_exchange_strong(count, fresh, std::memory_order_release,
                                              std::memory_order_acquire)) {
      count_.store(fresh, std::memory_order_relaxed);
      return;
    }
    delete fresh;
  }
  base::RefCountInc(count);
  count_.store(count, std::memory_order_relaxed);
}

bool DataBufferBlock::BlockReference::Unref() {
  AtomicWord* count = count_.load(std::memory_order_relaxed);
  if (count == nullptr) return true;
  count_.store(nullptr, std::memory_order_relaxed);
  if (base::RefCountDec(count)) return false;
  delete count;
  return true;
}

std::string DataBufferBlock::DebugString() const {
  return "[Length: " + std::to_string(end - start) +
         " Real length: " + std::to_string(real_end - real_start) +
         " Type: " + std::to_string(static_cast<int>(type)) + "]";
}

// ---- DataBuffer: blocks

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
    FreeBlock(b, nullptr);
    delete b;
    b = next;
  }
  for (DataBufferBlock* b = free_blocks_; b != nullptr;) {
    DataBufferBlock* next = b->next;
    CHECK(b->type == DataBufferBlock::TYPE_VOID);
    delete b;
    b = next;
  }
  delete[] free_array_;
}

void DataBuffer::set_max_block_size(int n) {
  n = std::max(n, kMinBlockSize);
  if (n == max_block_size_) return;
  max_block_size_ = n;
  cur_block_size_ = std::min(cur_block_size_, n);
  FreeSpareArray();
}

void DataBuffer::set_block_size(int n) {
  n = std::max(n, kMinBlockSize);
  if (n == max_block_size_) return;
  max_block_size_ = n;
  cur_block_size_ = n;
  FreeSpareArray();
}

void DataBuffer::FreeSpareArray() {
  delete[] free_array_;
  free_array_ = nullptr;
}

DataBufferBlock* DataBuffer::NewBlockRecord() {
  DataBufferBlock* b = free_blocks_;
  if (b == nullptr) return new DataBufferBlock;
  free_blocks_ = b->next;
  b->next = nullptr;
  --num_free_blocks_;
  return b;
}

void DataBuffer::InitBlock(DataBufferBlock* b, char* s, int64 size, int64 free_header,
                           int64 free_trailer) {
  CHECK(size >= 0);
  CHECK(free_header >= 0);
  CHECK(free_trailer >= 0);
  CHECK(size - free_header - free_trailer >= 0);
  b->real_start = s;
  b->real_end = s + size;
  b->start = s + free_header;
  b->end = b->real_end - free_trailer;
  b->type = DataBufferBlock::TYPE_VOID;
  b->in_transit = false;
  b->array = nullptr;
  b->next = nullptr;
}

DataBufferBlock* DataBuffer::NewFirstBlock() {
  const int64 size = static_cast<int64>(cur_block_size_) + prepend_size_;
  char* storage = free_array_;
  if (storage != nullptr) {
    free_array_ = nullptr;
  } else {
    storage = new char[size];
  }
  DataBufferBlock* b = NewBlockRecord();
  InitBlock(b, storage, size, prepend_size_, cur_block_size_);
  b->type = DataBufferBlock::TYPE_ARRAY;
  b->array = storage;
  return b;
}

DataBufferBlock* DataBuffer::NewSizedBlock(int64 block_size, int64 prepend_size) {
  CHECK(block_size >= 0);
  CHECK(prepend_size >= 0);
  CHECK(std::numeric_limits<int64>::max() - block_size - prepend_size >= 0);
  const int64 size_to_allocate = block_size + prepend_size;
  char* storage = new char[size_to_allocate];
  DataBufferBlock* b = NewBlockRecord();
  InitBlock(b, storage, size_to_allocate, prepend_size, block_size);
  b->type = DataBufferBlock::TYPE_ARRAY;
  b->array = storage;
  return b;
}

void DataBuffer::InitAlias(DataBufferBlock* alias, DataBufferBlock* b, const char* p, int64 n) {
  assert(n >= 0);
  assert(b->start <= p);
  assert(p + n <= b->end);
  assert(b->IsSharable());
  alias->count_.Ref(&b->count_);
  alias->real_start = b->real_start;
  alias->real_end = b->real_end;
  alias->type = b->type;
  if (b->type == DataBufferBlock::TYPE_ARRAY) {
    alias->array = b->array;
  } else {
    alias->memblock = b->memblock;
  }
  // Shared storage is never written, so the window may drop the const.
  alias->start = const_cast<char*>(p);
  alias->end = alias->start + n;
  alias->in_transit = false;
  alias->next = nullptr;
}

void DataBuffer::LinkLast(DataBufferBlock* b) {
  if (last_ == nullptr) {
    first_ = b;
  } else {
    last_->next = b;
  }
  last_ = b;
}

void DataBuffer::FreeBlock(DataBufferBlock* b, DataBuffer* buffer) {
  if (b->count_.Unref()) {
    switch (b->type) {
      case DataBufferBlock::TYPE_ARRAY:
        if (buffer != nullptr && buffer->free_array_ == nullptr &&
            b->real_end - b->real_start ==
                static_cast<int64>(buffer->cur_block_size_) + buffer->prepend_size_) {
          buffer->free_array_ = b->array;
        } else {
          delete[] b->array;
        }
        break;
      case DataBufferBlock::TYPE_MEMBLOCK:
        delete b->memblock;
        break;
      default:
        CHECK(b->type == DataBufferBlock::TYPE_RAW) << "FreeBlock: Unknown block type";
    }
  }
  b->start = b->end = b->real_start = b->real_end = nullptr;
  b->array = nullptr;
  b->type = DataBufferBlock::TYPE_VOID;
  b->in_transit = false;
  b->next = nullptr;
  if (buffer == nullptr) return;
  if (buffer->num_free_blocks_ < kMaxFreeBlocks) {
    b->next = buffer->free_blocks_;
    buffer->free_blocks_ = b;
    ++buffer->num_free_blocks_;
  } else {
    delete b;
  }
}

void DataBuffer::InternalDeleteBlock(DataBufferBlock* b, DataBufferBlock* prev) {
  CHECK(!(b == first_ && b == last_)) << "Cannot delete singleton block";
  if (b == first_) {
    CHECK(prev == __null);
    first_ = b->next;
  } else if (b == last_) {
    prev->next = nullptr;
    last_ = prev;
  } else {
    prev->next = b->next;
  }
  FreeBlock(b, this);
}

// ---- DataBuffer: queries

int64 DataBuffer::SlowLength() const {
  int64 n = 0;
  for (const DataBufferBlock* b = first_; b != nullptr; b = b->next) n += b->size();
  return n;
}

char* DataBuffer::AppendPointer() const {
  return last_ != nullptr ? last_->end : empty_append_area;
}

int64 DataBuffer::SpaceUsed() const {
  int64 n = sizeof(*this) + num_free_blocks_ * static_cast<int64>(sizeof(DataBufferBlock));
  if (free_array_ != nullptr) n += static_cast<int64>(cur_block_size_) + prepend_size_;
  for (const DataBufferBlock* b = first_; b != nullptr; b = b->next) {
    n += sizeof(DataBufferBlock);
    if (b->type == DataBufferBlock::TYPE_MEMBLOCK) {
      n += b->memblock->GetStats().memory_bytes;
    } else {
      n += b->real_end - b->real_start;
    }
  }
  return n;
}

std::string DataBuffer::DebugString() const {
  if (first_ == nullptr) return "";
  std::string out = "DataBuffer blocks:\n";
  for (const DataBufferBlock* b = first_; b != nullptr; b = b->next) {
    out += "  " + b->DebugString() + "\n";
  }
  return out;
}

bool DataBuffer::Equals(const DataBuffer& other) const {
  if (this == &other) return true;
  if (length_ != other.length_) return false;
  DataPosition p1(*this, DataPosition::kThreadCompatible);
  DataPosition p2(other, DataPosition::kThreadCompatible);
  std::string scratch;
  while (!p1.IsEmpty()) {
    const StringPiece next1 = p1.PeekFast();
    assert(next1.size() > 0);
    const char* data2 = p2.Peek(next1.size(), &scratch);
    assert(data2 != __null);
    if (memcmp(next1.data(), data2, next1.size()) != 0) return false;
    p1.Advance(next1.size());
    p2.Advance(next1.size());
  }
  assert(p2.IsEmpty());
  return true;
}

bool DataBuffer::HasNonThreadCompatiblePositions() const {
  CHECK(positions_.next_ != &positions_ || positions_.prev_ == &positions_);
  return positions_.next_ != &positions_;
}

bool DataBuffer::CheckBlock(const DataBufferBlock* b) {
  if (!FLAGS_databuffer_expensive_check) return true;
  assert(b->real_start <= b->start);
  assert(b->start <= b->end);
  assert(b->end <= b->real_end);
  if (b->type == DataBufferBlock::TYPE_ARRAY) {
    assert(VerifyArrayNewMemory(b->array));
  } else if (b->type == DataBufferBlock::TYPE_MEMBLOCK) {
    assert(VerifyNewMemory(b->memblock));
  } else {
    CHECK(b->type == DataBufferBlock::TYPE_RAW);
  }
  return true;
}

bool DataBuffer::CheckRep() const {
  if (!FLAGS_databuffer_expensive_check) return true;
  CHECK(SlowLength() == length_);
  assert(last_ == __null || last_->next == __null);
  const DataBufferBlock* spare = free_blocks_;
  for (int i = 0; i < num_free_blocks_; ++i) {
    assert(spare != __null);
    spare = spare->next;
  }
  assert(spare == __null);
  assert(VerifyArrayNewMemory(free_array_));
  for (const DataBufferBlock* b = first_; b != nullptr; b = b->next) {
    assert((b == last_) == (b->next == __null));
    CheckBlock(b);
  }
  for (const DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    assert(p->buffer_ == this);
    if (first_ != nullptr) {
      assert(p->block_ != __null);
      assert(p->pos_ >= p->block_->start);
      assert(p->pos_ <= p->block_->real_end);
      assert(p->pos_ <= p->block_->end);
    } else {
      assert(p->block_ == __null);
      assert(p->pos_ == __null);
    }
    CHECK(p->SlowPosition() == p->position_);
  }
  return true;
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

// ---- DataBuffer: moving positions

void DataBuffer::PositionsAfterAppend() {
  if (first_ == nullptr) return;
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    if (p->block_ == nullptr) {
      p->block_ = first_;
      p->pos_ = first_->start;
    }
  }
}

void DataBuffer::PositionsAfterPrepend(int64 n) {
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    if (p->block_ == nullptr) {
      p->block_ = last_;
      p->pos_ = last_->end;
    }
    p->position_ += n;
  }
}

// A position at the new end may sit in a block that was deleted (at the
// start of a block after the cut): it goes to the end as well.
void DataBuffer::PositionsAfterRemoveTail() {
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    if (p->block_ == nullptr) {
      p->block_ = first_;
      p->pos_ = first_ != nullptr ? first_->start : nullptr;
    } else if (p->position_ >= length_) {
      p->block_ = last_;
      p->pos_ = last_ != nullptr ? last_->end : nullptr;
      p->position_ = length_;
    }
  }
}

// Likewise a position at the cut may sit at the end of a deleted block.
void DataBuffer::PositionsAfterRemoveHead(int64 n) {
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    if (p->block_ == nullptr || p->position_ <= n) {
      p->block_ = first_;
      p->pos_ = first_ != nullptr ? first_->start : nullptr;
      p->position_ = 0;
    } else {
      p->position_ -= n;
    }
  }
}

void DataBuffer::PositionsAfterClear() {
  for (DataPosition* p = positions_.next_; p != &positions_; p = p->next_) {
    p->block_ = nullptr;
    p->pos_ = nullptr;
    p->position_ = 0;
  }
}

// ---- DataBuffer: appending

void DataBuffer::CopyIn(const char* data, int64 n) {
  for (;;) {
    const int64 k = std::min(AppendRegionSize(), n);
    if (k > 0) {
      if (data != last_->end) memcpy(last_->end, data, k);
      last_->end += k;
      data += k;
      n -= k;
    }
    if (n == 0) return;
    if (last_ == nullptr) {
      LinkLast(NewFirstBlock());
      continue;
    }
    if (last_->IsMutable() && cur_block_size_ < max_block_size_) {
      cur_block_size_ = std::min(2 * cur_block_size_, max_block_size_);
      FreeSpareArray();
    }
    LinkLast(NewSizedBlock(cur_block_size_, 0));
  }
}

void DataBuffer::AppendSlow(const char* data, size_t n) {
  const int64 total = static_cast<int64>(n);
  if (total < 0) LOG(FATAL) << total << " < 0";
  const bool had_blocks = first_ != nullptr;
  CopyIn(data, total);
  length_ += total;
  if (!had_blocks) PositionsAfterAppend();
}

char* DataBuffer::InternalAppendN(int64 n) {
  if (n < 0) LOG(FATAL) << n << " < 0";
  if (first_ == nullptr) LinkLast(NewFirstBlock());
  if (AppendRegionSize() < n) {
    const int64 size = n <= cur_block_size_ ? cur_block_size_
                       : n <= max_block_size_ ? max_block_size_
                                              : n;
    LinkLast(NewSizedBlock(size, 0));
  }
  char* result = last_->end;
  last_->end += n;
  length_ += n;
  return result;
}

char* DataBuffer::AppendN(int64 n) {
  const bool had_blocks = first_ != nullptr;
  char* result = InternalAppendN(n);
  if (!had_blocks) PositionsAfterAppend();
  return result;
}

void DataBuffer::AppendPieces(std::initializer_list<StringPiece> pieces) {
  const bool had_blocks = first_ != nullptr;
  int64 total = 0;
  for (const StringPiece& piece : pieces) {
    CopyIn(piece.data(), piece.size());
    total += piece.size();
  }
  length_ += total;
  if (!had_blocks) PositionsAfterAppend();
}

void DataBuffer::AppendRawBlock(const char* data, int64 n) {
  CHECK(n >= 0);
  if (n <= kMaxCopiedRawBlock) {
    Append(data, static_cast<size_t>(n));
  } else {
    DataBufferBlock* b = NewBlockRecord();
    // Raw blocks are never written: the const goes only for the window.
    InitBlock(b, const_cast<char*>(data), n, 0, 0);
    b->type = DataBufferBlock::TYPE_RAW;
    LinkLast(b);
    length_ += n;
    PositionsAfterAppend();
  }
  CheckRep();
}

void DataBuffer::AppendMemBlock(MemBlock* block) {
  const int64 n = static_cast<int64>(block->length());
  if (n == 0) {
    delete block;
    return;
  }
  DataBufferBlock* b = NewBlockRecord();
  InitBlock(b, block->data(), n, 0, 0);
  b->type = DataBufferBlock::TYPE_MEMBLOCK;
  b->memblock = block;
  LinkLast(b);
  length_ += n;
  PositionsAfterAppend();
  CheckRep();
}

char* DataBuffer::GetAppendBuffer(size_t min_capacity, size_t desired_capacity, char* scratch,
                                  size_t scratch_capacity, size_t* result_capacity) {
  CHECK(min_capacity >= 1);
  CHECK(scratch_capacity >= min_capacity);
  const int64 room = AppendRegionSize();
  if (room >= static_cast<int64>(min_capacity)) {
    *result_capacity = static_cast<size_t>(room);
    return last_->end;
  }
  if (min_capacity > static_cast<size_t>(max_block_size_)) {
    *result_capacity = scratch_capacity;
    return scratch;
  }
  const size_t wanted = std::max(desired_capacity, min_capacity);
  const int size =
      static_cast<size_t>(cur_block_size_) < wanted ? max_block_size_ : cur_block_size_;
  const bool had_blocks = first_ != nullptr;
  LinkLast(NewSizedBlock(size, 0));
  if (!had_blocks) PositionsAfterAppend();
  *result_capacity = static_cast<size_t>(size);
  return last_->end;
}

void DataBuffer::GrowAppendRegion() {
  if (AppendRegionSize() > 0) return;
  const bool had_blocks = first_ != nullptr;
  LinkLast(NewSizedBlock(cur_block_size_, 0));
  if (!had_blocks) PositionsAfterAppend();
}

void DataBuffer::WriteVarint32(uint32 v) {
  char buf[Varint::kMax32];
  const char* end = Varint::Encode32(buf, v);
  Append(buf, static_cast<size_t>(end - buf));
}

void DataBuffer::WriteVarint64(uint64 v) {
  char buf[Varint::kMax64];
  const char* end = Varint::Encode64(buf, v);
  Append(buf, static_cast<size_t>(end - buf));
}

// ---- DataBuffer: moving and sharing between buffers

void DataBuffer::AppendBuffer(DataBuffer* buf) {
  assert(buf != this);
  const int64 length = buf->Length();
  if (length == 0) return;
  const bool had_blocks = first_ != nullptr;
  if (length >= kShareThreshold) {
    if (last_ == nullptr) {
      first_ = buf->first_;
    } else {
      last_->next = buf->first_;
    }
    last_ = buf->last_;
    buf->first_ = buf->last_ = nullptr;
    buf->length_ = 0;
    buf->PositionsAfterClear();
    length_ += length;
    if (!had_blocks) PositionsAfterAppend();
    assert(CheckRep());
    assert(buf->CheckRep());
    return;
  }
  DataPosition pos(*buf, DataPosition::kThreadCompatible);
  for (int64 left = length; left > 0;) {
    const StringPiece piece = pos.PeekFast();
    CopyIn(piece.data(), piece.size());
    pos.Advance(piece.size());
    left -= piece.size();
  }
  length_ += length;
  if (!had_blocks) PositionsAfterAppend();
  buf->Clear();
}

void DataBuffer::AppendBufferN(DataBuffer* src, int64 n) {
  CHECK(n >= 0);
  CHECK(src->HasAvailable(n)) << ": length " << src->length_ << " smaller than " << n;
  assert(src != this);
  if (n == 0) return;
  const int64 total = n;
  const bool tracked = src->HasNonThreadCompatiblePositions();
  const bool had_blocks = first_ != nullptr;

  // An empty first block stays behind: src keeps a block if everything else
  // goes.
  DataBufferBlock* head = nullptr;
  if (src->first_->start == src->first_->end) {
    head = src->first_;
    if (head == src->last_) {
      CHECK(n == 0);
      return;
    }
    src->first_ = head->next;
    head->next = nullptr;
    if (tracked) head->in_transit = true;
  }

  DataBufferBlock* moved_first = src->first_;
  DataBufferBlock* moved_last = nullptr;
  for (DataBufferBlock* b = src->first_; b != nullptr && n > 0 && b->size() <= n; b = b->next) {
    n -= b->size();
    if (tracked) b->in_transit = true;
    moved_last = b;
  }
  bool head_returned = false;
  if (moved_last != nullptr) {
    DataBufferBlock* rest = moved_last->next;
    if (last_ == nullptr) {
      first_ = moved_first;
    } else {
      last_->next = moved_first;
    }
    last_ = moved_last;
    moved_last->next = nullptr;
    src->first_ = rest;
    if (rest == nullptr) {
      src->first_ = src->last_ = head;
      head_returned = head != nullptr;
    }
  }

  if (n > 0) {
    DataBufferBlock* b = src->first_;
    CopyIn(b->start, n);
    b->start += n;
  }
  src->length_ -= total;
  length_ += total;

  if (tracked) {
    DataBufferBlock* first = src->first_;
    for (DataPosition* p = src->positions_.next_; p != &src->positions_; p = p->next_) {
      if (p->block_ != nullptr &&
          (p->block_->in_transit || (p->block_ == first && p->pos_ < first->start))) {
        p->block_ = first;
        p->pos_ = first != nullptr ? first->start : nullptr;
      }
      p->position_ = std::max<int64>(0, p->position_ - total);
    }
    if (moved_last != nullptr) {
      for (DataBufferBlock* b = moved_first;; b = b->next) {
        b->in_transit = false;
        if (b == moved_last) break;
      }
    }
    if (head != nullptr) head->in_transit = false;
  }
  if (!had_blocks) PositionsAfterAppend();
  if (head != nullptr && !head_returned) FreeBlock(head, this);
  assert(CheckRep());
  assert(src->CheckRep());
}

void DataBuffer::CopyFrom(DataPosition* pos, int64 n) {
  CHECK(n >= 0);
  assert(pos->HasAvailable(n));
  const bool had_blocks = first_ != nullptr;
  if (n < kShareThreshold) {
    for (int64 left = n; left > 0;) {
      const StringPiece piece = pos->PeekFast();
      const int64 k = std::min<int64>(piece.size(), left);
      CopyIn(piece.data(), k);
      pos->Advance(k);
      left -= k;
    }
  } else {
    DataBufferBlock* b = pos->block_;
    char* p = pos->pos_;
    for (int64 left = n; left > 0;) {
      while (p == b->end) {
        b = b->next;
        p = b->start;
      }
      const int64 k = std::min<int64>(b->end - p, left);
      if (b->IsSharable()) {
        DataBufferBlock* alias = NewBlockRecord();
        InitAlias(alias, b, p, k);
        LinkLast(alias);
      } else {
        CopyIn(p, k);
      }
      p += k;
      left -= k;
    }
    pos->block_ = b;
    pos->pos_ = p;
    pos->position_ += n;
  }
  length_ += n;
  if (!had_blocks) PositionsAfterAppend();
  assert(this->CheckRep());
  assert(pos->buffer_->CheckRep());
}

void DataBuffer::CopyBuffer(const DataBuffer* buf) {
  const int64 length = buf->Length();
  const bool had_blocks = first_ != nullptr;
  int64 left = length;
  for (const DataBufferBlock* b = buf->first_; left > 0; b = b->next) {
    const int64 k = std::min(b->size(), left);
    CopyIn(b->start, k);
    left -= k;
  }
  length_ += length;
  if (!had_blocks) PositionsAfterAppend();
  CHECK(buf->Length() == length);
}

// ---- DataBuffer: prepending and removing

void DataBuffer::Prepend(const char* data, int64 n) {
  if (n < 0) LOG(FATAL) << "length out of range: " << n;
  if (n == 0) return;
  if (first_ != nullptr && first_->IsMutable() && first_->start - first_->real_start >= n) {
    first_->start -= n;
    memcpy(first_->start, data, n);
  } else {
    InternalPrependFallback(data, n);
  }
  length_ += n;
  PositionsAfterPrepend(n);
  assert(CheckRep());
}

void DataBuffer::InternalPrependFallback(const char* data, int64 n) {
  int64 room = 0;
  if (first_ != nullptr && first_->IsMutable()) {
    room = first_->start - first_->real_start;
    if (room > 0) {
      memcpy(first_->real_start, data + n - room, room);
      first_->start = first_->real_start;
    }
  }
  const int64 rest = n - room;
  DataBufferBlock* b =
      NewSizedBlock(0, std::max(rest, static_cast<int64>(cur_block_size_) + prepend_size_));
  b->start -= rest;
  memcpy(b->start, data, rest);
  b->next = first_;
  first_ = b;
  if (last_ == nullptr) last_ = b;
}

void DataBuffer::RemoveLast(int64 n) {
  if (n < 0) LOG(FATAL) << "length < 0";
  if (n == 0) return;
  const int64 total = length_;
  const int64 length = n;
  assert(total >= length);
  if (last_->size() >= n) {
    last_->end -= n;
    length_ -= n;
    PositionsAfterRemoveTail();
    return;
  }
  DataPosition cut(this);
  cut.Advance(length_ - n);
  RemoveAfter(cut);
}

void DataBuffer::RemoveAfter(const DataPosition& p) {
  assert(p.buffer_ == this);
  const int64 removed = length_ - p.position_;
  DataBufferBlock* b = p.block_;
  if (b == nullptr) {
    assert(p.GetMutablePos(this) == __null);
  } else {
    while (b->next != nullptr) InternalDeleteBlock(b->next, b);
    b->end = p.pos_;
  }
  length_ -= removed;
  PositionsAfterRemoveTail();
  CHECK(CheckRep());
}

void DataBuffer::RemoveBeforeSlow(const DataPosition& p) {
  assert(p.buffer_ == this);
  const int64 removed = p.position_;
  DataBufferBlock* b = p.block_;
  if (b == nullptr) {
    assert(p.GetMutablePos(this) == __null);
  } else {
    while (first_ != b) InternalDeleteBlock(first_, nullptr);
    first_->start = p.pos_;
  }
  length_ -= removed;
  PositionsAfterRemoveHead(removed);
  assert(CheckRep());
}

void DataBuffer::Clear() {
  for (DataBufferBlock* b = first_; b != nullptr;) {
    DataBufferBlock* next = b->next;
    FreeBlock(b, this);
    b = next;
  }
  first_ = last_ = nullptr;
  FreeSpareArray();
  length_ = 0;
  PositionsAfterClear();
  CHECK(CheckRep());
}

void DataBuffer::Swap(DataBuffer* other) {
  if (other == this) return;
  DataBuffer* that = other;
  std::swap(first_, that->first_);
  std::swap(last_, that->last_);
  std::swap(cur_block_size_, that->cur_block_size_);
  std::swap(max_block_size_, that->max_block_size_);
  std::swap(prepend_size_, that->prepend_size_);
  std::swap(free_array_, that->free_array_);
  std::swap(length_, that->length_);

  // Each list of positions goes to the other sentinel, with its buffer.
  struct Run {
    DataPosition* first = nullptr;
    DataPosition* last = nullptr;
  };
  auto take = [](DataPosition* sentinel) {
    Run run;
    if (sentinel->next_ != sentinel) {
      run.first = sentinel->next_;
      run.last = sentinel->prev_;
      sentinel->next_ = sentinel->prev_ = sentinel;
    }
    return run;
  };
  auto put = [](DataPosition* sentinel, const Run& run) {
    if (run.first == nullptr) return;
    for (DataPosition* p = run.first;; p = p->next_) {
      p->buffer_ = sentinel->buffer_;
      if (p == run.last) break;
    }
    sentinel->next_ = run.first;
    run.first->prev_ = sentinel;
    sentinel->prev_ = run.last;
    run.last->next_ = sentinel;
  };
  const Run mine = take(&positions_);
  const Run theirs = take(&that->positions_);
  put(&positions_, theirs);
  put(&that->positions_, mine);
  assert(this->CheckRep());
  assert(that->CheckRep());
}

// ---- DataPosition

DataPosition::DataPosition(DataBuffer* buf) : buffer_(buf) {
  ToStart();
  buf->AddPosition(this);
}

DataPosition::DataPosition(const DataBuffer& buf, ThreadCompatibleFlag)
    : buffer_(const_cast<DataBuffer*>(&buf)) {
  ToStart();
}

DataPosition::DataPosition(const DataPosition& other)
    : strings::ByteSource(),
      buffer_(other.buffer_),
      block_(other.block_),
      pos_(other.pos_),
      position_(other.position_) {
  if (other.next_ != nullptr) buffer_->AddPosition(this);
}

DataPosition::DataPosition(const DataPosition& other, ThreadCompatibleFlag)
    : strings::ByteSource(),
      buffer_(other.buffer_),
      block_(other.block_),
      pos_(other.pos_),
      position_(other.position_) {}

DataPosition& DataPosition::operator=(const DataPosition& other) {
  if (this == &other) return *this;
  const bool other_registered = other.next_ != nullptr;
  if (buffer_ != other.buffer_) {
    if (next_ != nullptr) buffer_->RemovePosition(this);
    buffer_ = other.buffer_;
    if (other_registered) buffer_->AddPosition(this);
  } else if (other_registered && next_ == nullptr) {
    buffer_->AddPosition(this);
  } else if (!other_registered && next_ != nullptr) {
    buffer_->RemovePosition(this);
  }
  block_ = other.block_;
  pos_ = other.pos_;
  position_ = other.position_;
  return *this;
}

DataPosition::~DataPosition() { Clear(); }

void DataPosition::Clear() {
  if (next_ != nullptr) buffer_->RemovePosition(this);
  buffer_ = nullptr;
  block_ = nullptr;
  pos_ = nullptr;
  position_ = 0;
}

void DataPosition::Reset(DataBuffer* buf) {
  if (next_ != nullptr) buffer_->RemovePosition(this);
  buffer_ = buf;
  ToStart();
  buf->AddPosition(this);
}

void DataPosition::Swap(DataPosition* other) {
  if (other == this) return;
  const bool registered = next_ != nullptr;
  const bool other_registered = other->next_ != nullptr;
  if (registered) buffer_->RemovePosition(this);
  if (other_registered) other->buffer_->RemovePosition(other);
  std::swap(buffer_, other->buffer_);
  std::swap(block_, other->block_);
  std::swap(pos_, other->pos_);
  std::swap(position_, other->position_);
  if (other_registered) buffer_->AddPosition(this);
  if (registered) other->buffer_->AddPosition(other);
}

void DataPosition::ToStart() {
  block_ = buffer_->first_;
  pos_ = block_ != nullptr ? block_->start : nullptr;
  position_ = 0;
}

int64 DataPosition::SlowAvailable() const {
  if (block_ == nullptr) return 0;
  int64 n = block_->end - pos_;
  for (const DataBufferBlock* b = block_->next; b != nullptr; b = b->next) n += b->size();
  return n;
}

int64 DataPosition::SlowPosition() const {
  if (block_ == nullptr) return 0;
  int64 n = 0;
  for (const DataBufferBlock* b = buffer_->first_; b != nullptr; b = b->next) {
    if (b == block_) return n + (pos_ - b->start);
    n += b->size();
  }
  return -1;  // not in the chain
}

std::string DataPosition::DebugString() const {
  return block_ != nullptr ? block_->DebugString() : "Empty!";
}

int64 DataPosition::DBRangeSize(const char* start, const char* end) {
  if (start > end) LOG(FATAL) << "start > end";
  return end - start;
}

const char* DataPosition::Peek(int64 N, char* scratch) const {
  CHECK(N >= 0);
  const StringPiece piece = PeekFast();
  if (piece.size() >= N && piece.data() != nullptr) return piece.data();
  return PeekSlow(N, scratch, nullptr);
}

const char* DataPosition::Peek(int64 N, std::string* scratch) const {
  CHECK(N >= 0);
  const StringPiece piece = PeekFast();
  if (piece.size() >= N && piece.data() != nullptr) return piece.data();
  return PeekSlow(N, nullptr, scratch);
}

const char* DataPosition::PeekSlow(int64 N, char* scratch, std::string* scratch_string) const {
  CHECK(N >= 0);
  assert((scratch == __null) != (scratch_string == __null));
  if (!HasAvailable(N)) return nullptr;
  char* dst = scratch;
  if (scratch_string != nullptr) {
    if (scratch_string->capacity() > static_cast<size_t>(N) + kMaxScratchSlack) {
      std::string().swap(*scratch_string);
    } else {
      scratch_string->clear();
    }
    STLStringResizeUninitialized(scratch_string, static_cast<size_t>(N));
    dst = &(*scratch_string)[0];
  }
  CopyOut(dst, N);
  return dst;
}

void DataPosition::CopyOut(char* dst, int64 n) const {
  const DataBufferBlock* b = block_;
  const char* p = pos_;
  while (n > 0) {
    while (p == b->end) {
      b = b->next;
      p = b->start;
    }
    const int64 k = std::min<int64>(b->end - p, n);
    memcpy(dst, p, k);
    dst += k;
    p += k;
    n -= k;
  }
}

void DataPosition::AdvanceSlow(int64 n) {
  if (FLAGS_databuffer_expensive_check) CHECK(SlowHasAvailable(n));
  position_ += n;
  while (block_->end - pos_ < n) {
    n -= block_->end - pos_;
    block_ = block_->next;
    pos_ = block_->start;
  }
  pos_ += n;
}

int64 DataPosition::AdvanceToEnd() {
  block_ = buffer_->last_;
  pos_ = block_ != nullptr ? block_->end : nullptr;
  position_ = buffer_->length_;
  return position_;
}

void DataPosition::Retract(int64 n) {
  if (n == 0) return;
  assert(n > 0);
  assert(n <= this->Position());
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

bool DataPosition::ReadToBuffer(char* dst, int64 n) {
  if (n < 0 || !HasAvailable(n)) return false;
  CopyOut(dst, n);
  Advance(n);
  return true;
}

bool DataPosition::ReadToString(std::string* s, int64 n) {
  if (n < 0 || !HasAvailable(n)) return false;
  if (n == 0) return true;
  const size_t old_size = s->size();
  if (static_cast<uint64>(n) > s->max_size() - old_size) return false;
  const size_t needed = old_size + static_cast<size_t>(n);
  const size_t capacity = s->capacity();
  if (capacity < needed) {
    const bool big = needed > kBigAlloc;
    if (big) {
      LOG(INFO) << "  Big Alloc: DataPosition::ReadToString: "
                << "start_length=" << old_size << "  N=" << n << "  Capacity=" << capacity;
    }
    const double factor = capacity < 1048576 ? 2.0 : 1.2;
    STLStringReserveIfNeeded(s, std::max(needed, static_cast<size_t>(capacity * factor)));
    if (big) LOG(INFO) << "  Big Alloc: DataPosition::ReadToString: " << "reserve() successful.";
  }
  position_ += n;
  DataBufferBlock* b = block_;
  char* p = pos_;
  for (int64 left = n; left > 0;) {
    CHECK(b != NULL);
    if (p == b->end) {
      b = b->next;
      if (b != nullptr) p = b->start;
      continue;
    }
    const int64 k = std::min<int64>(b->end - p, left);
    s->append(p, static_cast<size_t>(k));
    p += k;
    left -= k;
  }
  block_ = b;
  pos_ = p;
  return true;
}

template <typename T, int kMaxBytes>
bool DataPosition::ReadVarint(const char* (*parse)(const char*, const char*, T*), T* v) {
  if (block_ == nullptr) return false;
  T value;
  const char* end = parse(pos_, block_->end, &value);
  if (end != nullptr) {
    Advance(end - pos_);
  } else {
    // The varint goes on in the next blocks (or is malformed): decode it
    // from a copy of its bytes.
    char bytes[kMaxBytes];
    const int64 n = std::min<int64>(Available(), kMaxBytes);
    CopyOut(bytes, n);
    end = parse(bytes, bytes + n, &value);
    if (end == nullptr) return false;
    Advance(end - bytes);
  }
  *v = value;
  return true;
}

bool DataPosition::ReadVarint32(uint32* v) {
  return ReadVarint<uint32, Varint::kMax32>(&Varint::Parse32WithLimit, v);
}

bool DataPosition::ReadVarint64(uint64* v) {
  return ReadVarint<uint64, Varint::kMax64>(&Varint::Parse64WithLimit, v);
}

bool DataPosition::ReadVarint32NonNegative(int32* v) {
  uint32 value;
  if (!ReadVarint32(&value)) return false;
  *v = static_cast<int32>(value);
  return *v >= 0;
}

void DataPosition::CopyTo(strings::ByteSink* sink, size_t n) {
  const int64 count = static_cast<int64>(n);
  if (buffer_ != nullptr && count >= FLAGS_copy_sharing_threshold &&
      count >= 4 * static_cast<int64>(buffer_->max_block_size_)) {
    if (CordByteSink* cord_sink = sink->ToCordByteSink()) {
      CopyToCord(cord_sink, n);
      return;
    }
    if (DataBuffer* buffer = dynamic_cast<DataBuffer*>(sink)) {
      buffer->CopyFrom(this, count);
      return;
    }
  }
  strings::ByteSource::CopyTo(sink, n);
}

void DataPosition::CopyToCord(CordByteSink* sink, size_t n) {
  const int64 total = static_cast<int64>(n);
  CHECK(HasAvailable(n));
  Cord* cord = sink->cord();
  for (int64 left = total; left > 0;) {
    while (pos_ == block_->end) {
      block_ = block_->next;
      pos_ = block_->start;
    }
    const int64 k = std::min<int64>(block_->end - pos_, left);
    if (block_->IsSharable()) {
      DataBufferBlock* b = new DataBufferBlock;
      DataBuffer::InitAlias(b, block_, pos_, k);
      CHECK(b->next == __null);
      CHECK(DataBuffer::CheckBlock(b));
      cord->AppendExternalMemory(StringPiece(pos_, k), b, &DeleteCordBlock);
    } else {
      sink->Append(pos_, static_cast<size_t>(k));
    }
    pos_ += k;
    left -= k;
  }
  position_ += total;
  assert(buffer_->CheckRep());
}

void DataPosition::DeleteCordBlock(StringPiece, void* block) {
  DataBufferBlock* b = static_cast<DataBufferBlock*>(block);
  DataBuffer::FreeBlock(b, nullptr);
  delete b;
}
