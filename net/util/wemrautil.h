// The names of the cluster's name service ("/wemra/..." paths): telling
// them apart, splitting and building them, expanding the task lists in
// them, and converting them to and from DNS names under the site domain
// (kWEMRADNSSiteDomain), plus DNS names of the lock service's namespace to
// "/ls/" paths.
//
//   WEMRAtoDNS("/wemra/ab/vosk/ab-x/wemra/u/j/3.http")
//       // "http.3.j.u.ab-x.vosk.wemra.example"
//   std::vector<std::string> names;
//   net_util_wemrautil::ExpandWEMRAOrCopy("/wemra/xx/ns/a/{1-3:7}", &names);
//
// Free functions, safe from any thread: the shared patterns are compiled
// once, on first use, and then only read.
#ifndef NET_UTIL_WEMRAUTIL_H_
#define NET_UTIL_WEMRAUTIL_H_

#include <string>
#include <vector>

#include "strings/stringpiece.h"

// The domain below which the "vosk" and "ls" zones lie; a reserved name
// (RFC 2606), so that no real host is ever named.
inline constexpr char kWEMRADNSSiteDomain[] = "wemra.example";

// The most names one task list may expand to; a longer list is left as
// written.
inline constexpr size_t kMaxExpandedWEMRANames = 100000;

// The DNS form of a cluster-task or generic name, or "".
std::string WEMRAtoDNS(const std::string& name);
// The name of a DNS form (lower-cased, a named port after ":"), or "".
std::string DNStoWEMRA(const std::string& dns);
// The "/ls/" path of a lock-service DNS name, or "".
std::string DNStoLS(const std::string& dns);
// The lock-service cell of a cluster cell: the part before its first "-".
std::string LockServerName(const std::string& cell);
// The pieces of text between any of delimiters, in reverse order, joined
// with joiner; empty pieces are dropped.
std::string ReverseComponents(std::string text, const char* delimiters, const char* joiner);

bool IsWEMRA(const std::string& text);
bool IsLS(const std::string& text);
bool IsVoskWEMRA(const std::string& text);
bool IsTendrelWEMRA(const std::string& text);

// Each returns whether the name has the form, and then fills the outputs;
// the named port is "" when absent.
bool SplitVoskWEMRA(const std::string& name, std::string* lock_cell, std::string* cell,
                    std::string* user, std::string* job, int* task, std::string* named_port);
bool SplitVoskJobWEMRA(const std::string& name, std::string* lock_cell, std::string* cell,
                       std::string* user, std::string* job);
bool SplitTendrelWEMRA(const std::string& name, std::string* cell, std::string* first_part,
                       std::string* second_part, int* first_number, int* second_number,
                       std::string* named_port);

// "/wemra/" lock_cell "/vosk/" cell "/wemra/" user "/" job, unvalidated.
std::string GetWEMRA(StringPiece lock_cell, StringPiece cell, StringPiece user, StringPiece job);

namespace net_util_wemrautil {

// A name ending in a task specification ("*", a number or a list such as
// {1-3:7}) and an optional named port: its directory, the specification
// and the port. No output may be null.
bool SplitWEMRA(const std::string& name, std::string* wemra_dir, std::string* task_spec,
                std::string* named_port);

// One name per task of a listed specification, with ":" and the port
// after each; otherwise (no name, "*", one number, a refused list) the
// name itself. expanded_list must not be null.
void ExpandWEMRAOrCopy(const std::string& name, std::vector<std::string>* expanded_list);

}  // namespace net_util_wemrautil

#endif  // NET_UTIL_WEMRAUTIL_H_
