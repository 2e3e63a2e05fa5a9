#include "vosk/voskletlib/containerutils.h"

#include <errno.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "testing/temp_dir.h"
#include "testing/test.h"
#include "vosk/voskletlib/resset.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_CASE("the task's container directory comes from its cgroup line and the controller's mount") {
  testing::TempDir dir;
  const std::string cgroup = dir.path() + "/cgroup", mounts = dir.path() + "/mounts";
  WriteFile(cgroup, "7:job:/alloc/task\n4:cpu,cpuacct:/alloc/task/sub\n");
  WriteFile(mounts,
            "proc /proc proc rw 0 0\n"
            "none /dev/fake tmpfs rw,cpu 0 0\n"
            "cgroup /dev/cgroup/cpu cgroup rw,cpu,cpuacct 0 0\n");
  vosk::utils::SetProcFilesForTesting(cgroup, mounts);
  std::unique_ptr<std::string> name(vosk::utils::GetContainerNameFromProc());
  REQUIRE(name != nullptr);
  EXPECT_EQ(*name, "task");
  std::string path;
  vosk::utils::ContainerError error;
  EXPECT(vosk::utils::GetBaseContainerPathForResource(vosk::utils::kCpu, "", &path, &error));
  EXPECT_EQ(path, "/dev/cgroup/cpu/alloc/task");
  EXPECT(vosk::utils::GetBaseContainerPathForResource(vosk::utils::kCpu, "b", &path, &error));
  EXPECT_EQ(path, "/dev/cgroup/cpu/b/alloc/task");
  EXPECT_FALSE(vosk::utils::GetBaseContainerPathForResource(vosk::utils::kMemory, "", &path,
                                                            &error));
  EXPECT_EQ(error.error, EOPNOTSUPP);
  EXPECT_EQ(error.message, "Couldn't find cgroup for subsystem: memory");

  // Without a job line there is no container at all; a bad line ends the search.
  WriteFile(cgroup, "4:cpu:/alloc/task\n");
  vosk::utils::SetProcFilesForTesting(cgroup, mounts);
  vosk::utils::ContainerError none;
  EXPECT_FALSE(vosk::utils::GetBaseContainerPathForResource(vosk::utils::kCpu, "", &path, &none));
  EXPECT_EQ(none.message, "Container not supported");
  WriteFile(cgroup, "0::/\n7:job:/alloc/task\n");
  std::string found;
  EXPECT_FALSE(vosk::utils::ParseCgroupFromProc("job", &found));
}

TEST_CASE("sub-containers: create, set a parameter, move and list threads, destroy") {
  testing::TempDir dir;
  const std::string container = dir.path() + "/pool/";
  vosk::utils::ContainerError error;
  EXPECT(vosk::utils::CreateContainer(container, &error));
  EXPECT(vosk::utils::ContainerExists(container));
  EXPECT_FALSE(vosk::utils::CreateContainer(container, &error));
  EXPECT_EQ(error.error, EEXIST);
  EXPECT_EQ(error.message, container + ": mkdir");

  WriteFile(container + "cpu.shares", "");
  WriteFile(container + "tasks", "");
  EXPECT(vosk::utils::SetContainerParam(vosk::utils::kCpu, container, "shares", 10, &error));
  EXPECT_EQ(ReadFile(container + "cpu.shares"), "10");
  EXPECT(vosk::utils::MoveThreadToContainer(container, 4242, &error));
  EXPECT_EQ(ReadFile(container + "tasks"), "4242");
  WriteFile(container + "tasks", "10\n12\n11\n");
  vosk::vosklet::ResSet threads;
  EXPECT(vosk::utils::ListThreadsInContainer(container, &threads, &error));
  EXPECT_EQ(threads.members(), (std::set<int32_t>{10, 11, 12}));

  // Two failures on one record join their texts.
  vosk::utils::ContainerError twice;
  EXPECT_FALSE(vosk::utils::WriteControlFile(dir.path() + "/none", 1, &twice));
  EXPECT_FALSE(vosk::utils::DestroyContainer(container, &twice));
  EXPECT_EQ(twice.message, dir.path() + "/none: " + container + ": rmdir");
  unlink((container + "cpu.shares").c_str());
  unlink((container + "tasks").c_str());
  EXPECT(vosk::utils::DestroyContainer(container, &error));
  EXPECT_FALSE(vosk::utils::ContainerExists(container));
}
