// Log files: names, header, symlinks, routing by severity, size limit and
// flushing. Each case changes process-wide logging state, so it runs in a
// child process and reports what it saw on stdout.
#include "base/log_files.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/build_data.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_declare.h"
#include "base/init_tavrel.h"
#include "base/log_destination.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/sysinfo.h"
#include "testing/args.h"
#include "testing/death.h"
#include "testing/temp_dir.h"

DECLARE_int32(max_log_size);
DECLARE_int32(logbufsecs);
DECLARE_string(log_dir);
DECLARE_string(log_link);

namespace {

const time_t kTime = 1797426307;  // 2026-12-16 13:05:07 UTC
const char kTimePart[] = "20261216-130507";

// The child's first output line is its pid; returns it and drops the line.
std::string TakePid(std::string* out) {
  const size_t end = out->find('\n');
  const std::string pid = out->substr(0, end);
  out->erase(0, end == std::string::npos ? end : end + 1);
  return pid;
}

void PrintPid() { printf("%d\n", getpid()); }

// Local time is UTC and the program is "/some/where/prog".
// Prints the pid first.
void SetUpChild() {
  PrintPid();
  setenv("TZ", "UTC", 1);
  tzset();
  const char* argv[] = {"/some/where/prog"};
  ResetArgv(1, argv);
}

// Makes dir the only logging directory.
void LogInto(const std::string& dir) {
  TestOnly_SetLoggingDirectoriesList(new std::vector<std::string>{dir + "/"});
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string NodeName() {
  struct utsname buf;
  uname(&buf);
  return buf.nodename;
}

// The file name of an automatically named log file of process pid.
std::string AutoName(const std::string& pid, const char* severity,
                     const char* time_part = kTimePart) {
  return "prog." + NodeName() + "." + MyUserName() + ".log." + severity + "." + time_part +
         "." + pid;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

void Write(LogSeverity severity, time_t timestamp, const std::string& line,
           bool force_flush = false) {
  base::GetLogger(severity)->Write(force_flush, timestamp, line.data(),
                                   static_cast<int>(line.size()));
}

// Runs InitTavrel with --log_dir=dir and the other flags.
void StartUp(const std::string& dir, std::vector<std::string> flags) {
  std::vector<std::string> args = {"prog", "--log_dir=" + dir, "--silent_init"};
  args.insert(args.end(), flags.begin(), flags.end());
  testing::Args argv(args);
  InitTavrelExceptChangeRootAndUser("", argv.argc(), argv.argv(), true);
}

TEST_CASE("the first line makes program.host.user.log.SEVERITY.time.pid with header and link") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    LogInto(dir.path());
    Write(base_logging::INFO, kTime, "first\n");
    FlushLogFiles(base_logging::INFO);
    printf("%s\n", GetLogPath(base_logging::INFO).c_str());
    for (const std::string& name : ListDir(dir.path())) printf("%s\n", name.c_str());
    printf("link -> %s\n", ReadLink(dir.File("prog.INFO")).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  const std::string name = AutoName(pid, "INFO");
  // The directory entry ends in '/' and the name is joined with another.
  const std::string path = dir.path() + "//" + name;
  EXPECT_EQ(r.out, path + "\nprog.INFO\n" + name + "\nlink -> " + name + "\n");
  const std::string expected_header =
      "Log file created at: 2026/12/16 13:05:07\n"
      "Running on machine: " + NodeName() + "\n" +
      "Binary: " + BuildData::Timestamp() + "\n" +
      "Binary: Built at " + BuildData::BuildInfo() + "\n" +
      "Binary: Built for " + BuildData::TargetPlatform() + "\n" +
      "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n";
  EXPECT_EQ(testing::ReadFileOrDie(dir.File(name)), expected_header + "first\n");
}

TEST_CASE("a line reaches the file of its severity and of every lower one") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    StartUp(dir.path(), {});
    LOG(INFO) << "an info line";
    LOG(WARNING) << "a warning line";
    FlushLogFiles(base_logging::INFO);
    for (int s = 0; s < NUM_SEVERITIES; ++s) {
      const std::string path = GetLogPath(s);
      const std::string text = path.empty() ? "" : testing::ReadFileOrDie(path);
      printf("%s:%d:%d\n", GetLogSeverityName(s),
             text.find("] an info line\n") != std::string::npos,
             text.find("] a warning line\n") != std::string::npos);
    }
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "INFO:1:1\nWARNING:0:1\nERROR:0:0\nFATAL:0:0\n");
  // Neither line reaches stderr below the ERROR threshold.
  EXPECT_EQ(r.err.find("a warning line"), std::string::npos);
}

TEST_CASE("an empty destination switches off one severity's file only") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    StartUp(dir.path(), {});
    SetLogDestination(base_logging::WARNING, "");
    LOG(WARNING) << "w";
    FlushLogFiles(base_logging::INFO);
    printf("[%s]\n", GetLogPath(base_logging::WARNING).c_str());
    printf("%d\n", testing::ReadFileOrDie(GetLogPath(base_logging::INFO)).find("] w\n") !=
                       std::string::npos);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "[]\n1\n");
}

TEST_CASE("no log file is made before start-up or with logtostderr") {
  testing::TempDir dir;
  struct Row {
    bool start_up;
    std::vector<std::string> flags;
  };
  const Row rows[] = {{false, {}}, {true, {"--logtostderr"}}};
  for (const Row& row : rows) {
    CAPTURE(row.start_up);
    testing::ChildResult r = testing::RunInChild([&] {
      if (row.start_up) {
        StartUp(dir.path(), row.flags);
      } else {
        LogInto(dir.path());
      }
      LOG(ERROR) << "to stderr";
      FlushLogFiles(base_logging::INFO);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT(r.err.find("] to stderr\n") != std::string::npos);
    EXPECT(ListDir(dir.path()).empty());
  }
}

TEST_CASE("an explicit base name, extension and mode name and protect the file") {
  testing::TempDir dir, links;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    umask(077);
    FLAGS_log_link = links.path();
    SetLogDestination(base_logging::ERROR, (dir.path() + "/errors.").c_str());
    SetLogFilenameExtension("x.");
    SetLogFilePermissions(0644);
    Write(base_logging::ERROR, kTime, "e\n", true);
    const std::string path = GetLogPath(base_logging::ERROR);
    struct stat st;
    stat(path.c_str(), &st);
    printf("%s %o\n", path.c_str(), st.st_mode & 0777);
    printf("%s\n", ReadLink(dir.File("prog.ERROR")).c_str());
    printf("%s\n", ReadLink(links.File("prog.ERROR")).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  const std::string name = std::string("errors.x.") + kTimePart + "." + pid;
  EXPECT_EQ(r.out, dir.File(name) + " 644\n" + name + "\n" + dir.File(name) + "\n");
}

TEST_CASE("the symlink takes the set base name, and none is made for an empty one") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    LogInto(dir.path());
    SetLogSymlink(base_logging::INFO, "newest");
    SetLogSymlink(base_logging::WARNING, "");
    Write(base_logging::INFO, kTime, "i\n");
    Write(base_logging::WARNING, kTime, "w\n");
    for (const std::string& name : ListDir(dir.path())) printf("%s\n", name.c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, "newest.INFO\n" + AutoName(pid, "INFO") + "\n" + AutoName(pid, "WARNING") + "\n");
}

TEST_CASE("past max_log_size a new file starts, at most once per second") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    LogInto(dir.path());
    FLAGS_max_log_size = 0;  // counts as 1 MB
    const std::string line(1000, 'x');
    for (int i = 0; i < 1100; ++i) Write(base_logging::INFO, kTime, line + "\n");
    const std::string first = GetLogPath(base_logging::INFO);
    Write(base_logging::INFO, kTime, "same second\n");
    const bool same = GetLogPath(base_logging::INFO) == first;
    Write(base_logging::INFO, kTime + 1, "next second\n");
    const std::string second = GetLogPath(base_logging::INFO);
    FlushLogFiles(base_logging::INFO);
    const std::string text = testing::ReadFileOrDie(second);
    printf("%d %d %d %d\n", same, second != first,
           text.rfind("Log file created at: 2026/12/16 13:05:08\n", 0) == 0,
           text.find("next second\n") != std::string::npos);
    printf("%d\n", testing::ReadFileOrDie(first).find("same second\n") != std::string::npos);
    printf("%s\n", ReadLink(dir.File("prog.INFO")).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, "1 1 1 1\n1\n" + AutoName(pid, "INFO", "20261216-130508") + "\n");
}

TEST_CASE("INFO lines stay buffered until a forced flush, the flush interval or 1000000 bytes") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    LogInto(dir.path());
    Write(base_logging::INFO, kTime, "first\n");  // the first line flushes
    const std::string path = GetLogPath(base_logging::INFO);
    const off_t after_first = FileSize(path);
    Write(base_logging::INFO, kTime, "buffered\n");
    const off_t buffered = FileSize(path);
    Write(base_logging::INFO, 0, "");  // not forced: still buffered
    const off_t not_forced = FileSize(path);
    Write(base_logging::INFO, 0, "", true);
    const off_t forced = FileSize(path);
    printf("%d %d %d\n", buffered == after_first, not_forced == after_first,
           forced == after_first + 9);
    const std::string big(999990, 'b');
    Write(base_logging::INFO, kTime, big);
    Write(base_logging::INFO, kTime, "0123456789");  // reaches 1000000 unflushed bytes
    printf("%d\n", FileSize(path) == forced + 1000000);
    FLAGS_logbufsecs = 0;
    base::GetLogger(base_logging::INFO)->Flush();  // the next deadline is now
    Write(base_logging::INFO, kTime, "aged\n");
    printf("%d\n", FileSize(path) == forced + 1000005);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, "1 1 1\n1\n1\n");
}

TEST_CASE("a flush request starts no file") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    LogInto(dir.path());
    Write(base_logging::INFO, 0, "", true);
    Write(base_logging::INFO, 0, "*** Check failure stack trace: ***\n", true);
    printf("[%s] %zu\n", GetLogPath(base_logging::INFO).c_str(), ListDir(dir.path()).size());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, "[] 0\n");
}

TEST_CASE("a directory that fails is skipped; when all fail the line is lost and reported") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    TestOnly_SetLoggingDirectoriesList(
        new std::vector<std::string>{"/nonexistent/", dir.path() + "/"});
    Write(base_logging::INFO, kTime, "i\n");
    printf("%s\n", GetLogPath(base_logging::INFO).c_str());
    TestOnly_SetLoggingDirectoriesList(new std::vector<std::string>{"/nonexistent/"});
    Write(base_logging::WARNING, kTime, "lost\n");
    Write(base_logging::WARNING, kTime + 1, "lost too\n");
    printf("[%s]\n", GetLogPath(base_logging::WARNING).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, dir.path() + "//" + AutoName(pid, "INFO") + "\n[]\n");
  const std::string error = "Could not open the log file '/nonexistent//" + AutoName(pid, "INFO") +
                            "': No such file or directory\n";
  EXPECT(r.err.find(error) != std::string::npos);
  // Each WARNING line tried again.
  EXPECT(r.err.find("Could not open the log file '/nonexistent//" + AutoName(pid, "WARNING") + "'") !=
         std::string::npos);
  EXPECT(r.err.find("Could not open the log file '/nonexistent//" +
                    AutoName(pid, "WARNING", "20261216-130508") + "'") != std::string::npos);
}

TEST_CASE("a file name that exists is never reused") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    SetUpChild();
    const std::string taken =
        dir.path() + "/taken." + kTimePart + "." + std::to_string(getpid());
    testing::WriteFileOrDie(taken, "kept\n");
    SetLogDestination(base_logging::INFO, (dir.path() + "/taken.").c_str());
    Write(base_logging::INFO, kTime, "i\n", true);
    printf("[%s] %s", GetLogPath(base_logging::INFO).c_str(),
           testing::ReadFileOrDie(taken).c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const std::string pid = TakePid(&r.out);
  EXPECT_EQ(r.out, "[] kept\n");
  EXPECT(r.err.find("Could not open the log file '") != std::string::npos);
  EXPECT(r.err.find("': File exists\n") != std::string::npos);
}

TEST_CASE("temporary directories are the candidates up to the first existing one") {
  testing::TempDir dir;
  struct Row {
    const char* test_tmpdir;
    const char* tmpdir;
    const char* tmp;
    std::vector<std::string> expected;
    std::vector<std::string> existing;
  };
  const std::string d = dir.path();
  const std::string d_slash = d + "/";
  const Row rows[] = {
      {nullptr, d.c_str(), nullptr, {d + "/"}, {d + "/"}},
      {"", "/no/such", d.c_str(), {"/no/such/", d + "/"}, {d + "/"}},
      {d_slash.c_str(), "/no/such", nullptr, {d + "/"}, {d + "/"}},
      {nullptr, nullptr, nullptr, {"/export/hda3/tmp/", "/tmp/"}, {"/tmp/"}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.expected.front());
    testing::ChildResult r = testing::RunInChild([&] {
      const char* names[] = {"TEST_TMPDIR", "TMPDIR", "TMP"};
      const char* values[] = {row.test_tmpdir, row.tmpdir, row.tmp};
      for (int i = 0; i < 3; ++i) {
        if (values[i] == nullptr) {
          unsetenv(names[i]);
        } else {
          setenv(names[i], values[i], 1);
        }
      }
      std::vector<std::string> list = {"stale"};
      GetTempDirectories(&list);
      for (const std::string& e : list) printf("%s|", e.c_str());
      printf("\n");
      GetExistingTempDirectories(&list);
      for (const std::string& e : list) printf("%s|", e.c_str());
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    std::string expected;
    for (const std::string& e : row.expected) expected += e + "|";
    expected += "\n";
    for (const std::string& e : row.existing) expected += e + "|";
    EXPECT_EQ(r.out, expected);
  }
}

TEST_CASE("the logging directories are log_dir alone, else the temporary ones and ./") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    setenv("TEST_TMPDIR", dir.path().c_str(), 1);
    FLAGS_log_dir = "";
    TestOnly_ClearLoggingDirectoriesList();
    for (const std::string& e : GetLoggingDirectories()) printf("%s|", e.c_str());
    printf("\n");
    FLAGS_log_dir = "/var/log/x";
    for (const std::string& e : GetLoggingDirectories()) printf("%s|", e.c_str());
    printf("\n");
    TestOnly_ClearLoggingDirectoriesList();
    for (const std::string& e : GetLoggingDirectories()) printf("%s|", e.c_str());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  // The list is computed once: the changed flag shows only after a clear.
  EXPECT_EQ(r.out, dir.path() + "/|./|\n" + dir.path() + "/|./|\n/var/log/x|");
  EXPECT(r.err.find("TestOnly_ClearLoggingDirectoriesList should only be called from test "
                    "code.\n") != std::string::npos);
}

TEST_CASE("log_dir defaults to TAVREL_LOG_DIR, else TEST_TMPDIR") {
  struct Row {
    const char* log_dir;
    const char* test_tmpdir;
    const char* expected;
  };
  const Row rows[] = {
      {"/a", "/b", "/a"}, {"", "/b", "/b"}, {nullptr, "/b", "/b"}, {nullptr, "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    CAPTURE(row.expected);
    testing::ChildResult r = testing::RunInChild([&] {
      const char* names[] = {"TAVREL_LOG_DIR", "TEST_TMPDIR"};
      const char* values[] = {row.log_dir, row.test_tmpdir};
      for (int i = 0; i < 2; ++i) {
        if (values[i] == nullptr) {
          unsetenv(names[i]);
        } else {
          setenv(names[i], values[i], 1);
        }
      }
      printf("%s", base_logging::DefaultLogDir().c_str());
    });
    EXPECT_EQ(r.out, row.expected);
  }
}

TEST_CASE("the maximum log size is the flag when positive, else 1") {
  const int sizes[][2] = {{1800, 1800}, {10, 10}, {0, 1}, {-5, 1}};
  for (const auto& size : sizes) {
    testing::ChildResult r = testing::RunInChild([&] {
      FLAGS_max_log_size = size[0];
      printf("%d", base_logging::MaxLogSize());
    });
    EXPECT_EQ(r.out, std::to_string(size[1]));
  }
}

TEST_CASE("invalid severities and a negative mode end the process") {
  EXPECT_DEATH(SetLogDestination(4, "x"),
               "assert.h assertion failed at base/log_files.cc:");
  EXPECT_DEATH(SetLogDestination(-1, "x"), ": severity >= 0 && severity < NUM_SEVERITIES\n");
  EXPECT_DEATH(GetLogPath(NUM_SEVERITIES), ": severity >= 0 && severity < NUM_SEVERITIES\n");
  EXPECT_DEATH(SetStderrLogging(7), ": min_severity >= 0 && min_severity < NUM_SEVERITIES\n");
  EXPECT_DEATH(SetLogFilePermissions(-1), ": permissions >= 0\n");
  EXPECT_DEATH(SetLogSymlink(-1, "x"), "Check failed: severity >= 0 (-1 vs. 0)");
  EXPECT_DEATH(SetLogSymlink(4, "x"), "Check failed: severity < NUM_SEVERITIES (4 vs. 4)");
}

TEST_CASE("LogToStderr copies everything to stderr and writes no file") {
  testing::TempDir dir;
  testing::ChildResult r = testing::RunInChild([&] {
    StartUp(dir.path(), {});
    LogToStderr();
    LOG(INFO) << "everywhere but files";
    FlushLogFiles(base_logging::INFO);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.err.find("] everywhere but files\n") != std::string::npos);
  EXPECT(ListDir(dir.path()).empty());
}

}  // namespace
