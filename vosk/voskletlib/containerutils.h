// Control-group container utilities: the task's container directory for a
// controller, sub-containers below it, their control files and threads.
//
//   std::string base;
//   vosk::utils::ContainerError error;
//   if (vosk::utils::GetBaseContainerPathForResource(vosk::utils::kCpu, "", &base, &error) &&
//       vosk::utils::CreateContainer(base + "/pool/", &error)) ...
//
// Failures are false plus the error record. Container paths are cached per
// controller and base, under one process-wide lock; the other functions
// share no state. Any thread.
#ifndef VOSK_VOSKLETLIB_CONTAINERUTILS_H_
#define VOSK_VOSKLETLIB_CONTAINERUTILS_H_

#include <cstdint>
#include <string>

namespace vosk {
namespace vosklet {
class ResSet;
}  // namespace vosklet

namespace utils {

enum ResourceType { kJob = 0, kIo = 1, kCpu = 2, kCpuAcct = 3, kMemory = 4, kNet = 5 };

// The error number of the last failure and the failure texts joined by ": ".
struct ContainerError {
  int32_t error = 0;
  std::string message;
};

// The kernel files read; tests point them at fixtures.
void SetProcFilesForTesting(const std::string& cgroup_file, const std::string& mounts_file);

bool ParseCgroupFromProc(const std::string& subsystem, std::string* path);
// The last component of the task's "job" path, or null; owned by the caller.
std::string* GetContainerNameFromProc();
bool GetSubsystemMountPoint(const std::string& subsystem, std::string* mount_point);
bool GetContainerPath(const std::string& subsystem, const std::string& base, std::string* path,
                      ContainerError* error);
const char* SubsystemNameForType(ResourceType type);
bool GetBaseContainerPathForResource(ResourceType type, const std::string& base,
                                     std::string* path, ContainerError* error);

// Whether the process may read the path.
bool ContainerExists(const std::string& path);
bool CreateContainer(const std::string& path, ContainerError* error);
bool DestroyContainer(const std::string& path, ContainerError* error);
// Paths end with "/"; file names are appended directly.
bool MoveThreadToContainer(const std::string& path, int32_t tid, ContainerError* error);
bool WriteControlFile(const std::string& file, int64_t value, ContainerError* error);
bool SetContainerParam(ResourceType type, const std::string& path, const std::string& name,
                       int64_t value, ContainerError* error);
bool ListThreadsInContainer(const std::string& path, vosklet::ResSet* threads,
                            ContainerError* error);

}  // namespace utils
}  // namespace vosk

#endif  // VOSK_VOSKLETLIB_CONTAINERUTILS_H_
