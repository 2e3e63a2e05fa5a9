#include "net/util/pick_unused_port.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <map>
#include <set>

#include "base/commandlineflags.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/strerror.h"
#include "base/vlog_is_on.h"
#include "net/util/ipaddress.h"
#include "net/util/socket_calls.h"
#include "net/util/socketinfo.h"
#include "strings/strcat.h"
#include "util/random/acmrandom.h"

DEFINE_int32(num_random_ports_to_pick, 100,
             "Number of random ports to try in PickUnusedPort before trying port 0 and then "
             "giving up.");

namespace {

constexpr double kPortExpirySeconds = 60.0;
constexpr int kFirstCandidatePort = 32768;
constexpr int kCandidatePorts = 27232;  // 32768 to 59999
constexpr char kDefaultPortServerAddress[] = "@tavrel-unittest-portserver";
constexpr int kUnixPathMax = 108;
// A port server that has not answered by then never will: the exchange
// gives up rather than hang its caller.
constexpr base::Duration kDefaultPortServerTimeout = base::Seconds(30);

Mutex port_mu;
std::map<int, double>* used_ports = nullptr;             // guarded by port_mu
std::set<int>* ports_obtained_from_portserver = nullptr;  // guarded by port_mu
std::list<int>* recycled_ports = nullptr;                 // guarded by port_mu
ACMRandom* rnd = nullptr;                                 // guarded by port_mu
base::Time (*clock_now)() = &base::Now;                   // guarded by port_mu
// In milliseconds; relaxed: a test's setting needs no other ordering.
std::atomic<int64> port_server_timeout_ms{base::ToInt64Milliseconds(kDefaultPortServerTimeout)};

void CloseOrDie(int fd) { PCHECK(close(fd) == 0) << "close(fd)"; }

// The candidates of the local picker: num_random_ports_to_pick random
// ports (which may repeat), then 0 for a kernel-chosen one, then the end.
class PortIterator {
 public:
  PortIterator() { Next(); }
  bool Done() const { return done_; }
  int port() const {
    CHECK(!done_);
    return port_;
  }
  void Next() {
    CHECK(!done_);
    if (count_ < FLAGS_num_random_ports_to_pick) {
      ++count_;
      MutexLock lock(&port_mu);
      if (rnd == nullptr) rnd = new ACMRandom(ACMRandom::HostnamePidTimeSeed());
      port_ = kFirstCandidatePort + rnd->Uniform(kCandidatePorts);
    } else if (port_ != 0) {
      port_ = 0;
    } else {
      done_ = true;
    }
  }

 private:
  int count_ = 0;
  int port_ = -1;
  bool done_ = false;
};

// Binds (and for TCP listens on) *port for each family that has sockets.
bool IsPortAvailableHelper(int* port, bool is_tcp, std::string* error) {
  CHECK(*port >= 0);
  const netutil::SocketCalls& calls = netutil::GetSocketCalls();
  bool any_socket = false;
  int socket_errno = 0;
  for (const IPAddress& any : {IPAddress::Any6(), IPAddress::Any4()}) {
    const int fd = calls.socket(any.address_family(), is_tcp ? SOCK_STREAM : SOCK_DGRAM,
                                is_tcp ? IPPROTO_TCP : 0);
    if (fd < 0) {
      socket_errno = errno;
      continue;
    }
    any_socket = true;
    const int one = 1;
    if (calls.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
      *error = "setsockopt: " + StrError(errno);
      CloseOrDie(fd);
      return false;
    }
    const SocketAddress address(any, static_cast<uint16>(*port));
    sockaddr_storage storage;
    CHECK(SocketAddressToFamily(AF_UNSPEC, address, &storage, nullptr));
    if (calls.bind(fd, reinterpret_cast<const sockaddr*>(&storage), sizeof(storage)) != 0) {
      *error = StrCat("bind(", address.ToString(), "): ", StrError(errno));
      CloseOrDie(fd);
      return false;
    }
    SocketAddress self;
    if (GetSocketSelf(fd, &self) != 0) {
      *error = "getsockname: " + StrError(errno);
      CloseOrDie(fd);
      return false;
    }
    const int actual_port = self.port();
    CHECK(actual_port > 0);
    if (*port != 0) {
      CHECK(*port == actual_port);
    } else {
      *port = actual_port;
    }
    if (is_tcp && listen(fd, 1) != 0) {
      *error = "listen: " + StrError(errno);
      CloseOrDie(fd);
      return false;
    }
    CloseOrDie(fd);
  }
  if (!any_socket) {
    *error = "socket: " + StrError(socket_errno);
    return false;
  }
  return true;
}

bool IsPortAvailableForAllProtocols(int port, std::string* error) {
  CHECK(port > 0);
  return IsPortAvailable(&port, false, error) && IsPortAvailable(&port, true, error);
}

int PickRecycledPort() {
  MutexLock lock(&port_mu);
  if (recycled_ports == nullptr) return 0;
  for (auto it = recycled_ports->begin(); it != recycled_ports->end(); ++it) {
    std::string error;
    if (IsPortAvailableForAllProtocols(*it, &error)) {
      const int port = *it;
      recycled_ports->erase(it);
      return port;
    }
    LOG(WARNING) << "Recycled port is not available: " << error;
  }
  return 0;
}

// The name of the port server's socket.
std::string PortServerAddress() {
  const char* env = getenv("PORTSERVER_ADDRESS");
  return env == nullptr || *env == '\0' ? kDefaultPortServerAddress : env;
}

// Reads the reply into buffer (size - 1 bytes at most) with one read,
// after waiting at most the exchange's timeout for it; -1 with errno
// ETIMEDOUT when the server stays silent.
ssize_t ReadReply(int fd, char* buffer, size_t size) {
  pollfd p = {fd, POLLIN, 0};
  const int timeout_ms = static_cast<int>(port_server_timeout_ms.load(std::memory_order_relaxed));
  int ready;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) errno = ETIMEDOUT;
  if (ready <= 0) return -1;
  ssize_t n;
  do {
    n = read(fd, buffer, size - 1);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The port a reply names: a decimal number after optional white space,
// whatever follows it ignored; 0 unless the number is a port (1 to 65535).
int ParsePortServerReply(const char* reply) {
  char* end;
  errno = 0;
  const long number = strtol(reply, &end, 10);
  if (end == reply || errno == ERANGE || number < 1 || number > 65535) return 0;
  return static_cast<int>(number);
}

}  // namespace

bool IsPortAvailable(int* port, bool is_tcp, std::string* error) {
  if (IsPortAvailableHelper(port, is_tcp, error)) return true;
  StrAppend(error, "; for ", is_tcp ? "TCP" : "UDP", " port ", *port);
  VLOG(1) << "Port not available: " << *error;
  return false;
}

bool MarkPortUsed(int port) {
  MutexLock lock(&port_mu);
  const double now = base::ToWallTime(clock_now());
  if (used_ports == nullptr) used_ports = new std::map<int, double>;
  const auto it = used_ports->find(port);
  if (it == used_ports->end() || now > it->second + kPortExpirySeconds) {
    (*used_ports)[port] = now;
    return true;
  }
  return false;
}

int PickUnusedPort_NoServer(std::string* error) {
  bool is_tcp = true;
  for (PortIterator it; !it.Done(); it.Next()) {
    int port = it.port();
    if (!IsPortAvailable(&port, is_tcp, error)) continue;
    CHECK(port > 0);
    if (!IsPortAvailable(&port, !is_tcp, error)) {
      // The next candidate starts with the protocol that just failed.
      is_tcp = !is_tcp;
      continue;
    }
    if (MarkPortUsed(port)) {
      error->clear();
      return port;
    }
    VLOG(1) << "Port already marked as busy: " << port;
  }
  if (error->empty()) *error = "could not allocate port after all trials";
  LOG(ERROR) << *error;
  return -1;
}

int PickUnusedPort(std::string* error) {
  CHECK(error);
  error->clear();
  if (getenv("PORTSERVER_ADDRESS") == nullptr) return PickUnusedPort_NoServer(error);
  if (const int port = PickRecycledPort()) return port;
  if (const int port = GetPortFromPortServer()) return port;
  MutexLock lock(&port_mu);
  if (ports_obtained_from_portserver != nullptr && !ports_obtained_from_portserver->empty()) {
    *error = StrCat("portserver configured, but couldn't get a port from it; ",
                    "already got ", ports_obtained_from_portserver->size(), " ports and ",
                    recycled_ports == nullptr ? 0 : recycled_ports->size(),
                    " of those have been recycled; perhaps the pool is exhausted and/or the "
                    "recycled ports are not actually unused.");
  } else {
    *error = "portserver configured, but couldn't get a port from it";
  }
  LOG(ERROR) << *error;
  return -1;
}

int PickUnusedPortOrDie() {
  std::string error;
  const int port = PickUnusedPort(&error);
  CHECK(port > 0) << " PickUnusedPort: " << error;
  return port;
}

void RecycleUnusedPort(int port) {
  CHECK(port > 0);
  MutexLock lock(&port_mu);
  if (ports_obtained_from_portserver != nullptr && ports_obtained_from_portserver->count(port)) {
    LOG(INFO) << "Recycling port: " << port;
    if (recycled_ports == nullptr) recycled_ports = new std::list<int>;
    for (int waiting : *recycled_ports) {
      if (waiting == port) LOG(FATAL) << "Port was double-recycled: " << port;
    }
    recycled_ports->push_back(port);
  } else {
    VLOG(1) << "Not recycling ephemeral port: " << port;
  }
}

int GetPortFromPortServer() {
  const std::string name = PortServerAddress();
  const size_t limit = name[0] == '@' ? kUnixPathMax : kUnixPathMax - 1;
  if (name.size() > limit) {
    LOG(INFO) << "portserver address " << name << " exceeds UNIX_PATH_MAX";
    return 0;
  }
  sockaddr_un address;
  memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, name.data(), name.size());
  if (name[0] == '@') address.sun_path[0] = '\0';
  const socklen_t length = static_cast<socklen_t>(sizeof(address.sun_family) + name.size());

  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    PLOG(ERROR) << "socket(PF_UNIX, SOCK_STREAM, 0)";
    return 0;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    CloseOrDie(fd);
    return 0;
  }
  char request[32];
  const int request_length = snprintf(request, sizeof(request), "%d\n", getpid());
  ssize_t written;
  do {
    written = write(fd, request, request_length);
  } while (written < 0 && errno == EINTR);
  if (written < request_length) {
    PLOG(INFO) << "write to portserver returned " << written;
    CloseOrDie(fd);
    return 0;
  }
  char reply[512];
  const ssize_t n = ReadReply(fd, reply, sizeof(reply));
  if (n <= 0) {
    if (n < 0) {
      PLOG(INFO) << "read from portserver failed";
    } else {
      LOG(INFO) << "empty response from portserver";
    }
    CloseOrDie(fd);
    return 0;
  }
  reply[n] = '\0';
  const int port = ParsePortServerReply(reply);
  if (port == 0) {
    LOG(INFO) << "bad response from portserver: " << reply;
  } else {
    VLOG(1) << "portserver gave us port " << port;
    MutexLock lock(&port_mu);
    if (ports_obtained_from_portserver == nullptr) ports_obtained_from_portserver = new std::set<int>;
    ports_obtained_from_portserver->insert(port);
  }
  CloseOrDie(fd);
  return port;
}

void SetPortPickerClockForTesting(base::Time (*now)()) {
  MutexLock lock(&port_mu);
  clock_now = now != nullptr ? now : &base::Now;
}

void SetPortServerTimeoutForTesting(base::Duration timeout) {
  port_server_timeout_ms.store(
      base::ToInt64Milliseconds(timeout == base::Duration() ? kDefaultPortServerTimeout : timeout),
      std::memory_order_relaxed);
}

int ParsePortServerReplyForTesting(const char* reply) { return ParsePortServerReply(reply); }
