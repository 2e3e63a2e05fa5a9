// Adapters between Cords and the byte-stream interfaces of
// strings/bytestream.h, and a contiguous view of a Cord:
//
//   CordReader     a ByteSource walking a Cord fragment by fragment without
//                  copying, with fixed-width and varint readers; its CopyTo
//                  shares nodes with a Cord destination and lends whole
//                  leaves to other sinks as memory blocks.
//   CordByteSink   a ByteSink appending to a Cord, adopting memory blocks.
//   FlattenedCord  the Cord's bytes in one piece, copied into a buffer of
//                  its own only when the Cord is fragmented.
//
//   for (CordReader reader(cord); !reader.done();) {
//     StringPiece fragment;
//     reader.ReadFragment(&fragment);
//     Consume(fragment);
//   }
//
// None of them takes a reference on the Cord: it must outlive them and not
// change while they read it. Each object is used by one thread at a time.
// Reading past the end (Skip, ReadN, CopyTo) is fatal; the integer readers
// and the fragment readers report the end by returning false.
#ifndef STRINGS_CORD_READER_H_
#define STRINGS_CORD_READER_H_

#include <stddef.h>

#include <memory>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/bytestream.h"
#include "strings/cord.h"
#include "strings/cord_rep.h"
#include "strings/stringpiece.h"
#include "util/vorl/inlined_vector.h"

// Copies of at least this many bytes between Cords (and I/O buffers) share
// blocks instead of copying them.
DECLARE_int32(copy_sharing_threshold);

class CordByteSink;
class MemBlock;

class CordReader : public strings::ByteSource {
 public:
  explicit CordReader(const Cord& cord) { ResetInternal(cord); }
  // Starts reading cord from its first byte.
  void Reset(const Cord& cord) { ResetInternal(cord); }

  size_t Available() const override {
    return total_ - fragment_end_ + static_cast<size_t>(limit_ - data_);
  }
  // The number of bytes read so far.
  size_t Position() const {
    return fragment_end_ - static_cast<size_t>(limit_ - data_);
  }
  bool done() const { return Available() == 0; }

  // The rest of the current fragment (or the next one), not consumed;
  // empty at the end.
  StringPiece Peek() override {
    if (data_ == limit_ && !Advance()) return StringPiece();
    return StringPiece(data_, limit_ - data_);
  }
  bool PeekFragment(StringPiece* out) {
    *out = Peek();
    return !out->empty();
  }
  bool ReadFragment(StringPiece* out) {
    if (!PeekFragment(out)) return false;
    data_ = limit_;
    return true;
  }

  void Skip(size_t n) override {
    if (static_cast<size_t>(limit_ - data_) >= n) {
      data_ += n;
      return;
    }
    SkipSlow(n);
  }
  // Copies the next n bytes (at most Available()) to dst.
  void ReadN(size_t n, char* dst);

  // Little-endian fixed-width integers; false, consuming nothing, when too
  // few bytes are left.
  bool Read32(uint32* v);
  bool Read64(uint64* v);
  // Base-128 varints; false at the end or for a malformed varint (bytes
  // read before the failure stay consumed).
  bool ReadVarint32(uint32* v);
  bool ReadVarint64(uint64* v);

  // Below copy_sharing_threshold bytes a plain copy; above it, shared nodes
  // for a Cord sink and lent leaves for others.
  void CopyTo(strings::ByteSink* sink, size_t n) override;
  // Appends the next n bytes to the sink's Cord, sharing nodes.
  void CopyToCord(CordByteSink* sink, size_t n);
  // Hands whole leaves of more than 512 bytes to sink as memory blocks,
  // copies the rest.
  void CopyToWithMemBlocks(strings::ByteSink* sink, size_t n);

  // Moves to the next non-empty fragment; false at the end.
  bool Advance();

 private:
  void ResetInternal(const Cord& cord);
  void SkipSlow(size_t n);

  size_t total_;         // the Cord's size at the last reset
  size_t fragment_end_;  // Cord bytes up to the end of the current fragment
  // Subtrees still to be visited, the next one on top.
  vorl::InlinedVector<CordRep*, cord_internal::kInlineStackSlots,
                      std::allocator<CordRep*> >
      stack_;
  const char* data_;     // next unread byte of the current fragment
  const char* limit_;    // end of the current fragment
  CordRep* flat_node_;   // the leaf the fragment lies in; null inline or at
                         // the end
  const Cord* cord_;
};

// A ByteSink that appends to a Cord (not owned). Memory blocks are adopted
// without copying, and a CordReader copying into it shares nodes.
class CordByteSink : public strings::ByteSink {
 public:
  explicit CordByteSink(Cord* cord) : cord_(cord) {}

  void Append(const char* bytes, size_t n) override {
    cord_->Append(StringPiece(bytes, static_cast<stringpiece_ssize_type>(n)));
  }
  void AppendMemBlock(MemBlock* block) override { cord_->AppendMemBlock(block); }
  CordByteSink* ToCordByteSink() override { return this; }

  Cord* cord() const { return cord_; }

 private:
  Cord* const cord_;
};

// A contiguous view of a Cord's bytes: the Cord's own memory when its bytes
// are contiguous, else a copy in an array the object owns (reused by a
// later Reset when large enough). The view lasts until the next Reset, the
// object's end, or a change of the Cord.
class FlattenedCord {
 public:
  explicit FlattenedCord(const Cord& cord)
      : data_(nullptr), size_(0), owned_capacity_(0) {
    Reset(cord);
  }
  ~FlattenedCord() {
    if (owned_capacity_ > 0) delete[] data_;
  }

  void Reset(const Cord& cord);
  StringPiece get() const {
    return StringPiece(data_, static_cast<stringpiece_ssize_type>(size_));
  }

 private:
  void InitOutOfLine(const Cord& cord);

  const char* data_;
  size_t size_;
  size_t owned_capacity_;  // 0 when data_ points into the Cord

  DISALLOW_COPY_AND_ASSIGN(FlattenedCord);
};

#endif  // STRINGS_CORD_READER_H_
