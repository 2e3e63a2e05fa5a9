#include "thread/cpu_subcontainer.h"

#include <string.h>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/rate_limited_logging.h"
#include "base/sequence_number.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "vosk/voskletlib/containerutils.h"
#include "vosk/voskletlib/resset.h"

DEFINE_bool(use_thread_subcontainers, false,
            "Give every thread pool a CPU subcontainer of its own, with CPU shares by the "
            "pool's scheduling policy");
DEFINE_int32(default_besteffort_thread_shares, 16,
             "Number of CPU shares given to SCHED_BESTEFFORT threads by default");
DEFINE_int32(default_normal_thread_shares, 1024,
             "Number of CPU shares given to SCHED_NORMAL threads by default");
DEFINE_int32(default_urgent_thread_shares, 1024,
             "Number of CPU shares given to SCHED_URGENT threads by default");

namespace thread {
namespace {

std::string* base_container_path = nullptr;  // set once by InitModule
TavrelOnceType module_init = TAVREL_ONCE_INIT;
base::SequenceNumber seq;

std::string ErrorString(const vosk::utils::ContainerError& error) {
  return std::string(strerror(error.error)) + ": " + error.message;
}

void InitModule() {
  std::string path;
  vosk::utils::ContainerError error;
  if (!vosk::utils::GetBaseContainerPathForResource(vosk::utils::kCpu, "", &path, &error)) {
    VLOG(1) << "GetContainerPath: " << ErrorString(error);
    return;
  }
  if (vosk::utils::ContainerExists(path)) {
    base_container_path = new std::string(path);
  } else {
    LOG(ERROR) << "Container " << path << " does not exist";
  }
}

}  // namespace

int CpuSubContainer::SharesForSchedulingPolicy(SchedPolicy policy) {
  switch (policy) {
    case SCHED_BESTEFFORT:
      return FLAGS_default_besteffort_thread_shares;
    case SCHED_NORMAL:
      return FLAGS_default_normal_thread_shares;
    case SCHED_URGENT:
      return FLAGS_default_urgent_thread_shares;
    default:
      LOG(FATAL) << static_cast<int>(policy);
      return 0;
  }
}

CpuSubContainer* CpuSubContainer::Create(const Options& options, const std::string& name) {
  if (!FLAGS_use_thread_subcontainers) return nullptr;
  const SchedPolicy policy = options.scheduling_policy();
  if (policy == SCHED_FIFO_POLICY) return nullptr;
  if (policy < SCHED_BESTEFFORT || policy > SCHED_URGENT) {
    LOG(FATAL) << "Invalid scheduling policy: " << static_cast<int>(policy);
    return nullptr;
  }
  TavrelOnceInit(&module_init, &InitModule);
  if (base_container_path == nullptr) return nullptr;
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string path = *base_container_path + "/" + name;
    if (attempt > 0) path += "_" + std::to_string(seq.GetNext());
    path += "/";
    vosk::utils::ContainerError error;
    if (!vosk::utils::CreateContainer(path, &error)) continue;
    if (!vosk::utils::SetContainerParam(vosk::utils::kCpu, path, "shares",
                                        SharesForSchedulingPolicy(policy), &error)) {
      VLOG(1) << "SetContainerParam: " << ErrorString(error);
      return nullptr;
    }
    return new CpuSubContainer(path);
  }
  VLOG(0) << "Failed to create thread subcontainer " << *base_container_path << "/" << name;
  return nullptr;
}

CpuSubContainer::~CpuSubContainer() {
  vosk::utils::ContainerError error;
  if (!vosk::utils::DestroyContainer(path_, &error)) {
    LOG_FIRST_N(WARNING, 1) << "DestroyContainer: " << ErrorString(error);
  }
}

bool CpuSubContainer::RegisterThread() {
  vosk::utils::ContainerError error;
  if (!vosk::utils::MoveThreadToContainer(path_, GetTID(), &error)) {
    LOG_FIRST_N(WARNING, 1) << "MoveThread: " << ErrorString(error);
    return false;
  }
  return true;
}

bool CpuSubContainer::ListThreads(vosk::vosklet::ResSet* threads) {
  vosk::utils::ContainerError error;
  if (!vosk::utils::ListThreadsInContainer(path_, threads, &error)) {
    VLOG(1) << "ListThreads: " << ErrorString(error);
    return false;
  }
  return true;
}

}  // namespace thread
