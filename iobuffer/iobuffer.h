// IOBuffer: the input and output buffer of connections and the text sink of
// status pages. It is a DataBuffer with a read end: bytes are appended at
// the end (copied, formatted, or handed over as blocks) and taken from the
// read end (reads, lines, matches), or written from the read end to a file
// descriptor; ReadFD appends what a descriptor delivers.
//
//   IOBuffer in(1024, 16, 0);              // the ordinary construction
//   in.ReadFD(fd, 65536);
//   for (StringPiece line = in.ReadLine(); line.data() != nullptr;
//        line = in.ReadLine()) {
//     Handle(line);
//   }
//
// Consumed bytes are released lazily: the bytes of the latest read stay for
// one Unread(), everything before them goes at the next read. A pin keeps
// every byte from a chosen point on, so that a parser can go back to it.
// Lines end at "\r\n", "\n" or a lone "\r"; a "\r" that ends the available
// bytes makes the buffer skip a "\n" that arrives next.
//
// One thread at a time; no lock. Blocks handed to other buffers or Cords
// are shared through the data buffer's atomic counts.
#ifndef IOBUFFER_IOBUFFER_H_
#define IOBUFFER_IOBUFFER_H_

#include <assert.h>

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "iobuffer/databuffer.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"

class Cord;
class MemBlock;

class IOBuffer {
 public:
  // The data buffer's sizes (see DataBuffer).
  IOBuffer(int max_block_size, int prepend_size, int initial_block_size);
  ~IOBuffer();

  // Drops every byte, the pin and the pending line feed; keeps the limit of
  // ReadFD.
  void Clear();
  // Exchanges contents, read positions, pins, limits and line state.
  void Swap(IOBuffer& other);
  void set_block_size(int n) { buffer_.set_block_size(n); }
  int block_size() const { return buffer_.block_size(); }
  // The most unread bytes ReadFD may let the buffer hold; -1: no limit.
  void set_max_readfd_length(int64 n) { max_readfd_length_ = n; }
  void reset_max_readfd_length() { max_readfd_length_ = -1; }

  DataBuffer* Buffer() { return &buffer_; }
  const DataPosition& GetReadPosition() const { return readpos_; }
  void SetReadPosition(const DataPosition& p);

  // Unread bytes.
  int64 Length() const { return static_cast<int64>(readpos_.Available()); }
  bool IsEmpty() const { return Length() == 0; }
  bool LengthAtLeast(int64 length) const {
    assert(length >= 0);
    return Length() >= length;
  }

  // Releases the bytes before the read position (unless pinned) and
  // remembers n as the latest read.
  void SetLastRead(int64 n) {
    assert(n >= 0);
    if (pinpos_ == nullptr && readpos_.Position() > 0) buffer_.RemoveBefore(readpos_);
    last_read_ = n;
  }
  // Gives back the latest read.
  void Unread();

  // The next n bytes, consumed, in one piece valid until the next operation
  // on the buffer; null, consuming nothing, when fewer are unread.
  const char* Read(int64 length);
  // min(n, Length()) bytes (all for n < 0).
  StringPiece ReadAtMost(int64 n);
  // At most the rest of the current block (all of it for n < 0).
  StringPiece ReadFast(int64 n);
  // Consumes min(n, Length()) bytes; returns their count.
  int64 Skip(int64 length);
  // Copy out and consume n bytes; false, consuming nothing, when fewer.
  bool ReadToBufferN(char* dst, int64 n);
  // Appends every unread byte to *s and consumes them.
  void ReadToString(std::string* s);

  // Offset of the first c among the unread bytes (the first limit of
  // them), or -1.
  int64 Index(char c) const;
  int64 IndexN(char c, int64 limit) const;
  // Up to and including the first c; empty, consuming nothing, without one.
  StringPiece ReadUntil(char c);
  // The next line without its end; a piece with null data when no line is
  // complete. An empty line is an empty piece pointing into the buffer.
  StringPiece ReadLine();
  // The same as pointer and length; null (and *len 0) without a line or for
  // a line longer than the largest int, which stays unread.
  const char* ReadLine(int* len);
  // The bytes up to and including the first "\n", or null. *len gets the
  // line's length without its end and then *eol_len the end's (2 for
  // "\r\n", else 1); either may be null.
  const char* ReadHTTPLine(int* len, int* eol_len);
  // Whether the next n bytes are s; consumed when they are and consume is
  // set.
  bool PrefixMatch(const char* s, int64 n, bool consume);
  // Whether the buffer ends with the n bytes of s; dropped when they do
  // and remove is set.
  bool SuffixMatch(const char* s, int64 slen, bool remove);
  // Keeps only the first length unread bytes; false when there are fewer.
  bool TruncateToLength(int64 length);
  // Every unread byte, not consumed; ToCord shares blocks when large.
  std::string ToString() const;
  Cord ToCord() const;
  std::string DebugString() const;

  // The pin: a parser can go back to it any number of times until it is
  // cleared; no byte after it is released meanwhile.
  void SetPin();
  void UnreadToPin();
  void ClearPin();
  bool is_pinned() const { return pinpos_ != nullptr; }

  // n contiguous writable bytes at the end, already counted.
  char* AppendN(int64 n) { return buffer_.AppendN(n); }
  // Inline: small appends into the last block's room are the common case.
  void WriteString(StringPiece source) {
    assert(source.size() >= 0);
    buffer_.Append(source.data(), static_cast<size_t>(source.size()));
    SnarfLineFeed();
  }
  // Appends the text of two or more values.
  template <typename... Rest>
  void Append(const strings::AlphaNum& a, const strings::AlphaNum& b, const Rest&... rest) {
    buffer_.AppendPieces({a.Piece(), b.Piece(),
                          static_cast<const strings::AlphaNum&>(strings::AlphaNum(rest))
                              .Piece()...});
    SnarfLineFeed();
  }
  // Formats under the "C" locale. A format the C library cannot render
  // appends nothing and is logged.
  void printf(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);
  // Takes ownership of b and chains its bytes.
  void AppendMemBlock(MemBlock* b);
  // Chains the caller's bytes (see DataBuffer::AppendRawBlock).
  void AppendRawBlock(const char* data, int64 n);
  // Takes the string's bytes without copying them; *s is left empty.
  void AppendStringDestructive(std::string* s);
  void AppendCord(const Cord& cord);
  // Moves all (or the first n) unread bytes of buf, which must not be
  // pinned, to the end; blocks move without copying where they can.
  void AppendIOBuffer(IOBuffer* buf);
  void AppendIOBufferN(IOBuffer* src, int64 n);
  // Appends the next n unread bytes of buf, which keeps them; from 1000
  // bytes on the blocks are shared.
  void AppendIOBufferNonDestructive(const IOBuffer& buf);
  void AppendIOBufferNonDestructiveN(const IOBuffer& buf, int64 n);
  // Puts s before the unread bytes; not while pinned.
  void PrependString(StringPiece s);

  // Reads at most to_read bytes from fd into the end, straight into the
  // blocks: the bytes read, or the result of the failing call when nothing
  // was read (0 at end of file, -1 with errno), or -1 with errno EXFULL when
  // the limit of unread bytes leaves no room. A negative length is fatal.
  int64 ReadFD(int fd, int64 to_read);
  // Writes at most length unread bytes to fd and consumes what was written:
  // the bytes written, or the result of the failing call when nothing was.
  int64 WriteFD(int fd, int64 length);
  // bytes_want_to_read, cut to the room the ReadFD limit leaves.
  int64 GetMaxReadLength(int64 bytes_want_to_read) const;

 private:
  // After appends: skips a "\n" that follows a line ended by a lone "\r".
  void SnarfLineFeed() {
    if (PREDICT_FALSE(pending_line_feed_)) SkipPendingLineFeed();
  }
  void SkipPendingLineFeed();
  // ReadLine when its end is not in piece, the bytes at the read position,
  // before their last byte; found is piece's first CR or LF, or its end.
  StringPiece ReadLineAcrossBlocks(StringPiece piece, const char* found);
  // Empties scratch_, giving its memory back when it is large.
  void ClearScratch();

  DataBuffer buffer_;
  DataPosition readpos_;       // the read end, registered with buffer_
  DataPosition* pinpos_;       // owned and registered; null when not pinned
  int64 last_read_;            // the latest read, which Unread() gives back
  std::string scratch_;        // bytes of a read that straddle blocks
  int64 max_readfd_length_;
  bool pending_line_feed_;

  DISALLOW_COPY_AND_ASSIGN(IOBuffer);
};

#endif  // IOBUFFER_IOBUFFER_H_
