// DataBuffer: a byte buffer kept as a chain of blocks, with a running byte
// count; DataPosition: a read cursor over one. Appended bytes are copied
// into the room left in the last block and then into new blocks whose size
// doubles up to the maximum; larger caller arrays can be chained in place
// without a copy (AppendRawBlock).
//
//   DataBuffer buffer(1024, 16, 0);
//   buffer.Append("hello", 5);
//   DataPosition pos(&buffer);           // registered with the buffer
//   StringPiece piece = pos.PeekFast();  // contiguous bytes at pos
//   pos.Advance(piece.size());
//
// A registered position keeps pointing at the same byte while the buffer
// grows, and is left empty when the buffer is destroyed. One thread at a
// time per buffer and its positions.
#ifndef IOBUFFER_DATABUFFER_H_
#define IOBUFFER_DATABUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/bytestream.h"
#include "strings/stringpiece.h"

class DataBuffer;

// One block of a buffer's chain: the readable bytes [start, end) of the
// storage [real_start, real_end).
struct DataBufferBlock {
  enum Type : uint8_t {
    TYPE_VOID = 0,   // record not in use
    TYPE_RAW = 1,    // the caller's memory, neither owned nor shared
    TYPE_ARRAY = 2,  // an array owned by the buffer
  };

  char* start = nullptr;
  char* end = nullptr;
  char* real_start = nullptr;
  char* real_end = nullptr;
  Type type = TYPE_VOID;
  char* array = nullptr;  // the owned storage of a TYPE_ARRAY block
  DataBufferBlock* next = nullptr;

  // Only blocks whose storage the buffer owns are written after creation.
  bool IsMutable() const { return type == TYPE_ARRAY; }
  // "[Length: <bytes> Real length: <storage> Type: <type number>]".
  std::string DebugString() const;
};

// A read cursor over a DataBuffer.
class DataPosition : public strings::ByteSource {
 public:
  // Detached: no buffer.
  DataPosition() {}
  // At the start of buf, registered with it.
  explicit DataPosition(DataBuffer* buf);
  ~DataPosition() override;

  // Leaves the buffer; the position becomes detached.
  void Clear();

  DataBuffer* Buffer() const { return buffer_; }
  // The number of the buffer's bytes before the position.
  int64 Position() const { return position_; }

  // The bytes after the position; only for an attached position.
  size_t Available() const override;
  bool HasAvailable(int64 n) const { return static_cast<int64>(Available()) >= n; }
  bool IsEmpty() const { return Available() == 0; }

  // The contiguous bytes at the position: the rest of the current block, or
  // the first following non-empty block; empty at the end. Does not move.
  StringPiece PeekFast() const;
  StringPiece Peek() override { return PeekFast(); }

  // Moves forward n bytes (n = 0 does nothing); n must be available.
  void Advance(int64 n);
  void Skip(size_t n) override { Advance(static_cast<int64>(n)); }
  // Moves back n bytes (n = 0 does nothing); n must not exceed Position().
  void Retract(int64 n);

 private:
  friend class DataBuffer;

  // Goes to the start of buffer_'s first block (or nowhere) with position 0.
  void ToStart();

  DataBuffer* buffer_ = nullptr;
  DataBufferBlock* block_ = nullptr;  // null without a block
  char* pos_ = nullptr;               // within block_: start <= pos_ <= end
  DataPosition* next_ = nullptr;      // the buffer's position list; null
  DataPosition* prev_ = nullptr;      //   when not registered
  int64 position_ = 0;

  DISALLOW_COPY_AND_ASSIGN(DataPosition);
};

// A chained byte buffer; see the file comment.
class DataBuffer : public strings::ByteSink {
 public:
  // Blocks of up to max(max_block_size, 128) bytes, starting at
  // initial_block_size (the maximum when 0), with prepend_size bytes of room
  // reserved in front of the first block.
  DataBuffer(int max_block_size, int prepend_size, int initial_block_size);
  ~DataBuffer() override;

  int64 Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  bool HasAvailable(int64 n) const { return length_ >= n; }
  int max_block_size() const { return max_block_size_; }
  int cur_block_size() const { return cur_block_size_; }
  int prepend_size() const { return prepend_size_; }
  // The free room after the last block's bytes, if it may be written.
  int64 AppendRegionSize() const;

  // Copies n bytes to the end.
  void Append(const char* data, size_t n) override;
  // Chains the caller's n bytes as a block of their own without copying
  // them (n <= 64 are copied). They must stay alive and unchanged while the
  // buffer holds them.
  void AppendRawBlock(const char* data, int64 n);

  // Empty without blocks; else "DataBuffer blocks:\n" and a line "  <block>"
  // per block.
  std::string DebugString() const;

  // Registration of the positions that read this buffer.
  void AddPosition(DataPosition* p) const;
  void RemovePosition(DataPosition* p) const;

 private:
  friend class DataPosition;

  // Chains a new array block of room bytes after prepend bytes of room.
  DataBufferBlock* AddArrayBlock(int64 room, int64 prepend);
  void AddBlock(DataBufferBlock* b);
  // After an append: positions without a block go to the first block.
  void MovePositionsAfterAppend();

  DataBufferBlock* first_ = nullptr;
  DataBufferBlock* last_ = nullptr;
  int max_block_size_;
  int cur_block_size_;
  int prepend_size_;
  mutable DataPosition positions_;  // sentinel of the registered positions
  int64 length_ = 0;

  DISALLOW_COPY_AND_ASSIGN(DataBuffer);
};

#endif  // IOBUFFER_DATABUFFER_H_
