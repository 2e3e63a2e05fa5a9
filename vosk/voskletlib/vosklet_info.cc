#include "vosk/voskletlib/vosklet_info.h"

#include <stdlib.h>

#include <atomic>
#include <vector>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/stringprintf.h"
#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/split.h"
#include "util/regexp/rgx/rgx.h"

namespace vosk {

const char* const kEnvTaskStateCountMap = "VOSK_TASK_STATE_COUNT_MAP";
const char* const kEnvLastTaskRestartState = "VOSK_LAST_TASK_RESTART_STATE";
const char* const kEnvLastTaskRestartTime = "VOSK_LAST_TASK_RESTART_TIME";
const char* const kEnvLastTaskRestartText = "VOSK_LAST_TASK_RESTART_TEXT";
const char* const kEnvLastTaskFailureState = "VOSK_LAST_TASK_FAILURE_STATE";
const char* const kEnvLastTaskFailureTime = "VOSK_LAST_TASK_FAILURE_TIME";
const char* const kEnvLastTaskFailureText = "VOSK_LAST_TASK_FAILURE_TEXT";

namespace {

// The task's path in the cluster name service: lock-service cell, cell,
// user, job, task index.
const char kTaskWemraFormat[] = "/wemra/%s/vosk/%s/wemra/%s/%s/%d";

const RGX& TaskRE() {
  static const RGX re("(?:logs\\.)?((\\d+)\\.(.*)\\.([^.]+)\\.\\d+)");
  return re;
}
const RGX& InstallerRE() {
  static const RGX re("(I.*)\\.([^.]+)\\.\\d+");
  return re;
}
const RGX& AllocRE() {
  static const RGX re("(.*)\\.([^.]+)\\.(\\d+)\\.\\d+");
  return re;
}
const RGX& DotUID() {
  static const RGX re("\\.(\\d+)$");
  return re;
}

std::string GetEnvNullOK(const char* name) {
  const char* value = getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The leading decimal integer of the variable, or 0.
int64 GetEnvTimeNullOK(const char* name) {
  const std::string text = GetEnvNullOK(name);
  size_t end = 0;
  if (end < text.size() && text[end] == '-') ++end;
  while (end < text.size() && ascii_isdigit(text[end])) ++end;
  int64 value = 0;
  if (!safe_strto64(StringPiece(text.data(), end), &value)) return 0;
  return value;
}

// The number after the last dot at the end of text, or kInvalidUID.
int64 TrailingUID(const std::string& text) {
  int64 uid = 0;
  if (RGX::PartialMatch(text, DotUID(), &uid)) return uid;
  return kInvalidUID;
}

// DNS name by port, parsed from the host-ports text.
std::map<uint16, std::string> ParseTaskHostPorts(const std::string& text) {
  std::map<uint16, std::string> ports;
  if (text.empty()) {
    LOG(INFO) << ": No Vosk task hostports found in the environment";
    return ports;
  }
  for (StringPiece item : strings::Split(text, ",", strings::SkipEmpty())) {
    const std::vector<StringPiece> parts = strings::Split(item, ":");
    if (parts.size() != 2) break;
    uint32 port = 0;
    if (!safe_strtou32(parts[1], &port)) {
      LOG(WARNING) << ": Vosk host port is not a number: " << parts[1];
      continue;
    }
    if (port > 65535) {
      LOG(WARNING) << ": Vosk host port exceeds uint16 max: " << parts[1];
      continue;
    }
    std::string& name = ports[static_cast<uint16>(port)];
    // The most specific of names that extend one another wins.
    if (name.empty() || parts[0].ends_with(name)) name = parts[0].ToString();
  }
  if (ports.empty()) LOG(WARNING) << ": hostports with no valid host:ports";
  return ports;
}

VoskletInfo::CachedData* BuildSnapshot() {
  auto* c = new VoskletInfo::CachedData;
  c->task_handle = GetEnvNullOK("VOSK_TASK_HANDLE");
  c->task_uid_env = GetEnvNullOK("VOSK_TASK_UID");
  c->taskdir_handle = GetEnvNullOK("VOSK_TASKDIR_HANDLE");
  c->task_hostports = GetEnvNullOK("VOSK_TASK_HOSTPORTS");
  c->task_url = GetEnvNullOK("VOSKLET_TASK_URL");
  c->log_dir = GetEnvNullOK("TAVREL_LOG_DIR");
  c->cell = GetEnvNullOK("VOSK_CELL");
  c->plimp_cell = GetEnvNullOK("LOCKSERVICE_LOCALITY");
  c->alloc_handle = GetEnvNullOK("VOSK_ALLOC_HANDLE");
  c->task_state_count_map_env = GetEnvNullOK(kEnvTaskStateCountMap);
  c->last_task_restart_state = GetEnvNullOK(kEnvLastTaskRestartState);
  c->last_task_restart_time = GetEnvTimeNullOK(kEnvLastTaskRestartTime);
  c->last_task_restart_text = GetEnvNullOK(kEnvLastTaskRestartText);
  c->last_task_failure_state = GetEnvNullOK(kEnvLastTaskFailureState);
  c->last_task_failure_time = GetEnvTimeNullOK(kEnvLastTaskFailureTime);
  c->last_task_failure_text = GetEnvNullOK(kEnvLastTaskFailureText);

  c->running_under_vosklet = !c->task_handle.empty();
  VoskletInfo::ParseTaskHandle(c->task_handle, nullptr, &c->user, &c->job, &c->task);
  if (!safe_strto64(c->task_uid_env, &c->taskuid)) c->taskuid = TrailingUID(c->task_handle);
  if (!VoskletInfo::ParseAllocHandle(c->alloc_handle, &c->alloc_user, &c->alloc_name,
                                     &c->alloc_index)) {
    c->alloc_index = 0;
    c->alloc_user.clear();
    c->alloc_name.clear();
  }
  c->alloc_uid = TrailingUID(c->alloc_handle);
  if (!VoskletInfo::ParseTaskStateCountMap(c->task_state_count_map_env,
                                           &c->task_state_counts)) {
    c->task_state_counts.clear();
  }
  return c;
}

Mutex snapshot_mu(base::LINKER_INITIALIZED);
// Published with release order once built; replaced only by ResetCache.
std::atomic<VoskletInfo::CachedData*> snapshot{nullptr};

}  // namespace

const VoskletInfo::CachedData* VoskletInfo::cache() {
  CachedData* c = snapshot.load(std::memory_order_acquire);
  if (c != nullptr) return c;
  MutexLock l(&snapshot_mu);
  c = snapshot.load(std::memory_order_relaxed);
  if (c == nullptr) {
    c = BuildSnapshot();
    snapshot.store(c, std::memory_order_release);
  }
  return c;
}

void VoskletInfo::ResetCache() {
  MutexLock l(&snapshot_mu);
  delete snapshot.exchange(nullptr, std::memory_order_acq_rel);
}

bool VoskletInfo::RunningUnderVosklet() { return cache()->running_under_vosklet; }

std::string VoskletInfo::PlimpCell() { return cache()->plimp_cell; }

std::string VoskletInfo::VoskCell() {
  const CachedData* c = cache();
  if (!c->cell.empty()) return c->cell;
  ClientTaskInfo info;
  return GetTaskInfo(0, &info) ? info.cell : std::string();
}

bool VoskletInfo::GetTaskInfo(std::string* user, std::string* job, int32* task) {
  const CachedData* c = cache();
  *user = c->user;
  *job = c->job;
  *task = c->task;
  return !c->user.empty();
}

const VoskletInfo::CachedData* VoskletInfo::GetTaskInfoImpl(ClientTaskInfo* info) {
  const CachedData* c = cache();
  if (c->user.empty()) return nullptr;
  info->cell = c->cell;
  info->user = c->user;
  info->job = c->job;
  info->task = c->task;
  info->uid = c->taskuid;
  info->plimp_cell = c->plimp_cell;
  info->alloc_user = c->alloc_user;
  info->alloc_name = c->alloc_name;
  info->alloc_index = c->alloc_index;
  info->alloc_uid = c->alloc_uid;
  info->task_state_counts = c->task_state_counts;
  info->last_task_restart_state = c->last_task_restart_state;
  info->last_task_restart_time = c->last_task_restart_time;
  info->last_task_restart_text = c->last_task_restart_text;
  info->last_task_failure_state = c->last_task_failure_state;
  info->last_task_failure_time = c->last_task_failure_time;
  info->last_task_failure_text = c->last_task_failure_text;
  return c;
}

bool VoskletInfo::GetTaskInfo(uint16 port, ClientTaskInfo* info) {
  const CachedData* c = GetTaskInfoImpl(info);
  if (c == nullptr) return false;
  const std::map<uint16, std::string> ports = ParseTaskHostPorts(c->task_hostports);
  auto entry = port == 0 ? ports.begin() : ports.find(port);
  if (entry == ports.end()) {
    if (port != 0) {
      LOG(ERROR) << "VoskletInfo::GetTaskInfo: Listening port " << port << " not found.";
    }
    info->port = 0;
    return false;
  }
  info->port = entry->first;
  const std::string pattern =
      StringPrintf("(?:([^.]+)\\.)?%d\\.%s\\.%s\\.([^.]+)\\.vosk\\.[^.]+\\.[^.]+", c->task,
                   c->job.c_str(), c->user.c_str());
  const RGX re(pattern);
  if (!RGX::FullMatch(entry->second, re, &info->port_name, &info->cell)) {
    LOG(ERROR) << "VoskletInfo::GetTaskInfo: Couldn't match DNS name \"" << entry->second
               << "\"";
    LOG(ERROR) << std::string(34, ' ') << "against pattern \"" << pattern << "\"";
    return false;
  }
  if (info->plimp_cell.empty()) info->plimp_cell = info->cell.substr(0, 2);
  info->wemra_path = StringPrintf(kTaskWemraFormat, info->plimp_cell.c_str(),
                                  info->cell.c_str(), info->user.c_str(), info->job.c_str(),
                                  info->task);
  if (!info->port_name.empty()) info->wemra_path += "." + info->port_name;
  for (char& ch : info->wemra_path) ch = ascii_tolower(ch);
  return true;
}

bool VoskletInfo::ParseTaskHandle(StringPiece handle, std::string* task_name,
                                  std::string* user, std::string* job, int32* task) {
  std::string name_match, job_match, user_match;
  int32 index = 0;
  if (RGX::FullMatch(handle, TaskRE(), &name_match, &index, &job_match, &user_match)) {
    if (task_name != nullptr) *task_name = name_match;
    if (task != nullptr) *task = index;
  } else if (RGX::FullMatch(handle, InstallerRE(), &job_match, &user_match)) {
    if (task_name != nullptr) task_name->clear();
    if (task != nullptr) *task = -1;
  } else {
    return false;
  }
  if (job != nullptr) *job = job_match;
  if (user != nullptr) *user = user_match;
  return true;
}

bool VoskletInfo::ParseAllocHandle(StringPiece handle, std::string* user,
                                   std::string* alloc_name, int32* alloc_index) {
  std::string name_match, user_match;
  int32 index = 0;
  if (!RGX::FullMatch(handle, AllocRE(), &name_match, &user_match, &index)) return false;
  if (alloc_name != nullptr) *alloc_name = name_match;
  if (user != nullptr) *user = user_match;
  if (alloc_index != nullptr) *alloc_index = index;
  return true;
}

bool VoskletInfo::ParseTaskStateCountMap(StringPiece text,
                                         std::map<std::string, int32>* counts) {
  struct Pair {
    StringPiece key;
    StringPiece value;
  };
  std::vector<Pair> pairs;
  for (StringPiece item : strings::Split(text, " ", strings::SkipEmpty())) {
    const StringPiece::size_type colon = item.find(':');
    if (colon == StringPiece::npos) return false;
    StringPiece value(item, colon);
    while (!value.empty() && value[0] == ':') value.remove_prefix(1);
    if (value.empty()) return false;
    pairs.push_back({StringPiece(item.data(), colon), value});
  }
  for (const Pair& pair : pairs) {
    uint32 count = 0;
    if (!safe_strtou32(pair.value, &count)) return false;
    (*counts)[pair.key.ToString()] = static_cast<int32>(count);
  }
  return true;
}

}  // namespace vosk
