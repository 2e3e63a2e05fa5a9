#include "base/syslog_on_start.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "base/build_data.h"
#include "base/commandlineflags_argv.h"
#include "base/failure_flags.h"
#include "base/site_settings.h"

namespace {

// Set only by tests, before reporting.
const char* syslog_path = nullptr;
const char* daemon_socket = nullptr;
const char* daemon_binary = nullptr;

const char* SyslogPath() { return syslog_path != nullptr ? syslog_path : "/dev/log"; }
const char* DaemonSocket() {
  return daemon_socket != nullptr ? daemon_socket : base::site::kToolLogSockaddrPath;
}
const char* DaemonBinary() {
  return daemon_binary != nullptr ? daemon_binary : base::site::kToolLogDaemonPath;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void ToolLogProtoMapInsert(ToolLogProtoMap* map, const std::string& name,
                           const std::string& value) {
  if (!value.empty() && (value[0] == '"' || value[0] == '{')) {
    (*map)[name].push_back(value);
  } else {
    (*map)[name].push_back("\"" + value + "\"");
  }
}

void ToolLogProtoMapInsert(ToolLogProtoMap* map, const std::string& name,
                           long long value) {
  char text[32];
  snprintf(text, sizeof text, "%lld", value);
  (*map)[name].push_back(text);
}

void SyslogOnStart(const ToolLogProtoMap& map) { SyslogOnStartWithRateLimit(map, 86400); }

void SyslogOnStart(const char* log_path, const char* language) {
  ToolLogProtoMap map;
  ToolLogProtoMapInsert(&map, "log_path", log_path);
  ToolLogProtoMapInsert(&map, "language", language);
  SyslogOnStart(map);
}

void SyslogOnStartWithRateLimit(const ToolLogProtoMap& map, int seconds) {
  ToolLogProtoMap full = base::internal::AddDefaultsToProtoMap(map);
  const auto log_path = full.find("log_path");
  if (log_path == full.end() || log_path->second.empty()) return;
  const std::string path_value = log_path->second[0];
  const auto host = full.find("host_name");
  if (host == full.end() || host->second.size() != 1) return;
  std::string host_name = host->second[0];
  if (host_name.size() >= 2 && host_name.front() == '"' && host_name.back() == '"') {
    host_name = host_name.substr(1, host_name.size() - 2);
  }
  const std::string suffix = base::site::kDomainSuffix;
  if (!EndsWith(host_name, suffix) || host_name.find(suffix) != host_name.size() - suffix.size()) {
    return;
  }
  const std::string to_daemon = "ToolLogProto " + base::internal::GetToolLogProtoString(full);
  if (base::internal::SendUnixSocketMessage(DaemonSocket(), to_daemon.c_str(), false,
                                            DaemonBinary())) {
    return;
  }
  if (!IsTimeToSyslog(path_value, seconds)) return;
  full.erase("argv");
  const std::string to_syslog = "<38>ToolLogProto wendrik_tag=pallock_inittavrel " +
                                base::internal::GetToolLogProtoString(full);
  SendSyslog(to_syslog.c_str(), false);
}

bool IsTimeToSyslog(const std::string& log_path, int seconds) {
  char dir[64];
  snprintf(dir, sizeof dir, "/tmp/inittavrel_syslog_dir.%d", static_cast<int>(getuid()));
  char file[256];
  snprintf(file, sizeof file, "%s/%s", dir, log_path.c_str());
  for (char* p = file + strlen(dir) + 1; p < file + sizeof file && *p != '\0'; ++p) {
    if (!isalnum(*p) && !isspace(*p) && *p != '.' && *p != '-') *p = '_';
  }
  mkdir(dir, 0700);
  struct stat st;
  if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 07777) != 0700) {
    return false;
  }
  if (stat(file, &st) == 0 && st.st_mtime >= time(nullptr) - seconds) return false;
  const int fd = open(file, O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool SendSyslog(const char* message, bool blocking) {
  return base::internal::SendUnixSocketMessage(SyslogPath(), message, blocking, nullptr);
}

void MaybeSyslogOnStart() {
  if (!FLAGS_syslog_on_start) return;
  const char* candidates[] = {BuildData::TargetName(), BuildData::BuildDepotPath(),
                              BuildData::BuildTarget(), ProgramInvocationName()};
  const char* log_path = "";
  for (const char* candidate : candidates) {
    if (candidate != nullptr && candidate[0] != '\0') {
      log_path = candidate;
      break;
    }
  }
  ToolLogProtoMap map;
  ToolLogProtoMapInsert(&map, "log_path", log_path);
  ToolLogProtoMapInsert(&map, "build_timestamp", BuildData::TimestampAsInt());
  const std::vector<std::string>& argv = GetArgvs();
  for (size_t i = 1; i < argv.size(); ++i) ToolLogProtoMapInsert(&map, "argv", argv[i]);
  SyslogOnStart(map);
}

namespace base {
namespace internal {

ToolLogProtoMap AddDefaultsToProtoMap(const ToolLogProtoMap& map) {
  ToolLogProtoMap defaults;
  char host[1024];
  if (gethostname(host, sizeof host) != 0) host[0] = '\0';
  host[sizeof host - 1] = '\0';
  ToolLogProtoMapInsert(&defaults, "host_name", host);
  ToolLogProtoMapInsert(&defaults, "log_timestamp", static_cast<long long>(time(nullptr)));
  ToolLogProtoMapInsert(&defaults, "uid", static_cast<long long>(getuid()));
  ToolLogProtoMapInsert(&defaults, "language", "cpp");
  ToolLogProtoMapInsert(&defaults, "tool_type", "cmdline");
  ToolLogProtoMapInsert(&defaults, "logger", "syslog_cpp");
  ToolLogProtoMap full = map;
  for (const auto& field : defaults) full.insert(field);  // the caller's values win
  return full;
}

std::string GetToolLogProtoString(const ToolLogProtoMap& map) {
  std::string text;
  for (const auto& [name, values] : map) {
    for (const std::string& value : values) text += " " + name + ":" + value;
  }
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

bool SendUnixSocketMessage(const char* path, const char* message, bool blocking,
                           const char* expected_binary) {
  if (path == nullptr || path[0] == '\0') return false;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  const socklen_t length =
      static_cast<socklen_t>(strlen(address.sun_path) + sizeof address.sun_family);
  if (path[0] == '@') address.sun_path[0] = '\0';
  int fd = -1;
  int type = 0;
  for (int candidate : {SOCK_DGRAM, SOCK_STREAM}) {
    fd = socket(AF_UNIX, candidate, 0);
    if (fd < 0) continue;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), length) == 0) {
      type = candidate;
      break;
    }
    close(fd);
    fd = -1;
  }
  if (fd < 0) return false;
  if (expected_binary != nullptr && !DoesSocketBinaryPathMatchExpectedPath(fd, expected_binary)) {
    close(fd);
    return false;
  }
  size_t left = strlen(message) + (type == SOCK_STREAM ? 1 : 0);
  const char* next = message;
  const int flags = MSG_NOSIGNAL | (blocking ? 0 : MSG_DONTWAIT);
  for (;;) {
    const ssize_t sent = send(fd, next, left, flags);
    if (sent > 0) {
      next += sent;
      left -= sent;
      if (left == 0) break;
      continue;
    }
    if (sent < 0 && (!blocking || errno != EINTR)) break;
    if (sent == 0) break;
  }
  close(fd);
  return true;
}

bool DoesSocketBinaryPathMatchExpectedPath(int socket, const char* expected) {
  struct ucred peer;
  socklen_t length = sizeof peer;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      length != sizeof peer) {
    return false;
  }
  char name[64];
  snprintf(name, sizeof name, "/proc/%d/cmdline", static_cast<int>(peer.pid));
  FILE* f = fopen(name, "r");
  if (f == nullptr) return false;
  char cmdline[4096];
  const bool read = fgets(cmdline, sizeof cmdline, f) != nullptr;
  fclose(f);
  return read && strcmp(cmdline, expected) == 0;
}

void SetSyslogEndpointsForTesting(const char* syslog, const char* daemon,
                                  const char* binary) {
  syslog_path = syslog;
  daemon_socket = daemon;
  daemon_binary = binary;
}

}  // namespace internal
}  // namespace base
