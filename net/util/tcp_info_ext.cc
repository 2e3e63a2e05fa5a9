#include "net/util/tcp_info_ext.h"

#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/once.h"
#include "base/vlog_is_on.h"
#include "net/util/socket_calls.h"

namespace netutil {
namespace {

TavrelOnceType g_tavrel_tcp_info_ext_version_once_control = TAVREL_ONCE_INIT;
// Written once by the probe, under the once-control; read after it.
int g_tcp_info_ext_version = 0;

void InitCheckForTavrelTCPIEVersion() {
  const SocketCalls& calls = GetSocketCalls();
  const int fd = calls.socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) {
    PLOG(ERROR) << "socket: creating one-time socket for TCP_INFO_EXT test";
    return;
  }
  // The socket is not connected: only the length the kernel reports tells.
  char record[kTcpInfoExtSizes[3]];
  socklen_t length = sizeof(record);
  if (calls.getsockopt(fd, IPPROTO_TCP, kTcpInfoExt, record, &length) != 0) {
    if (errno == ENOPROTOOPT) {
      LOG(INFO) << "Warning: Could not getsockopt TCP_INFO_EXT: "
                << "not supported by kernel";
    } else {
      const int error = errno;
      PLOG(ERROR) << "Got errno = " << error
                  << " while attempting initial getsockopt(TCP_INFO_EXT)";
    }
  } else {
    int version = 0;
    for (int v = 4; v >= 1; --v) {
      if (length >= static_cast<socklen_t>(kTcpInfoExtSizes[v - 1])) {
        version = v;
        break;
      }
    }
    if (version == 0) {
      LOG(WARNING) << "getsockopt(TCP_INFO_EXT) reported unexpected "
                   << "tcp_info_ext size " << length;
    } else {
      VLOG(2) << "kernel supports getsockopt(TCP_INFO_EXT) version " << version;
    }
    g_tcp_info_ext_version = version;
  }
  close(fd);
}

}  // namespace

int TavrelTcpInfoExtVersion() {
  TavrelOnceInit(&g_tavrel_tcp_info_ext_version_once_control, &InitCheckForTavrelTCPIEVersion);
  return g_tcp_info_ext_version;
}

bool TavrelTcpInfoExtSupported() { return TavrelTcpInfoExtVersion() > 0; }

}  // namespace netutil
