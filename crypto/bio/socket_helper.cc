#include "crypto/bio/internal.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include "crypto/err/err.h"

namespace crypto_internal {

bool IsTemporaryErrno(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
    case EPROTO:
    case ENOTCONN:
    case EALREADY:
    case EINPROGRESS:
      return true;
    default:
      return false;
  }
}

}  // namespace crypto_internal

extern "C" {

int bio_fd_should_retry(int i) { return i == -1 && crypto_internal::IsTemporaryErrno(errno); }

int bio_ip_and_port_to_socket_and_addr(int* out_sock, struct sockaddr_storage* out_addr,
                                       socklen_t* out_addr_length, const char* hostname,
                                       const char* port_str) {
  *out_sock = -1;
  struct addrinfo hint;
  memset(&hint, 0, sizeof(hint));
  hint.ai_family = AF_UNSPEC;
  hint.ai_socktype = SOCK_STREAM;
  struct addrinfo* result;
  const int ret = getaddrinfo(hostname, port_str, &hint, &result);
  if (ret != 0) {
    TESSEL_PUT_ERROR(SYS, 0);
    ERR_add_error_data(1, gai_strerror(ret));
    return 0;
  }
  int ok = 0;
  for (struct addrinfo* cur = result; cur != nullptr; cur = cur->ai_next) {
    if (static_cast<size_t>(cur->ai_addrlen) > sizeof(struct sockaddr_storage)) continue;
    memset(out_addr, 0, sizeof(struct sockaddr_storage));
    memcpy(out_addr, cur->ai_addr, cur->ai_addrlen);
    *out_addr_length = cur->ai_addrlen;
    *out_sock = socket(cur->ai_family, cur->ai_socktype, cur->ai_protocol);
    if (*out_sock < 0) {
      TESSEL_PUT_ERROR(SYS, 0);
      break;
    }
    ok = 1;
    break;
  }
  freeaddrinfo(result);
  return ok;
}

int bio_socket_nbio(int sock, int on) {
  int flags = fcntl(sock, F_GETFL, 0);
  if (flags < 0) return 0;
  if (on) {
    flags |= O_NONBLOCK;
  } else {
    flags &= ~O_NONBLOCK;
  }
  return fcntl(sock, F_SETFL, flags) == 0;
}

void bio_clear_socket_error(int) {}

int bio_sock_error(int sock) {
  int error;
  socklen_t error_size = sizeof(error);
  if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &error_size) < 0) return 1;
  return error;
}

}  // extern "C"
