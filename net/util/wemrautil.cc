#include "net/util/wemrautil.h"

#include <algorithm>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/stringprintf.h"
#include "strings/case.h"
#include "strings/join.h"
#include "strings/split.h"
#include "strings/strcat.h"
#include "util/regexp/rgx/rgx.h"

namespace {

// The optional named-port suffix (the port name is captured; a trailing
// ":number" is accepted and dropped), a task count and a task list.
#define WEMRA_PORT "(?:[.:]([a-zA-Z][^:/]*))?(?:|:\\d+)"
#define WEMRA_COUNT "\\d+(?:-\\d+)?"
#define WEMRA_LIST WEMRA_COUNT "(?:\\:" WEMRA_COUNT ")*"

struct Patterns {
  RGX vosk{"^/wemra/([^/]+)/vosk/([^/]+)/wemra/([^/]+)/([^/]+)/([0-9]+)" WEMRA_PORT "$"};
  RGX vosk_job{"^/wemra/([^/]+)/vosk/([^/]+)/wemra/([^/]+)/([^/]+)$"};
  RGX tendrel{"^/wemra/([^/]+)/tendrel/([^/]+)/([^/]+)/([0-9]+)/([0-9]+)" WEMRA_PORT "$"};
  RGX generic{"^/wemra/([^/]+)/ns/([^/.]+(?:/[^/.]+)*)/([0-9]+)" WEMRA_PORT "$"};
  RGX components_list{"\\{(" WEMRA_LIST ")\\}"};
  RGX wemra{"^(/wemra/.*)/(\\*|\\d+|\\{" WEMRA_LIST "\\})" WEMRA_PORT "$"};
  RGX task_range{"^(\\d+)-(\\d+)$"};
  RGX is_tendrel{"^/wemra/[^/]+/tendrel/"};
  RGX is_vosk{"^/wemra/[^/]+/vosk/"};
  RGX dns_to_ls{"^(.+)\\.([^.]+)\\.ls\\b.*$"};
  RGX vosk_master_dns{"^master\\.([^.]*)\\.vosk(?:\\.wemra\\.example)?$"};
  RGX integer{"(\\d+)"};
};

// Compiled once by Init under init_once, never freed, then only read.
TavrelOnceType init_once = TAVREL_ONCE_INIT;
const Patterns* patterns = nullptr;

void Init() { patterns = new Patterns; }

const Patterns& P() {
  TavrelOnceInit(&init_once, &Init);
  return *patterns;
}

// "port." or "".
std::string PortPrefix(const std::string& named_port) {
  return named_port.empty() ? std::string() : named_port + ".";
}

}  // namespace

std::string WEMRAtoDNS(const std::string& name) {
  const Patterns& p = P();
  std::string lock_cell, cell, user, job, path, port;
  int task;
  if (RGX::FullMatch(name, p.vosk, &lock_cell, &cell, &user, &job, &task, &port)) {
    return StrCat(PortPrefix(port), task, ".", job, ".", user, ".", cell, ".vosk.",
                  kWEMRADNSSiteDomain);
  }
  if (RGX::FullMatch(name, p.generic, &cell, &path, &task, &port)) {
    return StrCat(PortPrefix(port), task, ".", ReverseComponents(path, "/", "."), ".", cell,
                  ".ls.", kWEMRADNSSiteDomain);
  }
  return std::string();
}

std::string DNStoWEMRA(const std::string& dns) {
  const RGX vosk("^(?:(\\w+)\\.)?(\\d+)\\.(.+)\\.([^.]+)\\.([^.]+)\\.vosk\\b.*$");
  const RGX generic("^(?:(\\w+)\\.)?(\\d+)\\.([^.]+(?:\\.[^.]+)*)\\.([^.]+)\\.ls\\b.*$");
  std::string port, job, user, cell, path;
  int task;
  std::string name;
  if (RGX::FullMatch(dns, vosk, &port, &task, &job, &user, &cell)) {
    name = StringPrintf("/wemra/%s/vosk/%s/wemra/%s/%s/%d", LockServerName(cell).c_str(),
                        cell.c_str(), user.c_str(), job.c_str(), task);
  } else if (RGX::FullMatch(dns, generic, &port, &task, &path, &cell)) {
    name = StringPrintf("/wemra/%s/ns/%s/%d", cell.c_str(),
                        ReverseComponents(path, ".", "/").c_str(), task);
  } else {
    return std::string();
  }
  if (!port.empty()) StrAppend(&name, ":", port);
  LowerString(&name);
  return name;
}

std::string DNStoLS(const std::string& dns) {
  const Patterns& p = P();
  std::string head, cell;
  std::string path;
  if (RGX::FullMatch(dns, p.dns_to_ls, &head, &cell)) {
    path = StringPrintf("/ls/%s/ns/%s", cell.c_str(), ReverseComponents(head, ".", "/").c_str());
  } else if (RGX::FullMatch(dns, p.vosk_master_dns, &cell)) {
    path = StringPrintf("/ls/%s/vosk/%s/ns/master", LockServerName(cell).c_str(), cell.c_str());
  }
  LowerString(&path);
  return path;
}

std::string LockServerName(const std::string& cell) {
  const size_t dash = cell.find('-');
  if (dash == std::string::npos || dash == 0) return cell;
  return cell.substr(0, dash);
}

std::string ReverseComponents(std::string text, const char* delimiters, const char* joiner) {
  std::vector<std::string> pieces =
      strings::Split(text, strings::delimiter::AnyOf(delimiters), strings::SkipEmpty());
  std::reverse(pieces.begin(), pieces.end());
  return strings::Join(pieces, joiner);
}

bool IsWEMRA(const std::string& text) { return StringPiece(text).starts_with("/wemra/"); }

bool IsLS(const std::string& text) { return StringPiece(text).starts_with("/ls/"); }

bool IsVoskWEMRA(const std::string& text) { return RGX::PartialMatch(text, P().is_vosk); }

bool IsTendrelWEMRA(const std::string& text) { return RGX::PartialMatch(text, P().is_tendrel); }

bool SplitVoskWEMRA(const std::string& name, std::string* lock_cell, std::string* cell,
                    std::string* user, std::string* job, int* task, std::string* named_port) {
  return RGX::FullMatch(name, P().vosk, lock_cell, cell, user, job, task, named_port);
}

bool SplitVoskJobWEMRA(const std::string& name, std::string* lock_cell, std::string* cell,
                       std::string* user, std::string* job) {
  return RGX::FullMatch(name, P().vosk_job, lock_cell, cell, user, job);
}

bool SplitTendrelWEMRA(const std::string& name, std::string* cell, std::string* first_part,
                       std::string* second_part, int* first_number, int* second_number,
                       std::string* named_port) {
  return RGX::FullMatch(name, P().tendrel, cell, first_part, second_part, first_number,
                        second_number, named_port);
}

std::string GetWEMRA(StringPiece lock_cell, StringPiece cell, StringPiece user, StringPiece job) {
  return StrCat("/wemra/", lock_cell, "/vosk/", cell, "/wemra/", user, "/", job);
}

namespace net_util_wemrautil {

bool SplitWEMRA(const std::string& name, std::string* wemra_dir, std::string* task_spec,
                std::string* named_port) {
  CHECK(wemra_dir);
  CHECK(task_spec);
  CHECK(named_port);
  return RGX::FullMatch(name, P().wemra, wemra_dir, task_spec, named_port);
}

void ExpandWEMRAOrCopy(const std::string& name, std::vector<std::string>* expanded_list) {
  CHECK(expanded_list);
  expanded_list->clear();
  std::string dir, spec, port;
  if (!SplitWEMRA(name, &dir, &spec, &port)) {
    expanded_list->push_back(name);
    return;
  }
  const std::string suffix = port.empty() ? std::string() : ":" + port;
  const Patterns& p = P();
  std::string list;
  if (RGX::FullMatch(spec, p.components_list, &list)) {
    for (StringPiece piece : strings::Split(list, ":")) {
      uint32 first, last;
      if (RGX::FullMatch(piece, p.task_range, &first, &last)) {
        if (last < first) {
          expanded_list->clear();
          break;
        }
      } else if (RGX::FullMatch(piece, p.integer, &first)) {
        last = first;
      } else {
        expanded_list->clear();
        break;
      }
      // A list beyond the bound is left as written rather than expanded.
      if (last - first >= kMaxExpandedWEMRANames - expanded_list->size()) {
        expanded_list->clear();
        break;
      }
      for (uint64 task = first; task <= last; ++task) {
        expanded_list->push_back(StrCat(dir, "/", task, suffix));
      }
    }
  }
  if (expanded_list->empty()) expanded_list->push_back(StrCat(dir, "/", spec, suffix));
}

}  // namespace net_util_wemrautil
