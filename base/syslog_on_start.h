// The start-up report: once per start-up the process tells the site's
// tool-logging daemon (over an abstract Unix socket whose peer is checked
// by executable path) which program started, built when, by whom, where
// and with which arguments; when the daemon is not there, the system log
// gets the report at most once a day per program and user (a stamp file
// under /tmp). Only hosts of the site's domain report. Also the plain
// syslog transport that the failure handler uses.
//
//   ToolLogProtoMap fields;
//   ToolLogProtoMapInsert(&fields, "log_path", "my/program");
//   SyslogOnStart(fields);
//
// Nothing here reports failure: a report that cannot be sent is dropped.
// Meant for the start-up thread; SendSyslog may be called from anywhere.
#ifndef BASE_SYSLOG_ON_START_H_
#define BASE_SYSLOG_ON_START_H_

#include <map>
#include <string>
#include <vector>

// Field names to their values, each value already encoded.
typedef std::map<std::string, std::vector<std::string>> ToolLogProtoMap;

// Appends a value to name: an integer in decimal; a text unchanged when it
// begins with '"' or '{', otherwise in double quotes (no escaping).
void ToolLogProtoMapInsert(ToolLogProtoMap* map, const std::string& name,
                           const std::string& value);
void ToolLogProtoMapInsert(ToolLogProtoMap* map, const std::string& name,
                           long long value);

// The report, rate-limited to once a day.
void SyslogOnStart(const ToolLogProtoMap& map);
void SyslogOnStart(const char* log_path, const char* language);
void SyslogOnStartWithRateLimit(const ToolLogProtoMap& map, int seconds);

// True when the stamp file of log_path is missing or older than seconds;
// it is then (re)written.
bool IsTimeToSyslog(const std::string& log_path, int seconds);

// Sends message to the system log socket.
bool SendSyslog(const char* message, bool blocking);

// When the flag syslog_on_start is set: reports this program (its name,
// build time and arguments) with SyslogOnStart.
void MaybeSyslogOnStart();

namespace base {
namespace internal {

ToolLogProtoMap AddDefaultsToProtoMap(const ToolLogProtoMap& map);

// " name:value" for every value, names in order; newlines become blanks.
std::string GetToolLogProtoString(const ToolLogProtoMap& map);

// Connects to path ("@..." for an abstract name) as a datagram socket,
// else as a stream socket, checks the peer's executable when
// expected_binary is set, and sends message (with its NUL on a stream).
// True when a socket was connected and accepted.
bool SendUnixSocketMessage(const char* path, const char* message, bool blocking,
                           const char* expected_binary);

// Whether the peer process of socket runs the program expected.
bool DoesSocketBinaryPathMatchExpectedPath(int socket, const char* expected);

// Test seam: the system log socket, the daemon's socket and the daemon's
// executable; the texts must outlive their use. Null restores the site's
// setting.
void SetSyslogEndpointsForTesting(const char* syslog_path, const char* daemon_socket,
                                  const char* daemon_binary);

}  // namespace internal
}  // namespace base

#endif  // BASE_SYSLOG_ON_START_H_
