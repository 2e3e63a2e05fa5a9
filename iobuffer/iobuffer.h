// IOBuffer: the input and output buffer of connections, a byte queue with
// a read end. Bytes are appended at the end and taken from the read end;
// the bytes of the latest read stay available for one Unread(), and
// everything before them is dropped at the next read.
//
//   IOBuffer buffer;
//   buffer.WriteString("GET / HTTP/1.0\r\n");
//   StringPiece all = buffer.ReadAtMost(-1);   // consumes them
//   buffer.Unread();                           // gives them back
//
// One thread at a time.
#ifndef IOBUFFER_IOBUFFER_H_
#define IOBUFFER_IOBUFFER_H_

#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "strings/stringpiece.h"

class IOBuffer {
 public:
  IOBuffer();

  // The number of unread bytes.
  int64 Length() const { return static_cast<int64>(data_.size() - readpos_); }

  // Consumes min(max, Length()) bytes (all of them for a negative max) and
  // returns them as one view, valid until the buffer changes.
  StringPiece ReadAtMost(int64 max);

  // Gives back the bytes of the latest read.
  void Unread();

  // Appends the bytes at the write end.
  void WriteString(StringPiece s);

 private:
  // Drops the bytes before the read position and remembers n as the
  // length of the latest read.
  void SetLastRead(int64 n);

  std::string data_;
  size_t readpos_;   // offset of the read end in data_
  int64 last_read_;  // the latest read, which Unread() gives back

  DISALLOW_COPY_AND_ASSIGN(IOBuffer);
};

#endif  // IOBUFFER_IOBUFFER_H_
