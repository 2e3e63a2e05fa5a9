// The socket BIO: recv and send on a connected socket.
#include "crypto/bio/bio.h"

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "crypto/bio/internal.h"

namespace {

int sock_new(BIO* bio) {
  bio->init = 0;
  bio->num = 0;
  bio->ptr = nullptr;
  bio->flags = 0;
  return 1;
}

int sock_free(BIO* bio) {
  if (bio->shutdown) {
    if (bio->init) close(bio->num);
    bio->init = 0;
    bio->flags = 0;
  }
  return 1;
}

int sock_read(BIO* bio, char* out, int outl) {
  if (out == nullptr) return 0;
  bio_clear_socket_error(bio->num);
  const int ret = static_cast<int>(recv(bio->num, out, static_cast<size_t>(outl), 0));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_read(bio);
  return ret;
}

int sock_write(BIO* bio, const char* in, int inl) {
  bio_clear_socket_error(bio->num);
  // A peer that went away gives EPIPE, not a signal that would end the
  // process.
  const int ret = static_cast<int>(send(bio->num, in, static_cast<size_t>(inl), MSG_NOSIGNAL));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_write(bio);
  return ret;
}

int sock_puts(BIO* bio, const char* str) {
  return sock_write(bio, str, static_cast<int>(strlen(str)));
}

long sock_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_C_SET_FD:
      sock_free(bio);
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

const BIO_METHOD kSocketMethod = {
    BIO_TYPE_SOCKET, "socket",  sock_write, sock_read, sock_puts,
    nullptr,         sock_ctrl, sock_new,   sock_free, nullptr,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_s_socket(void) { return &kSocketMethod; }

BIO* BIO_new_socket(int fd, int close_flag) {
  BIO* ret = BIO_new(BIO_s_socket());
  if (ret == nullptr) return nullptr;
  BIO_set_fd(ret, fd, close_flag);
  return ret;
}

}  // extern "C"
