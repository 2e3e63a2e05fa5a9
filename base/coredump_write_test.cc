#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/user.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/core_pipeline.h"
#include "base/coredump.h"
#include "base/elfcore.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

// Cores of a forked child of the test, read back with a small parser.

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address checker's shadow memory makes a whole-process core far too
// large to write in a test.
const bool kCoresTooLarge = true;
#else
const bool kCoresTooLarge = false;
#endif

std::string ReadAll(int fd) {
  std::string data;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) data.append(buf, static_cast<size_t>(n));
  return data;
}

std::string ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  std::string data = ReadAll(fd);
  close(fd);
  return data;
}

// The (pid, rip) of every status note of a core, in file order; empty when
// the bytes are not a core.
std::vector<std::pair<int, uint64_t>> ThreadsOf(const std::string& core) {
  std::vector<std::pair<int, uint64_t>> threads;
  if (core.size() < sizeof(Elf64_Ehdr) || core.compare(0, 4, "\x7f" "ELF") != 0) return threads;
  Elf64_Ehdr ehdr;
  memcpy(&ehdr, core.data(), sizeof(ehdr));
  Elf64_Phdr notes;
  memcpy(&notes, core.data() + ehdr.e_phoff, sizeof(notes));
  size_t at = notes.p_offset;
  const size_t end = notes.p_offset + notes.p_filesz;
  while (at + 12 <= end && end <= core.size()) {
    uint32_t h[3];
    memcpy(h, core.data() + at, 12);
    const size_t description = at + 12 + ((h[0] + 3) & ~3u);
    if (h[2] == NT_PRSTATUS) {
      int32_t pid;
      uint64_t rip;
      memcpy(&pid, core.data() + description + 32, 4);
      memcpy(&rip, core.data() + description + 112 + offsetof(user_regs_struct, rip), 8);
      threads.push_back({pid, rip});
    }
    at = description + ((h[1] + 3) & ~3u);
  }
  return threads;
}

std::atomic<bool> stop{false};
std::atomic<int> running{0};

void* Idle(void*) {
  running++;
  while (!stop) usleep(1000);
  return nullptr;
}

// Runs body in a child with two more threads; prints what body prints.
testing::ChildResult WithThreeThreads(const std::function<void()>& body) {
  return testing::RunInChild([&] {
    pthread_t t[2];
    for (pthread_t& thread : t) pthread_create(&thread, nullptr, Idle, nullptr);
    while (running < 2) usleep(100);
    body();
    stop = true;
    for (pthread_t thread : t) pthread_join(thread, nullptr);
  });
}

const char* const kCatArgs[] = {"cat", nullptr};

}  // namespace

TEST_CASE("a written core holds every thread, the caller's registers first") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  const std::string path = dir.path() + "/core";
  const testing::ChildResult r = WithThreeThreads([&] {
    CoreDumpParameters params;
    ClearCoreDumpParametersInternal(&params, sizeof(params));
    errno = 1234;
    const int result = WriteCoreDumpWith(&params, path.c_str());
    printf("%d %d %d", result, result == 0 ? errno : -errno, gettid());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  int result = -1, saved_errno = 0, tid = 0;
  REQUIRE(sscanf(r.out.c_str(), "%d %d %d", &result, &saved_errno, &tid) == 3);
  if (result == -1 && saved_errno == -EPERM) {
    MESSAGE("ptrace of the process's own threads is refused here; core tests skipped");
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(saved_errno, 1234);
  const auto threads = ThreadsOf(ReadFile(path));
  REQUIRE(threads.size() == 3);
  EXPECT_EQ(threads[0].first, tid);
  const uint64_t entry = reinterpret_cast<uint64_t>(&WriteCoreDumpWith);
  EXPECT(threads[0].second >= entry);
  EXPECT(threads[0].second < entry + 512);
}

TEST_CASE("GetCoreDump returns a descriptor that yields the core") {
  if (kCoresTooLarge) return;
  const testing::ChildResult r = WithThreeThreads([] {
    const int fd = GetCoreDump();
    if (fd < 0) {
      printf("failed %d", errno);
      return;
    }
    const auto threads = ThreadsOf(ReadAll(fd));
    close(fd);
    printf("%zu %d", threads.size(), !threads.empty() && threads[0].first == gettid());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  if (r.out == "failed 1") return;
  EXPECT_EQ(r.out, "3 1");
}

TEST_CASE("invalid parameter combinations give EINVAL") {
  CoreDumpParameters params;
  ClearCoreDumpParametersInternal(&params, sizeof(params));
  EXPECT_EQ(SetCoreDumpLimited(&params, 4096), 0);
  errno = 0;
  EXPECT_EQ(GetCoreDumpWith(&params), -1);
  EXPECT_EQ(errno, EINVAL);

  const CoredumperCompressor list[] = {{"", nullptr, ""}, {}};
  ClearCoreDumpParametersInternal(&params, sizeof(params));
  EXPECT_EQ(SetCoreDumpCompressed(&params, list, nullptr), 0);
  errno = 0;
  EXPECT_EQ(SetCoreDumpLimitedByPriority(&params, 4096), -1);
  EXPECT_EQ(errno, EINVAL);

  ClearCoreDumpParametersInternal(&params, sizeof(params));
  EXPECT_EQ(SetCoreDumpLimitedByPriority(&params, 4096), 0);
  errno = 0;
  EXPECT_EQ(SetCoreDumpLimited(&params, 4096), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(SetCoreDumpCompressed(&params, list, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);

  CoreDumpParameters copy;
  EXPECT_EQ(CopyCoreDumpParameters(&params, 24, &copy, sizeof(copy)), 24u);
  EXPECT_EQ(copy.size, 24u);
  EXPECT_EQ(copy.max_length, 4096u);
  EXPECT(copy.notes == nullptr);
}

TEST_CASE("a 16-byte record writes nothing; the caller's descriptor stays open") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  const std::string path = dir.path() + "/core";
  const testing::ChildResult r = testing::RunInChild([&] {
    CoreDumpParameters params;
    ClearCoreDumpParametersInternal(&params, 16);
    const int result = WriteCoreDumpWith(&params, path.c_str());
    printf("%d %d ", result, access(path.c_str(), F_OK) == 0);
    ClearCoreDumpParametersInternal(&params, sizeof(params));
    const int fd = open((path + ".fd").c_str(), O_CREAT | O_WRONLY, 0600);
    const int to_fd = WriteCoreDumpToFD(&params, fd);
    printf("%d %d", to_fd, fcntl(fd, F_GETFD) != -1);
    close(fd);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "0 0 0 1");
  EXPECT_EQ(ThreadsOf(ReadFile(path + ".fd")).size(), 1u);
}

TEST_CASE("compressor lists: uncompressed entry, skipped programs, size limit") {
  if (kCoresTooLarge) return;
  testing::TempDir dir;
  struct Case {
    const char* name;
    CoredumperCompressor list[3];
    size_t limit;
    int result;
    int chosen;          // index of the reported entry, -1 for none
    const char* suffix;  // of the file written
    bool is_core;        // the file starts as an ELF core
  };
  const Case cases[] = {
      {"uncompressed", {{"", nullptr, ".raw"}, {"/bin/cat", kCatArgs, ".cat"}, {}}, 1 << 30, 0, 0, "", true},
      {"missing then cat", {{"/nonexistent/zz", kCatArgs, ".zz"}, {"/bin/cat", kCatArgs, ".cat"}, {}}, 5000, 0, 1, ".cat", true},
      {"all missing", {{"/nonexistent/zz", kCatArgs, ".zz"}, {"no-such-program-q", kCatArgs, ".q"}, {}}, 5000, -1, -1, "", false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    const testing::ChildResult r = testing::RunInChild([&] {
      // Defaults that other cases of this binary may have set do not apply.
      CoreDumpParameters cleared;
      ClearCoreDumpParametersInternal(&cleared, sizeof(cleared));
      SetDefaultCoreDumpParametersInternal(&cleared, sizeof(cleared));
      const CoredumperCompressor* selected = nullptr;
      const int result = WriteCompressedCoreDump(path.c_str(), c.limit, c.list, &selected);
      const int chosen =
          selected == nullptr || selected->compressor == nullptr ? -1 : static_cast<int>(selected - c.list);
      printf("%d %d", result, chosen);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT_EQ(r.out, std::to_string(c.result) + " " + std::to_string(c.chosen));
    const std::string core = ReadFile(path + c.suffix);
    EXPECT_EQ(core.compare(0, 4, "\x7f" "ELF") == 0, c.is_core);
    if (c.is_core && c.limit < (1 << 20)) EXPECT_EQ(core.size(), c.limit);
  }
}
