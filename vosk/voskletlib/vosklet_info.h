// vosk::VoskletInfo: what the process knows about itself as a task of the
// Vosk cluster manager, read once from the environment the per-machine
// agent (the vosklet) starts it with: its handle, UID, cell, lock-service
// cell, ports and alloc.
//
//   if (vosk::VoskletInfo::RunningUnderVosklet()) {
//     std::string user, job;
//     int32 task;
//     if (vosk::VoskletInfo::GetTaskInfo(&user, &job, &task)) ...
//   }
//
// The environment is read into an immutable snapshot on the first call
// that needs it; ResetCache discards it so that the next call reads the
// environment again. Any thread may call anything but ResetCache, which
// runs only while nobody else uses VoskletInfo.
#ifndef VOSK_VOSKLETLIB_VOSKLET_INFO_H_
#define VOSK_VOSKLETLIB_VOSKLET_INFO_H_

#include <map>
#include <string>

#include "base/integral_types.h"
#include "strings/stringpiece.h"

namespace vosk {

// No UID known.
inline constexpr int64 kInvalidUID = -1;

// Names of environment variables the agent sets.
extern const char* const kEnvTaskStateCountMap;
extern const char* const kEnvLastTaskRestartState;
extern const char* const kEnvLastTaskRestartTime;
extern const char* const kEnvLastTaskRestartText;
extern const char* const kEnvLastTaskFailureState;
extern const char* const kEnvLastTaskFailureTime;
extern const char* const kEnvLastTaskFailureText;

// The identity of the task, as GetTaskInfo fills it.
struct ClientTaskInfo {
  std::string cell;  // after a port match, the cell of the port's DNS name
  std::string user;
  std::string job;
  int32 task = 0;  // -1 for installer handles
  int64 uid = kInvalidUID;
  uint16 port = 0;        // the port whose entry was used; 0 when none
  std::string port_name;  // the optional leading label of its DNS name
  std::string wemra_path; // the task's name-service path, lower case
  std::string plimp_cell;
  std::string alloc_user;
  std::string alloc_name;
  int32 alloc_index = 0;
  int64 alloc_uid = -1;  // -1 outside an alloc
  std::map<std::string, int32> task_state_counts;
  std::string last_task_restart_state;
  int64 last_task_restart_time = 0;
  std::string last_task_restart_text;
  std::string last_task_failure_state;
  int64 last_task_failure_time = 0;
  std::string last_task_failure_text;
};

class VoskletInfo {
 public:
  VoskletInfo() = delete;

  // The snapshot of the environment.
  struct CachedData {
    std::string task_handle;               // VOSK_TASK_HANDLE
    std::string task_uid_env;              // VOSK_TASK_UID
    std::string taskdir_handle;            // VOSK_TASKDIR_HANDLE
    std::string task_hostports;            // VOSK_TASK_HOSTPORTS
    std::string task_url;                  // VOSKLET_TASK_URL
    std::string log_dir;                   // TAVREL_LOG_DIR
    std::string cell;                      // VOSK_CELL
    std::string plimp_cell;                // LOCKSERVICE_LOCALITY
    std::string alloc_handle;              // VOSK_ALLOC_HANDLE
    std::string task_state_count_map_env;  // VOSK_TASK_STATE_COUNT_MAP
    std::string last_task_restart_state;
    int64 last_task_restart_time = 0;
    std::string last_task_restart_text;
    std::string last_task_failure_state;
    int64 last_task_failure_time = 0;
    std::string last_task_failure_text;

    bool running_under_vosklet = false;  // a task handle is present
    std::string user;                    // empty when the handle does not parse
    std::string job;
    int32 task = 0;
    int64 taskuid = kInvalidUID;
    std::map<std::string, int32> task_state_counts;
    std::string alloc_user;
    std::string alloc_name;
    int32 alloc_index = 0;
    int64 alloc_uid = -1;
  };

  static bool RunningUnderVosklet();

  // VOSK_CELL, or else the cell of the lowest port's DNS name (empty when
  // that is unknown).
  static std::string VoskCell();
  static std::string Cell() { return VoskCell(); }
  // LOCKSERVICE_LOCALITY, possibly empty.
  static std::string PlimpCell();

  // The task's user, job and index (also when empty); true when the user
  // is known. No pointer may be null.
  static bool GetTaskInfo(std::string* user, std::string* job, int32* task);
  // Fills info for the port (0: the lowest one); true when the port's DNS
  // name matched the task.
  static bool GetTaskInfo(uint16 port, ClientTaskInfo* info);

  // Splits a task handle ([logs.]index.job.user.uid, or an installer
  // handle Ijob.user.uid with index -1). Null outputs are skipped; on
  // failure the outputs are left alone.
  static bool ParseTaskHandle(StringPiece handle, std::string* task_name, std::string* user,
                              std::string* job, int32* task);
  // Splits an alloc handle name.user.index.uid.
  static bool ParseAllocHandle(StringPiece handle, std::string* user, std::string* alloc_name,
                               int32* alloc_index);
  // Adds "state:count" pairs separated by spaces to counts.
  static bool ParseTaskStateCountMap(StringPiece text, std::map<std::string, int32>* counts);

  // The snapshot, built on first use.
  static const CachedData* cache();
  static void ResetCache();

 private:
  // Copies the snapshot's identity into info; null when the user is not
  // known.
  static const CachedData* GetTaskInfoImpl(ClientTaskInfo* info);
};

}  // namespace vosk

#endif  // VOSK_VOSKLETLIB_VOSKLET_INFO_H_
