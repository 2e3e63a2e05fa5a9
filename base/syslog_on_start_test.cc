#include "base/syslog_on_start.h"

#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/failure_flags.h"
#include "base/site_settings.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "testing/unix_socket.h"

namespace {

// Everything waiting on a datagram socket, one string per message.
std::vector<std::string> Drain(int fd) {
  std::vector<std::string> messages;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) >= 0) messages.emplace_back(buf, n);
  return messages;
}

// What a client sent to a listening stream socket, when one connected.
std::string AcceptAndRead(int listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
  if (fd < 0) return "";
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
  close(fd);
  return text;
}

std::string StampFile(const std::string& log_path_value) {
  std::string name = log_path_value;
  for (char& c : name) {
    if (!isalnum(c) && !isspace(c) && c != '.' && c != '-') c = '_';
  }
  return "/tmp/inittavrel_syslog_dir." + std::to_string(getuid()) + "/" + name;
}

std::string SiteHost() { return std::string("builder7") + base::site::kDomainSuffix; }

// A report of a program unique to this run, from a host of the site.
ToolLogProtoMap Report(const std::string& program) {
  ToolLogProtoMap map;
  ToolLogProtoMapInsert(&map, "log_path", program);
  ToolLogProtoMapInsert(&map, "host_name", SiteHost());
  ToolLogProtoMapInsert(&map, "argv", "--port=1");
  ToolLogProtoMapInsert(&map, "argv", "two\nlines");
  return map;
}

// Points the reports at test-owned sockets for one test.
struct Endpoints {
  explicit Endpoints(const char* daemon_binary) {
    syslog = testing::BindUnixSocket(syslog_path, SOCK_DGRAM);
    base::internal::SetSyslogEndpointsForTesting(syslog_path.c_str(), daemon_name.c_str(),
                                                 daemon_binary);
  }
  ~Endpoints() {
    base::internal::SetSyslogEndpointsForTesting(nullptr, nullptr, nullptr);
    close(syslog);
  }
  testing::TempDir tmp;
  std::string syslog_path = tmp.File("log");
  std::string daemon_name = "@quarrow-test-toollog-" + std::to_string(getpid());
  int syslog;
};

std::string Program(const char* what) {
  return std::string("quarrow/test/") + what + "/" + std::to_string(getpid());
}

}  // namespace

TEST_CASE("tool-log values: integers in decimal, texts quoted unless they start with a quote or brace") {
  ToolLogProtoMap map;
  ToolLogProtoMapInsert(&map, "b", "cpp");
  ToolLogProtoMapInsert(&map, "a", "{x: 1}");
  ToolLogProtoMapInsert(&map, "a", "\"kept\"");
  ToolLogProtoMapInsert(&map, "c", -42LL);
  ToolLogProtoMapInsert(&map, "d", "two\nlines");
  EXPECT_EQ(base::internal::GetToolLogProtoString(map),
            " a:{x: 1} a:\"kept\" b:\"cpp\" c:-42 d:\"two lines\"");
}

TEST_CASE("defaults are added where the caller gave none") {
  ToolLogProtoMap map;
  ToolLogProtoMapInsert(&map, "language", "java");
  const ToolLogProtoMap full = base::internal::AddDefaultsToProtoMap(map);
  EXPECT_EQ(full.at("language"), std::vector<std::string>{"\"java\""});
  EXPECT_EQ(full.at("tool_type"), std::vector<std::string>{"\"cmdline\""});
  EXPECT_EQ(full.at("logger"), std::vector<std::string>{"\"syslog_cpp\""});
  EXPECT_EQ(full.at("uid"), std::vector<std::string>{std::to_string(getuid())});
  EXPECT_EQ(full.at("host_name").size(), 1u);
  EXPECT_EQ(full.at("log_timestamp").size(), 1u);
}

TEST_CASE("without the daemon the system log gets the report once a day, without argv") {
  Endpoints endpoints(nullptr);
  const std::string program = Program("daily");
  unlink(StampFile("\"" + program + "\"").c_str());
  SyslogOnStart(Report(program));
  const std::vector<std::string> first = Drain(endpoints.syslog);
  REQUIRE_EQ(first.size(), 1u);
  const std::string prefix = "<38>ToolLogProto wendrik_tag=pallock_inittavrel  host_name:\"" +
                             SiteHost() + "\" language:\"cpp\" log_path:\"" + program + "\"";
  EXPECT_MESSAGE(first[0].find(prefix) == 0, first[0]);
  EXPECT_FALSE(first[0].find("argv") != std::string::npos);
  EXPECT(first[0].find(" tool_type:\"cmdline\" uid:") != std::string::npos);
  struct stat st;
  EXPECT_EQ(stat(StampFile("\"" + program + "\"").c_str(), &st), 0);

  SyslogOnStart(Report(program));
  EXPECT(Drain(endpoints.syslog).empty());
  // An old stamp lets the next start report again (a period reaching into
  // the future makes the fresh stamp old, whatever second the file clock
  // gave it).
  SyslogOnStartWithRateLimit(Report(program), -100);
  EXPECT_EQ(Drain(endpoints.syslog).size(), 1u);
  unlink(StampFile("\"" + program + "\"").c_str());
}

TEST_CASE("nothing is sent without log_path or from a host outside the site") {
  Endpoints endpoints(nullptr);
  ToolLogProtoMap no_path = Report(Program("unused"));
  no_path.erase("log_path");
  SyslogOnStart(no_path);
  const std::string suffix = base::site::kDomainSuffix;
  for (const std::string& host : {std::string("builder7.example.org"), "a" + suffix + ".b" + suffix,
                                  std::string("localhost")}) {
    CAPTURE(host);
    ToolLogProtoMap map = Report(Program("foreign"));
    map["host_name"] = {"\"" + host + "\""};
    SyslogOnStart(map);
  }
  EXPECT(Drain(endpoints.syslog).empty());
}

TEST_CASE("a daemon whose executable matches gets the whole report and the system log nothing") {
  char self[4096];
  FILE* f = fopen("/proc/self/cmdline", "r");
  REQUIRE(f != nullptr);
  REQUIRE(fgets(self, sizeof self, f) != nullptr);
  fclose(f);
  Endpoints endpoints(self);
  const int daemon = testing::BindUnixSocket(endpoints.daemon_name, SOCK_STREAM);
  const std::string program = Program("daemon");
  SyslogOnStart(Report(program));
  const std::string got = AcceptAndRead(daemon);
  close(daemon);
  EXPECT_MESSAGE(got.find("ToolLogProto  argv:\"--port=1\" argv:\"two lines\" host_name:") == 0,
                 got);
  EXPECT_EQ(got.back(), '\0');  // a stream carries the terminating NUL
  EXPECT(Drain(endpoints.syslog).empty());
  struct stat st;
  EXPECT_NE(stat(StampFile("\"" + program + "\"").c_str(), &st), 0);
}

TEST_CASE("a daemon running another program is refused") {
  Endpoints endpoints("/usr/sbin/somebody-else");
  const int daemon = testing::BindUnixSocket(endpoints.daemon_name, SOCK_STREAM);
  const std::string program = Program("refused");
  SyslogOnStart(Report(program));
  EXPECT_EQ(AcceptAndRead(daemon), "");
  close(daemon);
  EXPECT_EQ(Drain(endpoints.syslog).size(), 1u);
  unlink(StampFile("\"" + program + "\"").c_str());
}

TEST_CASE("a stream socket gets the message with its NUL, a datagram socket without") {
  testing::TempDir tmp;
  const std::string stream_path = tmp.File("stream");
  const int listener = testing::BindUnixSocket(stream_path, SOCK_STREAM);
  std::string received;
  std::thread reader([&] {
    const int fd = accept(listener, nullptr, nullptr);
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) received.append(buf, n);
    close(fd);
  });
  EXPECT(base::internal::SendUnixSocketMessage(stream_path.c_str(), "hello", true, nullptr));
  reader.join();
  close(listener);
  EXPECT_EQ(received, std::string("hello", 6));

  const std::string dgram_path = tmp.File("dgram");
  const int dgram = testing::BindUnixSocket(dgram_path, SOCK_DGRAM);
  EXPECT(base::internal::SendUnixSocketMessage(dgram_path.c_str(), "hello", true, nullptr));
  EXPECT_EQ(Drain(dgram), std::vector<std::string>{"hello"});
  close(dgram);

  EXPECT_FALSE(base::internal::SendUnixSocketMessage(tmp.File("none").c_str(), "x", true, nullptr));
  EXPECT_FALSE(base::internal::SendUnixSocketMessage("", "x", true, nullptr));
  EXPECT_FALSE(base::internal::SendUnixSocketMessage(nullptr, "x", true, nullptr));
}

TEST_CASE("the stamp file allows one report per period, named after the log path") {
  const std::string program = "\"" + Program("stamp") + "\"";
  unlink(StampFile(program).c_str());
  EXPECT(IsTimeToSyslog(program, 86400));
  EXPECT_FALSE(IsTimeToSyslog(program, 86400));
  EXPECT(IsTimeToSyslog(program, -100));
  struct stat st;
  EXPECT_EQ(stat(StampFile(program).c_str(), &st), 0);  // slashes and quotes became '_'
  REQUIRE_EQ(lstat(("/tmp/inittavrel_syslog_dir." + std::to_string(getuid())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  unlink(StampFile(program).c_str());
}

TEST_CASE("MaybeSyslogOnStart reports this program from a site host when syslog_on_start is set") {
  // A host of the site needs a host name of its own, and the stamp
  // directory (shared by every run of this user) a private empty copy: new
  // host-name and mount namespaces, which take privileges.
  if (geteuid() != 0) return;
  for (const bool on : {false, true}) {
    CAPTURE(on);
    Endpoints endpoints(nullptr);
    const testing::ChildResult r = testing::RunInChild([&] {
      const std::string host = SiteHost();
      REQUIRE_EQ(unshare(CLONE_NEWUTS | CLONE_NEWNS), 0);
      REQUIRE_EQ(sethostname(host.data(), host.size()), 0);
      REQUIRE_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
      const std::string stamps = "/tmp/inittavrel_syslog_dir." + std::to_string(getuid());
      mkdir(stamps.c_str(), 0700);
      REQUIRE_EQ(mount("tmpfs", stamps.c_str(), "tmpfs", 0, "mode=0700"), 0);
      FLAGS_syslog_on_start = on;
      MaybeSyslogOnStart();
    });
    EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
    const std::vector<std::string> sent = Drain(endpoints.syslog);
    if (!on) {
      EXPECT(sent.empty());
      continue;
    }
    REQUIRE_EQ(sent.size(), 1u);
    EXPECT_MESSAGE(sent[0].find("<38>ToolLogProto wendrik_tag=pallock_inittavrel  build_timestamp:") == 0,
                   sent[0]);
    EXPECT_MESSAGE(sent[0].find(" host_name:\"" + SiteHost() + "\"") != std::string::npos, sent[0]);
    EXPECT_MESSAGE(sent[0].find(" log_path:\"") != std::string::npos, sent[0]);
  }
}
