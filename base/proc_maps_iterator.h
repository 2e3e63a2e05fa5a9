// ProcMapsIterator walks the memory mappings of a process, one per call,
// from the kernel's maps file; FormatLine writes one mapping back in the
// same layout. With a caller-supplied Buffer nothing is allocated, so the
// failure path, the profilers and the leak checker can use it.
//
//   ProcMapsIterator::Buffer buffer;
//   ProcMapsIterator it(0, &buffer);
//   unsigned long long start, end, offset;
//   char* flags;
//   char* file;
//   while (it.Next(&start, &end, &flags, &offset, nullptr, &file)) ...
//
// An iterator is used by one thread; returned texts point into it and stay
// valid until the next call.
#ifndef BASE_PROC_MAPS_ITERATOR_H_
#define BASE_PROC_MAPS_ITERATOR_H_

#include <sys/types.h>

#include "base/macros.h"

class ProcMapsIterator {
 public:
  struct Buffer {
    static const size_t kBufSize = 5120;
    char buf_[kBufSize];
  };

  // Reads /proc/<pid>/task/<pid>/maps (pid 0: the calling process; the
  // procfs_prefix flag applies), into a buffer of its own or the caller's.
  explicit ProcMapsIterator(pid_t pid);
  ProcMapsIterator(pid_t pid, Buffer* buffer);
  ~ProcMapsIterator();

  // False when the maps file could not be opened.
  bool Valid() const { return fd_ != -1; }

  // Advances to the next well-formed line; false at the end. Each output
  // may be null. flags and filename point into the iterator; filename is
  // everything after the inode and its blanks (empty for anonymous
  // mappings).
  bool Next(unsigned long long* start, unsigned long long* end, char** flags,
            unsigned long long* offset, long long* inode, char** filename);
  // The same, and *dev gets minor | (major << 8).
  bool NextExt(unsigned long long* start, unsigned long long* end, char** flags,
               unsigned long long* offset, long long* inode, char** filename,
               unsigned long* dev);

  // Writes one maps line into buffer; the number of bytes written, or 0
  // when it does not fit.
  static int FormatLine(char* buffer, int bufsize, unsigned long long start,
                        unsigned long long end, const char* flags,
                        unsigned long long offset, long long inode,
                        const char* filename, unsigned long dev);

 private:
  void Init(pid_t pid, Buffer* buffer);

  char* ibuf_;    // the first byte of the buffer in use
  char* stext_;   // the first byte of the current line
  char* etext_;   // one past the last byte read
  char* nextline_;
  char* ebuf_;    // the buffer's last byte, kept for a sentinel newline
  int fd_;
  pid_t pid_;
  char flags_[10];
  Buffer* dynamic_buffer_;  // owned, or null with a caller's buffer

  DISALLOW_COPY_AND_ASSIGN(ProcMapsIterator);
};

#endif  // BASE_PROC_MAPS_ITERATOR_H_
