#include "base/proc_maps_iterator.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/procfs.h"

ProcMapsIterator::ProcMapsIterator(pid_t pid) {
  dynamic_buffer_ = new Buffer;
  Init(pid, dynamic_buffer_);
}

ProcMapsIterator::ProcMapsIterator(pid_t pid, Buffer* buffer) {
  dynamic_buffer_ = nullptr;
  Init(pid, buffer);
}

void ProcMapsIterator::Init(pid_t pid, Buffer* buffer) {
  pid_ = pid;
  ibuf_ = buffer->buf_;
  stext_ = etext_ = nextline_ = ibuf_;
  ebuf_ = ibuf_ + Buffer::kBufSize - 1;
  flags_[0] = '\0';
  // The name is built in the buffer, which the first read overwrites.
  ConstructFilename("/proc/%d/task/%d/maps", pid, ibuf_, Buffer::kBufSize);
  do {
    fd_ = open(ibuf_, O_RDONLY);
  } while (fd_ < 0 && errno == EINTR);
}

ProcMapsIterator::~ProcMapsIterator() {
  if (fd_ >= 0) {
    while (close(fd_) < 0 && errno == EINTR) {
    }
  }
  delete dynamic_buffer_;
}

bool ProcMapsIterator::Next(unsigned long long* start, unsigned long long* end,
                            char** flags, unsigned long long* offset,
                            long long* inode, char** filename) {
  return NextExt(start, end, flags, offset, inode, filename, nullptr);
}

bool ProcMapsIterator::NextExt(unsigned long long* start, unsigned long long* end,
                               char** flags, unsigned long long* offset,
                               long long* inode, char** filename,
                               unsigned long* dev) {
  do {
    stext_ = nextline_;
    char* newline = static_cast<char*>(memchr(stext_, '\n', etext_ - stext_));
    if (newline == nullptr) {
      // Only a partial line is left: move it to the front and refill.
      const size_t count = etext_ - stext_;
      memmove(ibuf_, stext_, count);
      stext_ = ibuf_;
      etext_ = ibuf_ + count;
      ssize_t n = 0;
      while (etext_ < ebuf_) {
        n = read(fd_, etext_, ebuf_ - etext_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        etext_ += n;
      }
      if (n == 0 && etext_ < ebuf_) memset(etext_, 0, ebuf_ - etext_);
      *etext_ = '\n';  // the sentinel: a newline is always found
      newline = static_cast<char*>(memchr(stext_, '\n', etext_ + 1 - stext_));
    }
    *newline = '\0';
    nextline_ = newline + (newline < etext_ ? 1 : 0);

    unsigned long long tmp_start, tmp_end, tmp_offset;
    long long tmp_inode;
    unsigned int major, minor;
    int filename_offset = 0;
    if (start == nullptr) start = &tmp_start;
    if (end == nullptr) end = &tmp_end;
    if (offset == nullptr) offset = &tmp_offset;
    if (inode == nullptr) inode = &tmp_inode;
    if (sscanf(stext_, "%llx-%llx %4s %llx %x:%x %lld %n", start, end, flags_,
               offset, &major, &minor, inode, &filename_offset) == 7) {
      const size_t length = strlen(stext_);
      if (filename_offset == 0 || static_cast<size_t>(filename_offset) > length) {
        filename_offset = static_cast<int>(length);
      }
      if (flags != nullptr) *flags = flags_;
      if (filename != nullptr) *filename = stext_ + filename_offset;
      if (dev != nullptr) *dev = minor | (static_cast<unsigned long>(major) << 8);
      return true;
    }
  } while (etext_ > ibuf_);
  return false;
}

int ProcMapsIterator::FormatLine(char* buffer, int bufsize, unsigned long long start,
                                 unsigned long long end, const char* flags,
                                 unsigned long long offset, long long inode,
                                 const char* filename, unsigned long dev) {
  const bool has = flags != nullptr;
  const char r = has && flags[0] == 'r' ? 'r' : '-';
  const char w = has && flags[0] != '\0' && flags[1] == 'w' ? 'w' : '-';
  const char x = has && flags[0] != '\0' && flags[1] != '\0' && flags[2] == 'x' ? 'x' : '-';
  const bool has_fourth =
      has && flags[0] != '\0' && flags[1] != '\0' && flags[2] != '\0' && flags[3] != '\0';
  const char p = has_fourth && flags[3] != 'p' ? '-' : 'p';
  const int written = snprintf(buffer, bufsize,
                               "%08llx-%08llx %c%c%c%c %08llx %02x:%02x %-11lld %s\n",
                               start, end, r, w, x, p, offset,
                               static_cast<unsigned>(dev >> 8),
                               static_cast<unsigned>(dev & 0xff), inode, filename);
  return written < 0 || written >= bufsize ? 0 : written;
}
