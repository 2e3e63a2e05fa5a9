// DataBuffer: the byte buffer under connections, RPC sockets, record
// encoders and secure wrappers. It is a chain of blocks, each a window onto
// some storage, with a running byte count. Bytes are appended at the end
// (copied into the room left in the last block, or handed over as whole
// blocks), prepended at the front, and removed at either end. Blocks move
// and are shared between buffers, and into Cords, without copying: storage
// gets a reference count the first time it is shared, and shared storage is
// never written again.
//
// DataPosition: a read cursor over a DataBuffer. A registered position is
// moved by its buffer on every change so that it keeps pointing at the same
// byte (or the nearest one that still exists); the buffer never drops bytes
// on its own, only when its owner removes them.
//
//   DataBuffer buffer(1024, 16, 0);      // the ordinary construction
//   buffer.Append("hello", 5);
//   DataPosition pos(&buffer);            // registered with the buffer
//   StringPiece piece = pos.PeekFast();   // contiguous bytes at pos
//   pos.Advance(piece.size());
//   buffer.RemoveBefore(pos);             // drop what has been read
//
// A buffer and its registered positions belong to one thread at a time.
// Several threads may read one buffer that nobody changes, each through its
// own position built with DataPosition::kThreadCompatible (such positions do
// not register). Storage shared with other buffers or Cords is counted
// atomically and may be released by whichever thread drops it last.
#ifndef IOBUFFER_DATABUFFER_H_
#define IOBUFFER_DATABUFFER_H_

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <initializer_list>
#include <string>

#include "base/atomicops.h"
#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/macros.h"
#include "strings/bytestream.h"
#include "strings/stringpiece.h"

// Switches on the invariant checks of CheckRep and CheckBlock (and the
// chain walks behind Length() and Advance), which cost a walk of the chain
// per position.
DECLARE_bool(databuffer_expensive_check);

class CordByteSink;
class DataBuffer;
class MemBlock;

// One block of a buffer's chain, or a spare record: the readable bytes
// [start, end) of the storage [real_start, real_end). The room before start
// takes prepends and the room after end takes appends, both only while the
// block is mutable.
struct DataBufferBlock {
  enum Type : uint8_t {
    TYPE_VOID = 0,      // record not in use
    TYPE_RAW = 1,       // the caller's memory, neither owned nor shared
    TYPE_ARRAY = 2,     // an array from new[] owned by the block
    TYPE_MEMBLOCK = 3,  // a MemBlock owned by the block
  };

  // The reference count shared by every record that windows one storage.
  // It is allocated when the storage is first shared; until then the one
  // holder has none.
  class BlockReference {
   public:
    BlockReference() : count_(nullptr) {}
    ~BlockReference();

    // Makes this record another holder of other's storage; once per record.
    // Safe against another thread sharing the same storage at the same time.
    void Ref(BlockReference* other);
    // Lets go of the storage; true when the caller was its last holder and
    // must release it.
    bool Unref();
    bool is_shared() const {
      return count_.load(std::memory_order_acquire) != nullptr;
    }

   private:
    // The count, or null while unshared. Installed by a release
    // compare-and-swap; read with acquire.
    std::atomic<AtomicWord*> count_;

    DISALLOW_COPY_AND_ASSIGN(BlockReference);
  };

  DataBufferBlock() : type(TYPE_VOID), in_transit(false), array(nullptr) {}

  // Only unshared arrays of the buffer's own are written after creation.
  bool IsMutable() const { return type == TYPE_ARRAY && !count_.is_shared(); }
  bool IsSharable() const { return type != TYPE_RAW; }
  int64 size() const { return end - start; }
  // "[Length: <bytes> Real length: <storage> Type: <type number>]".
  std::string DebugString() const;

  char* start = nullptr;
  char* end = nullptr;
  char* real_start = nullptr;
  char* real_end = nullptr;
  Type type : 7;
  // Set only while AppendBufferN moves the block between buffers.
  bool in_transit : 1;
  union {
    char* array;        // TYPE_ARRAY
    MemBlock* memblock;  // TYPE_MEMBLOCK
  };
  BlockReference count_;
  DataBufferBlock* next = nullptr;

 private:
  DISALLOW_COPY_AND_ASSIGN(DataBufferBlock);
};

// A read cursor over a DataBuffer; see the file comment.
class DataPosition : public strings::ByteSource {
 public:
  enum ThreadCompatibleFlag { kThreadCompatible };

  // Detached: no buffer.
  DataPosition() {}
  // At the start of buf, registered with it.
  explicit DataPosition(DataBuffer* buf);
  // At the start of buf, not registered: valid while buf does not change.
  DataPosition(const DataBuffer& buf, ThreadCompatibleFlag);
  // The same place; registered exactly when other is.
  DataPosition(const DataPosition& other);
  // The same place, never registered.
  DataPosition(const DataPosition& other, ThreadCompatibleFlag);
  // Takes other's place; registration follows other's.
  DataPosition& operator=(const DataPosition& other);
  ~DataPosition() override;

  // Leaves the buffer; the position becomes detached.
  void Clear();
  // Attaches to the start of buf and registers there.
  void Reset(DataBuffer* buf);
  // Exchanges the two places; registration travels with them.
  void Swap(DataPosition* other);

  // The buffer; not handed out by a thread-compatible position.
  DataBuffer* Buffer() const {
    assert(buffer_ == __null || next_ != __null);
    return buffer_;
  }
  // The number of the buffer's bytes before the position.
  int64 Position() const { return position_; }

  // The bytes after the position; only for an attached position.
  size_t Available() const override;
  bool HasAvailable(int64 n) const { return static_cast<int64>(Available()) >= n; }
  bool IsEmpty() const { return Available() == 0; }
  // The same, counted by walking the chain (for checks).
  int64 SlowAvailable() const;
  bool SlowHasAvailable(int64 n) const { return SlowAvailable() >= n; }
  int64 SlowPosition() const;

  // pos_ and block_, for the owning buffer only.
  char* GetMutablePos(DataBuffer* owner) const {
    assert(owner == buffer_);
    return pos_;
  }
  DataBufferBlock* GetMutableBlock(DataBuffer* owner) const {
    assert(owner == buffer_);
    return block_;
  }
  // The current block's DebugString(), or "Empty!" without a block.
  std::string DebugString() const;
  // end - start; start beyond end is fatal.
  static int64 DBRangeSize(const char* start, const char* end);

  // The contiguous bytes at the position: the rest of the current block, or
  // the first following non-empty block; empty at the end. Does not move.
  StringPiece PeekFast() const;
  StringPiece Peek() override { return PeekFast(); }
  // A pointer to the n bytes at the position, or null when fewer are
  // available. Points into the block when the bytes lie in one; otherwise
  // they are copied into scratch (an array of at least n bytes, or the
  // string, whose earlier content is discarded). Does not move.
  const char* Peek(int64 n, char* scratch) const;
  const char* Peek(int64 n, std::string* scratch) const;

  // Moves forward n bytes (n = 0 does nothing); n must be available.
  void Advance(int64 n);
  void Skip(size_t n) override { Advance(static_cast<int64>(n)); }
  // Moves to the end of the data; returns the buffer's length.
  int64 AdvanceToEnd();
  // Moves back n bytes (n = 0 does nothing); n must not exceed Position().
  void Retract(int64 n);

  // Copy n bytes out and advance past them; false, with nothing done, when
  // n < 0 or fewer than n bytes are available.
  bool ReadToBuffer(char* dst, int64 n);
  // Appends the n bytes to *s.
  bool ReadToString(std::string* s, int64 n);

  // Decode one varint and advance past it; false, unmoved, when there is
  // no complete, well-formed varint at the position.
  bool ReadVarint32(uint32* v);
  bool ReadVarint64(uint64* v);
  // True only for a varint that fits a non-negative int32; a negative value
  // is still consumed.
  bool ReadVarint32NonNegative(int32* v);

  // Appends the next n bytes to sink and advances past them. Large copies
  // into a Cord sink or a DataBuffer share blocks instead of copying.
  void CopyTo(strings::ByteSink* sink, size_t n) override;
  // Appends the next n bytes to the sink's Cord, sharing every sharable
  // block, and advances.
  void CopyToCord(CordByteSink* sink, size_t n);

 private:
  friend class DataBuffer;

  // Goes to the start of buffer_'s first block (or nowhere) with position 0.
  void ToStart();
  // Peek for bytes that straddle blocks; exactly one scratch is given.
  const char* PeekSlow(int64 n, char* scratch, std::string* scratch_string) const;
  // Copies the n bytes at the position to dst without moving.
  void CopyOut(char* dst, int64 n) const;
  // Advance past the end of the current block.
  void AdvanceSlow(int64 n);
  // A varint of at most kMaxBytes, decoded by parse.
  template <typename T, int kMaxBytes>
  bool ReadVarint(const char* (*parse)(const char*, const char*, T*), T* v);
  // The releaser of block records handed to Cords.
  static void DeleteCordBlock(StringPiece data, void* block);

  DataBuffer* buffer_ = nullptr;
  DataBufferBlock* block_ = nullptr;  // null without a block or detached
  char* pos_ = nullptr;               // in block_: start <= pos_ <= end
  DataPosition* next_ = nullptr;      // the buffer's position list; both
  DataPosition* prev_ = nullptr;      //   null when not registered
  int64 position_ = 0;
};

// A chained byte buffer; see the file comment.
class DataBuffer : public strings::ByteSink {
 public:
  // Blocks of up to max(max_block_size, 128) bytes, starting at
  // initial_block_size (the maximum when 0) and doubling as they fill,
  // with prepend_size bytes of room in front of the first block.
  DataBuffer(int max_block_size, int prepend_size, int initial_block_size);
  // Detaches every registered position.
  ~DataBuffer() override;

  int max_block_size() const { return max_block_size_; }
  int block_size() const { return max_block_size_; }
  int cur_block_size() const { return cur_block_size_; }
  int prepend_size() const { return prepend_size_; }
  // n <= 128 counts as 128. The first lowers the maximum (and the current
  // size with it); the second sets both. Either drops the spare array.
  void set_max_block_size(int n);
  void set_block_size(int n);

  int64 Length() const {
    assert(!FLAGS_databuffer_expensive_check || length_ == SlowLength());
    return length_;
  }
  bool IsEmpty() const { return length_ == 0; }
  bool HasAvailable(int64 n) const {
    assert(n >= 0);
    return length_ >= n;
  }
  // Writable room after the last block's bytes (0 unless it is mutable),
  // and before the first block's bytes.
  int64 AppendRegionSize() const {
    return last_ != nullptr && last_->IsMutable() ? last_->real_end - last_->end : 0;
  }
  int64 PrependRegionSize() const {
    return first_ != nullptr && first_->IsMutable() ? first_->start - first_->real_start : 0;
  }
  // Where the next appended byte goes; bytes written there are committed
  // with Append(AppendPointer(), k) or AppendN(k).
  char* AppendPointer() const;
  // Memory held: the object, spare records and array, and every block's
  // record and storage (shared storage counted in full).
  int64 SpaceUsed() const;
  // Empty without blocks; else "DataBuffer blocks:\n" and a line
  // "  <block>\n" per block.
  std::string DebugString() const;

  // Copies n bytes to the end. Bytes already written at AppendPointer()
  // are committed in place.
  void Append(const char* data, size_t n) override {
    if (PREDICT_TRUE(last_ != nullptr && last_->IsMutable() &&
                     n <= static_cast<size_t>(last_->real_end - last_->end))) {
      if (data != last_->end) memcpy(last_->end, data, n);
      last_->end += n;
      length_ += static_cast<int64>(n);
      return;
    }
    AppendSlow(data, n);
  }
  // The same as Append.
  void AppendInline(const char* data, int64 n) { Append(data, static_cast<size_t>(n)); }
  // n contiguous writable bytes at the end, already counted in the length;
  // the caller fills them.
  char* AppendN(int64 n);
  // Appends the pieces in order.
  void AppendPieces(std::initializer_list<StringPiece> pieces);
  // Chains the caller's n bytes as a block of their own without copying
  // them (64 bytes or fewer are copied). They must stay alive and unchanged
  // while any buffer holds them; they are never shared, only copied.
  void AppendRawBlock(const char* data, int64 n);
  // Takes ownership of b and chains its bytes without copying.
  void AppendMemBlock(MemBlock* b) override;
  size_t MinAppendMemBlockLength() const override {
    return static_cast<size_t>(AppendRegionSize() + 1);
  }
  // Writable room of at least min_capacity bytes at the end (or scratch,
  // when that is more than a block can hold); commit with Append(area, k).
  char* GetAppendBuffer(size_t min_capacity, size_t desired_capacity, char* scratch,
                        size_t scratch_capacity, size_t* result_capacity) override;
  // When the append region is empty, adds a block of the current size.
  void GrowAppendRegion();
  void WriteVarint32(uint32 v);
  void WriteVarint64(uint64 v);

  // Moves all of buf's bytes to the end, leaving buf empty; from 1000 bytes
  // on its blocks are moved, not copied.
  void AppendBuffer(DataBuffer* buf);
  // Moves the first n bytes of src to the end: whole blocks are moved, the
  // rest copied. src's positions in the moved range go to its new start.
  void AppendBufferN(DataBuffer* src, int64 n);
  // Appends the n bytes after pos and advances pos past them; from 1000
  // bytes on the blocks are shared, not copied.
  void CopyFrom(DataPosition* pos, int64 n);
  // Appends a copy of all of buf's bytes; never shares.
  void CopyBuffer(const DataBuffer* buf);

  // Puts n bytes in front of the first byte.
  void Prepend(const char* data, int64 n);
  void RemoveLast(int64 n);
  // Drops every byte at or after p, or before p; p must read this buffer.
  void RemoveAfter(const DataPosition& p);
  inline void RemoveBefore(const DataPosition& p);
  // Drops every byte and block; the spare records stay.
  void Clear();
  // Exchanges contents and block sizes; positions go with their bytes.
  void Swap(DataBuffer* other);

  // Whether both hold the same bytes, whatever their blocks.
  bool Equals(const DataBuffer& other) const;
  bool HasNonThreadCompatiblePositions() const;
  // The invariant checks of --databuffer_expensive_check; both return true.
  bool CheckRep() const;
  static bool CheckBlock(const DataBufferBlock* b);

  // Registration of the positions that read this buffer.
  void AddPosition(DataPosition* p) const;
  void RemovePosition(DataPosition* p) const;

 private:
  friend class DataPosition;

  // Spare records kept for reuse.
  static const int kMaxFreeBlocks = 8;

  int64 SlowLength() const;

  // A record from the spare list, or a new one.
  DataBufferBlock* NewBlockRecord();
  // Windows the record onto [s, s + size) with free_header bytes of room in
  // front and free_trailer behind the (empty) readable bytes.
  static void InitBlock(DataBufferBlock* b, char* s, int64 size, int64 free_header,
                        int64 free_trailer);
  // The ordinary first block: current size of room after the prepend room.
  DataBufferBlock* NewFirstBlock();
  DataBufferBlock* NewSizedBlock(int64 block_size, int64 prepend_size);
  // A record over [p, p + n) of b's bytes, which it shares.
  static void InitAlias(DataBufferBlock* alias, DataBufferBlock* b, const char* p, int64 n);
  void LinkLast(DataBufferBlock* b);
  // Lets go of b's storage (releasing it when b was the last holder) and
  // empties the record, which goes to buffer's spare list (deleted when
  // that is full); with no buffer the record is left to the caller.
  static void FreeBlock(DataBufferBlock* b, DataBuffer* buffer);
  // Unlinks b (whose predecessor is prev) and frees it into this buffer.
  void InternalDeleteBlock(DataBufferBlock* b, DataBufferBlock* prev);
  void FreeSpareArray();

  // The copying append without the length and the positions.
  void CopyIn(const char* data, int64 n);
  void AppendSlow(const char* data, size_t n);
  // AppendN without the positions.
  char* InternalAppendN(int64 n);
  void InternalPrependFallback(const char* data, int64 n);
  void RemoveBeforeSlow(const DataPosition& p);

  // Moving the registered positions after a change, once length_ is set.
  // Positions without a block go to the start of the first one.
  void PositionsAfterAppend();
  void PositionsAfterPrepend(int64 n);
  void PositionsAfterRemoveTail();
  void PositionsAfterRemoveHead(int64 n);
  void PositionsAfterClear();

  DataBufferBlock* first_ = nullptr;
  DataBufferBlock* last_ = nullptr;
  int max_block_size_;
  int cur_block_size_;
  int prepend_size_;
  int num_free_blocks_ = 0;
  mutable DataPosition positions_;  // sentinel of the registered positions
  DataBufferBlock* free_blocks_ = nullptr;
  char* free_array_ = nullptr;  // cur_block_size_ + prepend_size_ bytes
  int64 length_ = 0;

  DISALLOW_COPY_AND_ASSIGN(DataBuffer);
};

inline size_t DataPosition::Available() const {
  assert(buffer_ != nullptr);
  assert(buffer_->length_ >= position_);
  return static_cast<size_t>(buffer_->length_ - position_);
}

inline StringPiece DataPosition::PeekFast() const {
  if (block_ == nullptr) return StringPiece();
  if (PREDICT_TRUE(pos_ != block_->end)) return StringPiece(pos_, block_->end - pos_);
  for (const DataBufferBlock* b = block_->next; b != nullptr; b = b->next) {
    if (b->start != b->end) return StringPiece(b->start, b->end - b->start);
  }
  return StringPiece();
}

inline void DataPosition::Advance(int64 n) {
  if (n == 0) return;
  CHECK(n > 0);
  assert(HasAvailable(n));
  if (PREDICT_TRUE(block_->end - pos_ >= n)) {
    pos_ += n;
    position_ += n;
    return;
  }
  AdvanceSlow(n);
}

// The common case inline: p is the buffer's only registered position and
// lies in the first block (an I/O buffer's read end after each read).
inline void DataBuffer::RemoveBefore(const DataPosition& p) {
  DataPosition* const only = positions_.next_;
  if (PREDICT_TRUE(only == &p && only->next_ == &positions_ && p.block_ == first_ &&
                   first_ != nullptr)) {
    first_->start = only->pos_;
    length_ -= only->position_;
    only->position_ = 0;
    assert(!FLAGS_databuffer_expensive_check || CheckRep());
    return;
  }
  RemoveBeforeSlow(p);
}

#endif  // IOBUFFER_DATABUFFER_H_
