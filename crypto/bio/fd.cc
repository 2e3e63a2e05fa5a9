// The descriptor BIO: read and write on a POSIX descriptor. Its gets reads
// a byte at a time and leaves the newline out.
#include "crypto/bio/bio.h"

#include <string.h>
#include <unistd.h>

#include "crypto/bio/internal.h"

namespace {

int fd_new(BIO* bio) {
  bio->num = -1;  // no descriptor yet
  return 1;
}

int fd_free(BIO* bio) {
  if (bio->shutdown) {
    if (bio->init) close(bio->num);
    bio->init = 0;
  }
  return 1;
}

int fd_read(BIO* bio, char* out, int outl) {
  const int ret = static_cast<int>(read(bio->num, out, static_cast<size_t>(outl)));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_read(bio);
  return ret;
}

int fd_write(BIO* bio, const char* in, int inl) {
  const int ret = static_cast<int>(write(bio->num, in, static_cast<size_t>(inl)));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_write(bio);
  return ret;
}

int fd_puts(BIO* bio, const char* str) { return fd_write(bio, str, static_cast<int>(strlen(str))); }

int fd_gets(BIO* bio, char* buf, int size) {
  if (size <= 0) return 0;
  char* ptr = buf;
  char* end = buf + size - 1;
  while (ptr < end && fd_read(bio, ptr, 1) > 0) {
    if (ptr[0] == '\n') break;
    ptr++;
  }
  ptr[0] = 0;
  return static_cast<int>(ptr - buf);
}

long fd_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_CTRL_RESET:
      num = 0;
      [[fallthrough]];
    case BIO_C_FILE_SEEK:
      if (!bio->init) return 0;
      return static_cast<long>(lseek(bio->num, num, SEEK_SET));
    case BIO_C_FILE_TELL:
    case BIO_CTRL_INFO:
      if (!bio->init) return 0;
      return static_cast<long>(lseek(bio->num, 0, SEEK_CUR));
    default:
      return crypto_internal::DescriptorCtrl(bio, cmd, num, ptr, fd_free);
  }
}

const BIO_METHOD kFdMethod = {
    BIO_TYPE_FD, "file descriptor", fd_write, fd_read, fd_puts,
    fd_gets,     fd_ctrl,           fd_new,   fd_free, nullptr,
};

}  // namespace

namespace crypto_internal {

long DescriptorCtrl(BIO* bio, int cmd, long num, void* ptr, int (*release)(BIO* bio)) {
  switch (cmd) {
    case BIO_C_SET_FD:
      release(bio);
      bio->num = *static_cast<int*>(ptr);
      bio->shutdown = static_cast<int>(num);
      bio->init = 1;
      return 1;
    case BIO_C_GET_FD:
      if (!bio->init) return -1;
      if (ptr != nullptr) *static_cast<int*>(ptr) = bio->num;
      return bio->num;
    case BIO_CTRL_GET_CLOSE:
      return bio->shutdown;
    case BIO_CTRL_SET_CLOSE:
      bio->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

}  // namespace crypto_internal

extern "C" {

const BIO_METHOD* BIO_s_fd(void) { return &kFdMethod; }

BIO* BIO_new_fd(int fd, int close_flag) {
  BIO* ret = BIO_new(BIO_s_fd());
  if (ret == nullptr) return nullptr;
  BIO_set_fd(ret, fd, close_flag);
  return ret;
}

int BIO_set_fd(BIO* bio, int fd, int close_flag) {
  return static_cast<int>(BIO_int_ctrl(bio, BIO_C_SET_FD, close_flag, fd));
}

int BIO_get_fd(BIO* bio, int* out_fd) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_GET_FD, 0, out_fd));
}

}  // extern "C"
