#include "base/address_is_readable.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/atomicops.h"
#include "base/logging.h"

namespace base {
namespace {

// 0 until the first probe; see Pack.
AtomicWord pid_and_fds = 0;

}  // namespace

uint64_t Pack(uint64_t pid, uint64_t read_fd, uint64_t write_fd) {
  CHECK((read_fd >> 24) == 0 && (write_fd >> 24) == 0);
  return (pid << 48) | (read_fd << 24) | write_fd;
}

void Unpack(uint64_t word, int* pid, int* read_fd, int* write_fd) {
  *pid = static_cast<int>(word >> 48);
  *read_fd = static_cast<int>((word >> 24) & 0xffffff);
  *write_fd = static_cast<int>(word & 0xffffff);
}

bool AddressIsReadable(const void* address) {
  const int saved_errno = errno;
  const int pid = getpid() & 0xffff;
  bool readable;
  for (;;) {
    uint64_t word = static_cast<uint64_t>(subtle::Acquire_Load(&pid_and_fds));
    int word_pid, read_fd, write_fd;
    Unpack(word, &word_pid, &read_fd, &write_fd);
    while (word_pid != pid) {
      // No pipe yet, or the one of the process this one was forked from.
      int p[2];
      PCHECK(pipe(p) == 0);
      fcntl(p[0], F_SETFD, FD_CLOEXEC);
      fcntl(p[1], F_SETFD, FD_CLOEXEC);
      const uint64_t new_word = Pack(static_cast<uint64_t>(pid), p[0], p[1]);
      const AtomicWord found = subtle::Acquire_CompareAndSwap(
          &pid_and_fds, static_cast<AtomicWord>(word), static_cast<AtomicWord>(new_word));
      if (found == static_cast<AtomicWord>(word)) {
        word = new_word;
      } else {
        // Another thread made one first.
        close(p[0]);
        close(p[1]);
        word = static_cast<uint64_t>(found);
      }
      Unpack(word, &word_pid, &read_fd, &write_fd);
    }

    long n;
    errno = 0;
    do {
      n = syscall(SYS_write, write_fd, address, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
      // Take the byte back so that the pipe never fills.
      char byte;
      long r;
      do {
        r = syscall(SYS_read, read_fd, &byte, 1);
      } while (r < 0 && errno == EINTR);
    }
    if (errno == EBADF) {
      // Somebody closed the descriptors: make a new pipe.
      subtle::Release_CompareAndSwap(&pid_and_fds, static_cast<AtomicWord>(word), 0);
      continue;
    }
    readable = n == 1;
    break;
  }
  errno = saved_errno;
  return readable;
}

}  // namespace base
