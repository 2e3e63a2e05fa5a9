// The operating system's random source: /dev/urandom, or a descriptor the
// program supplies, with an optional per-thread read-ahead buffer.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "crypto/rand/rand.h"
#include "crypto/thread.h"

namespace {

constexpr int kUnset = -2;  // "open the device"
constexpr size_t kBufferSize = 4096;

CRYPTO_STATIC_MUTEX requested_lock = CRYPTO_STATIC_MUTEX_INIT;
int urandom_fd_requested = kUnset;       // guarded by requested_lock
int urandom_buffering_requested = 0;     // guarded by requested_lock

CRYPTO_once_t once = CRYPTO_ONCE_INIT;
// Written once inside `once`, read without a lock after it.
int urandom_fd = kUnset;
int urandom_buffering = 0;

void init_once() {
  CRYPTO_STATIC_MUTEX_lock_read(&requested_lock);
  urandom_buffering = urandom_buffering_requested;
  int fd = urandom_fd_requested;
  CRYPTO_STATIC_MUTEX_unlock(&requested_lock);

  if (fd == kUnset) {
    do {
      fd = open("/dev/urandom", O_RDONLY);
    } while (fd == -1 && errno == EINTR);
  }
  if (fd < 0) abort();

  const int flags = fcntl(fd, F_GETFD);
  if (flags == -1) {
    // Descriptor flags may be missing where fcntl is emulated.
    if (errno != ENOSYS) abort();
  } else if (fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == -1) {
    abort();
  }
  urandom_fd = fd;
}

// Reads exactly len bytes; false at end of file or on an error.
bool read_full(int fd, uint8_t* out, size_t len) {
  while (len > 0) {
    ssize_t r;
    do {
      r = read(fd, out, len);
    } while (r == -1 && errno == EINTR);
    if (r <= 0) return false;
    out += r;
    len -= static_cast<size_t>(r);
  }
  return true;
}

// A thread's read-ahead buffer, in thread-local slot 2.
struct rand_buffer {
  size_t used;  // bytes already handed out; kBufferSize when empty
  uint8_t rand[kBufferSize];
};

rand_buffer* get_thread_local_buffer() {
  rand_buffer* buf =
      static_cast<rand_buffer*>(CRYPTO_get_thread_local(TESSEL_THREAD_LOCAL_URANDOM_BUF));
  if (buf != nullptr) return buf;
  buf = static_cast<rand_buffer*>(malloc(sizeof(rand_buffer)));
  if (buf == nullptr) return nullptr;
  buf->used = kBufferSize;
  if (!CRYPTO_set_thread_local(TESSEL_THREAD_LOCAL_URANDOM_BUF, buf, free)) return nullptr;
  return buf;
}

void read_from_buffer(rand_buffer* buf, uint8_t* out, size_t requested) {
  size_t remaining = kBufferSize - buf->used;
  while (requested > remaining) {
    memcpy(out, &buf->rand[buf->used], remaining);
    buf->used += remaining;
    out += remaining;
    requested -= remaining;
    if (!read_full(urandom_fd, buf->rand, kBufferSize)) abort();
    buf->used = 0;
    remaining = kBufferSize;
  }
  memcpy(out, &buf->rand[buf->used], requested);
  buf->used += requested;
}

}  // namespace

extern "C" {

void RAND_set_urandom_fd(int fd) {
  fd = dup(fd);
  if (fd < 0) abort();
  CRYPTO_STATIC_MUTEX_lock_write(&requested_lock);
  urandom_fd_requested = fd;
  CRYPTO_STATIC_MUTEX_unlock(&requested_lock);
  CRYPTO_once(&once, init_once);
  if (urandom_fd != fd) abort();  // the source was set up already
}

void RAND_enable_fork_unsafe_buffering(int fd) {
  if (fd >= 0) {
    fd = dup(fd);
    if (fd < 0) abort();
  } else {
    fd = kUnset;
  }
  CRYPTO_STATIC_MUTEX_lock_write(&requested_lock);
  urandom_buffering_requested = 1;
  urandom_fd_requested = fd;
  CRYPTO_STATIC_MUTEX_unlock(&requested_lock);
  CRYPTO_once(&once, init_once);
  if (urandom_buffering != 1 || (fd >= 0 && urandom_fd != fd)) abort();
}

void CRYPTO_sysrand(uint8_t* out, size_t requested) {
  if (requested == 0) return;
  CRYPTO_once(&once, init_once);
  if (urandom_buffering && requested < kBufferSize) {
    rand_buffer* buf = get_thread_local_buffer();
    if (buf != nullptr) {
      read_from_buffer(buf, out, requested);
      return;
    }
  }
  if (!read_full(urandom_fd, out, requested)) abort();
}

}  // extern "C"
