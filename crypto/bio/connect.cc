// The connect BIO: a client socket that splits its host string, resolves,
// and connects at its first read, write or BIO_C_DO_STATE_MACHINE, blocking
// or not.
#include "crypto/bio/bio.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "crypto/bio/internal.h"
#include "crypto/buf/buf.h"
#include "crypto/err/err.h"

namespace {

typedef int (*connect_info_cb)(const BIO* bio, int state, int ret);

struct BIO_CONNECT {
  int state;             // BIO_CONN_S_
  char* param_hostname;  // owned
  char* param_port;      // owned, or null
  int nbio;              // connect without blocking
  struct sockaddr_storage them;
  socklen_t them_length;
  connect_info_cb info_callback;
};

}  // namespace

namespace crypto_internal {

bool SplitHostAndPort(char** out_host, char** out_port, const char* name) {
  const char* host;
  const char* port = nullptr;
  size_t host_len;
  *out_host = nullptr;
  *out_port = nullptr;

  if (name[0] == '[') {
    const char* close = strchr(name, ']');
    if (close == nullptr) return false;
    host = name + 1;
    host_len = static_cast<size_t>(close - host);
    if (close[1] == ':') {
      port = close + 2;
    } else if (close[1] != 0) {
      return false;
    }
  } else {
    const char* colon = strchr(name, ':');
    if (colon == nullptr || strchr(colon + 1, ':') != nullptr) {
      host = name;
      host_len = strlen(name);
    } else {
      host = name;
      host_len = static_cast<size_t>(colon - name);
      port = colon + 1;
    }
  }

  *out_host = BUF_strndup(host, host_len);
  if (*out_host == nullptr) return false;
  if (port == nullptr) return true;
  *out_port = BUF_strdup(port);
  if (*out_port == nullptr) {
    free(*out_host);
    *out_host = nullptr;
    return false;
  }
  return true;
}

}  // namespace crypto_internal

namespace {

// Pushes reason with "host=<host>:<port>" as its data.
void put_host_error(BIO_CONNECT* c, int reason, int line) {
  ERR_put_error(ERR_LIB_BIO, 0, reason, TESSEL_SOURCE_PATH, line);
  ERR_add_error_data(4, "host=", c->param_hostname, ":", c->param_port);
}

void set_connect_retry(BIO* bio, BIO_CONNECT* c) {
  BIO_set_flags(bio, BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
  c->state = BIO_CONN_S_BLOCKED_CONNECT;
  bio->retry_reason = BIO_RR_CONNECT;
}

int conn_state(BIO* bio, BIO_CONNECT* c) {
  int ret = -1;
  const connect_info_cb cb = c->info_callback;
  for (;;) {
    switch (c->state) {
      case BIO_CONN_S_BEFORE: {
        if (c->param_hostname == nullptr) {
          TESSEL_PUT_ERROR(BIO, BIO_R_NO_HOSTNAME_SPECIFIED);
          goto exit_loop;
        }
        if (c->param_port == nullptr) {
          char* host;
          char* port;
          if (!crypto_internal::SplitHostAndPort(&host, &port, c->param_hostname) ||
              port == nullptr) {
            free(host);
            TESSEL_PUT_ERROR(BIO, BIO_R_NO_PORT_SPECIFIED);
            ERR_add_error_data(2, "host=", c->param_hostname);
            goto exit_loop;
          }
          free(c->param_port);
          c->param_port = port;
          free(c->param_hostname);
          c->param_hostname = host;
        }
        if (!bio_ip_and_port_to_socket_and_addr(&bio->num, &c->them, &c->them_length,
                                                c->param_hostname, c->param_port)) {
          put_host_error(c, BIO_R_UNABLE_TO_CREATE_SOCKET, __LINE__);
          goto exit_loop;
        }
        if (c->nbio && !bio_socket_nbio(bio->num, 1)) {
          put_host_error(c, BIO_R_ERROR_SETTING_NBIO, __LINE__);
          goto exit_loop;
        }
        const int on = 1;
        ret = setsockopt(bio->num, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
        if (ret < 0) {
          TESSEL_PUT_ERROR(SYS, 0);
          put_host_error(c, BIO_R_KEEPALIVE, __LINE__);
          goto exit_loop;
        }
        BIO_clear_retry_flags(bio);
        ret = connect(bio->num, reinterpret_cast<const struct sockaddr*>(&c->them), c->them_length);
        if (ret < 0) {
          if (bio_fd_should_retry(ret)) {
            set_connect_retry(bio, c);
          } else {
            TESSEL_PUT_ERROR(SYS, 0);
            put_host_error(c, BIO_R_CONNECT_ERROR, __LINE__);
          }
          ret = -1;
          goto exit_loop;
        }
        c->state = BIO_CONN_S_OK;
        break;
      }
      case BIO_CONN_S_BLOCKED_CONNECT: {
        const int error = bio_sock_error(bio->num);
        if (error == 0) {
          c->state = BIO_CONN_S_OK;
          break;
        }
        if (crypto_internal::IsTemporaryErrno(error)) {
          set_connect_retry(bio, c);
          ret = -1;
        } else {
          BIO_clear_retry_flags(bio);
          TESSEL_PUT_ERROR(SYS, error);
          put_host_error(c, BIO_R_NBIO_CONNECT_ERROR, __LINE__);
          ret = 0;
        }
        goto exit_loop;
      }
      case BIO_CONN_S_OK:
        ret = 1;
        goto exit_loop;
      default:
        goto exit_loop;
    }
    if (cb != nullptr) {
      ret = cb(bio, c->state, ret);
      if (ret == 0) return 0;
    }
  }

exit_loop:
  if (cb != nullptr) ret = cb(bio, c->state, ret);
  return ret;
}

int conn_new(BIO* bio) {
  bio->init = 0;
  bio->num = -1;
  bio->flags = 0;
  bio->ptr = calloc(1, sizeof(BIO_CONNECT));
  return bio->ptr != nullptr;
}

void conn_close_socket(BIO* bio) {
  const BIO_CONNECT* c = static_cast<const BIO_CONNECT*>(bio->ptr);
  if (bio->num == -1) return;
  if (c->state == BIO_CONN_S_OK) shutdown(bio->num, SHUT_RDWR);
  close(bio->num);
  bio->num = -1;
}

int conn_free(BIO* bio) {
  BIO_CONNECT* c = static_cast<BIO_CONNECT*>(bio->ptr);
  if (bio->shutdown) conn_close_socket(bio);
  free(c->param_hostname);
  free(c->param_port);
  free(c);
  return 1;
}

int conn_read(BIO* bio, char* out, int outl) {
  BIO_CONNECT* c = static_cast<BIO_CONNECT*>(bio->ptr);
  if (c->state != BIO_CONN_S_OK) {
    const int ret = conn_state(bio, c);
    if (ret <= 0) return ret;
  }
  return crypto_internal::SocketRead(bio, out, outl);
}

int conn_write(BIO* bio, const char* in, int inl) {
  BIO_CONNECT* c = static_cast<BIO_CONNECT*>(bio->ptr);
  if (c->state != BIO_CONN_S_OK) {
    const int ret = conn_state(bio, c);
    if (ret <= 0) return ret;
  }
  return crypto_internal::SocketWrite(bio, in, inl);
}

int conn_puts(BIO* bio, const char* str) {
  return conn_write(bio, str, static_cast<int>(strlen(str)));
}

long conn_ctrl(BIO* bio, int cmd, long num, void* ptr) {
  BIO_CONNECT* c = static_cast<BIO_CONNECT*>(bio->ptr);
  switch (cmd) {
    case BIO_CTRL_RESET:
      c->state = BIO_CONN_S_BEFORE;
      conn_close_socket(bio);
      bio->flags = 0;
      return 0;
    case BIO_C_DO_STATE_MACHINE:
      if (c->state == BIO_CONN_S_OK) return 1;
      return conn_state(bio, c);
    case BIO_C_SET_CONNECT: {
      if (ptr == nullptr) return 1;
      bio->init = 1;
      char** target;
      if (num == 0) {
        target = &c->param_hostname;
      } else if (num == 1) {
        target = &c->param_port;
      } else {
        return 0;
      }
      char* copy = BUF_strdup(static_cast<const char*>(ptr));
      if (copy == nullptr) return 0;
      free(*target);
      *target = copy;
      return 1;
    }
    case BIO_C_SET_NBIO:
      c->nbio = static_cast<int>(num);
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
    case BIO_CTRL_GET_CALLBACK:
      if (ptr != nullptr) *static_cast<connect_info_cb*>(ptr) = c->info_callback;
      return 1;
    default:
      return 0;
  }
}

long conn_callback_ctrl(BIO* bio, int cmd, bio_info_cb fp) {
  BIO_CONNECT* c = static_cast<BIO_CONNECT*>(bio->ptr);
  if (cmd != BIO_CTRL_SET_CALLBACK) return 0;
  // The info callback travels as the generic function type (by way of
  // void (*)(), the conversion the language leaves well defined).
  c->info_callback = reinterpret_cast<connect_info_cb>(reinterpret_cast<void (*)()>(fp));
  return 1;
}

const BIO_METHOD kConnectMethod = {
    BIO_TYPE_CONNECT, "socket connect", conn_write, conn_read, conn_puts,
    nullptr,          conn_ctrl,        conn_new,   conn_free, conn_callback_ctrl,
};

}  // namespace

extern "C" {

const BIO_METHOD* BIO_s_connect(void) { return &kConnectMethod; }

BIO* BIO_new_connect(const char* host_and_optional_port) {
  BIO* bio = BIO_new(BIO_s_connect());
  if (bio == nullptr) return nullptr;
  if (!BIO_set_conn_hostname(bio, host_and_optional_port)) {
    BIO_free(bio);
    return nullptr;
  }
  return bio;
}

int BIO_set_conn_hostname(BIO* bio, const char* host_and_optional_port) {
  return static_cast<int>(
      BIO_ctrl(bio, BIO_C_SET_CONNECT, 0, const_cast<char*>(host_and_optional_port)));
}

int BIO_set_conn_port(BIO* bio, const char* port_str) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_CONNECT, 1, const_cast<char*>(port_str)));
}

int BIO_set_nbio(BIO* bio, int on) {
  return static_cast<int>(BIO_ctrl(bio, BIO_C_SET_NBIO, on, nullptr));
}

}  // extern "C"
