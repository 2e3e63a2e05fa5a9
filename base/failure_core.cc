#include "base/failure_core.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/coredump.h"
#include "base/failure_flags.h"
#include "base/process_state.h"
#include "base/raw_logging.h"

namespace base {
namespace internal {

struct sigaction old_signal_actions[65];

const void* PreviousHandlerFunction(int sig) {
  if (sig < 0 || sig >= 65) return nullptr;
  const struct sigaction& old = old_signal_actions[sig];
  if ((old.sa_flags & SA_SIGINFO) != 0) return reinterpret_cast<const void*>(old.sa_sigaction);
  if (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN) return nullptr;
  return reinterpret_cast<const void*>(old.sa_handler);
}

bool CallPreviousHandler(int sig, siginfo_t* info, void* context) {
  if (PreviousHandlerFunction(sig) == nullptr) return false;
  const struct sigaction& old = old_signal_actions[sig];
  if ((old.sa_flags & SA_SIGINFO) != 0) {
    old.sa_sigaction(sig, info, context);
  } else {
    old.sa_handler(sig);
  }
  return true;
}

int ConnectToCoredumpSocket(const char* socket_name) {
  struct sockaddr_un remote;
  RAW_CHECK(strlen(socket_name) < sizeof(remote.sun_path),
            "socket name too long; check length limit in FailureSignalHandler");
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  memset(&remote, 0, sizeof remote);
  remote.sun_family = AF_UNIX;
  const size_t name_len = strlen(socket_name);
  memcpy(remote.sun_path, socket_name, name_len);
  remote.sun_path[0] = '\0';
  const socklen_t len = static_cast<socklen_t>(name_len + sizeof(remote.sun_family));
  RAW_LOG(INFO, "Attempting to connect to coredump socket %s on fd %d", socket_name, fd);
  bool connected = connect(fd, reinterpret_cast<struct sockaddr*>(&remote), len) == 0;
  if (!connected && errno == EINPROGRESS) {
    struct pollfd p = {fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&p, 1, 5000);
    } while (ready < 0 && errno == EINTR);
    int error = -1;
    socklen_t error_len = sizeof error;
    connected = ready == 1 && (p.revents & POLLOUT) != 0 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_len) == 0 && error == 0;
  }
  if (connected) {
    struct ucred peer;
    socklen_t peer_len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_len) == 0 &&
        (peer.uid == 0 || peer.uid == getuid())) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    }
  }
  close(fd);
  return -1;
}

bool DumpCore(int sig, siginfo_t* info, void* context, const char* core_name, int core_fd) {
  if (CallPreviousHandler(sig, info, context)) return false;
  const struct rlimit no_core = {0, 0};
  if (GetNoCoreOnError()) {
    setrlimit(RLIMIT_CORE, &no_core);
    return true;
  }
  if (!FLAGS_userspace_coredumper) return false;
  struct rlimit limit;
  if (FLAGS_allow_kernel_coredumps) {
    getrlimit(RLIMIT_CORE, &limit);
  } else {
    limit = *GetSavedCoreLimit();
  }
  if (FLAGS_userspace_coredumper_limit_mb != -1 && limit.rlim_cur != 0) {
    limit.rlim_cur = static_cast<rlim_t>(FLAGS_userspace_coredumper_limit_mb) * 1048576;
  }
  if (FLAGS_alarm_on_failure) alarm(FLAGS_coredump_timeout + 3);
  CoreDumpParameters params;
  GetDefaultCoreDumpParametersInternal(&params, sizeof params);
  SetCoreDumpLimitedByPriority(&params, limit.rlim_cur);
  if (params.size < sizeof params) abort();
  params.max_dirty_bytes = FLAGS_userspace_coredumper_max_dirty_bytes;
  RAW_LOG(INFO, "Attempting to dump core");
  int result;
  if (core_name[0] == '@' && core_fd >= 0) {
    result = WriteCoreDumpToFD(&params, core_fd);
    RAW_LOG(INFO, "WriteCoreDumpToFD returns: %d", result);
    if (close(core_fd) != 0 && result == 0) {
      RAW_LOG(INFO, "Close of core dump fd failed with errno: %d", errno);
      result = -1;
    }
  } else {
    result = WriteCoreDumpWith(&params, core_name);
    RAW_LOG(INFO, "WriteCoreDumpWith returns: %d", result);
  }
  if (result != -1) setrlimit(RLIMIT_CORE, &no_core);
  if (FLAGS_alarm_on_failure) alarm(3);
  return result != -1;
}

}  // namespace internal
}  // namespace base
