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

int sock_puts(BIO* bio, const char* str) {
  return crypto_internal::SocketWrite(bio, str, static_cast<int>(strlen(str)));
}

long sock_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  return crypto_internal::DescriptorCtrl(bio, cmd, num, ptr, sock_free);
}

const BIO_METHOD kSocketMethod = {
    BIO_TYPE_SOCKET,
    "socket",
    crypto_internal::SocketWrite,
    crypto_internal::SocketRead,
    sock_puts,
    nullptr,
    sock_ctrl,
    sock_new,
    sock_free,
    nullptr,
};

}  // namespace

namespace crypto_internal {

int SocketRead(BIO* bio, char* out, int outl) {
  if (out == nullptr) return 0;
  bio_clear_socket_error(bio->num);
  const int ret = static_cast<int>(recv(bio->num, out, static_cast<size_t>(outl), 0));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_read(bio);
  return ret;
}

int SocketWrite(BIO* bio, const char* in, int inl) {
  bio_clear_socket_error(bio->num);
  const int ret = static_cast<int>(send(bio->num, in, static_cast<size_t>(inl), MSG_NOSIGNAL));
  BIO_clear_retry_flags(bio);
  if (ret <= 0 && bio_fd_should_retry(ret)) BIO_set_retry_write(bio);
  return ret;
}

}  // namespace crypto_internal

extern "C" {

const BIO_METHOD* BIO_s_socket(void) { return &kSocketMethod; }

BIO* BIO_new_socket(int fd, int close_flag) {
  BIO* ret = BIO_new(BIO_s_socket());
  if (ret == nullptr) return nullptr;
  BIO_set_fd(ret, fd, close_flag);
  return ret;
}

}  // extern "C"
