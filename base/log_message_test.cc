#include "base/log_message.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/crash_reason.h"
#include "base/logging.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "testing/death.h"

DECLARE_int32(minloglevel);
DECLARE_bool(log_prefix);
DECLARE_bool(silent_init);

namespace {

using base_logging::LogMessage;

// The body of a line: the message is kept in a vector instead of being
// logged.
template <typename F>
std::string Body(F fill) {
  std::vector<std::string> lines;
  {
    LogMessage m(__FILE__, __LINE__);
    m.OutputOnlyToStringVector(&lines);
    fill(m);
  }
  REQUIRE_EQ(lines.size(), 1u);
  return lines[0];
}

// What a child wrote to stderr, without the one-time warning that precedes
// the first line logged before start-up.
std::string StderrLines(const testing::ChildResult& r) {
  static const std::string kWarning =
      "WARNING: Logging before InitTavrel() is written to STDERR\n";
  std::string err = r.err;
  if (err.compare(0, kWarning.size(), kWarning) == 0) err.erase(0, kWarning.size());
  return err;
}

TEST_CASE("the line prefix has the severity letter, time, thread, file and line") {
  struct tm tm = {};
  tm.tm_mon = 11;
  tm.tm_mday = 16;
  tm.tm_hour = 13;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  char buf[200];
  struct Row {
    int severity;
    int usecs;
    unsigned tid;
    int line;
    const char* want;
  };
  const Row rows[] = {
      {base_logging::INFO, 42, 77, 42, "I1216 13:05:07.000042      77 B:42] "},
      {base_logging::WARNING, 999999, 1234567, 1, "W1216 13:05:07.999999 1234567 B:1] "},
      {base_logging::ERROR, 0, 12345678, 7, "E1216 13:05:07.000000 12345678 B:7] "},
      {base_logging::FATAL, 5, 0, 0, "F1216 13:05:07.000005       0 B:0] "},
      {base_logging::INFO, 1, 1, -1, ""},
  };
  for (const Row& row : rows) {
    CAPTURE(row.want);
    const int n = base_logging::FormatPrefix(row.severity, tm, row.usecs, row.tid, "B",
                                             row.line, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), row.want);
    EXPECT_EQ(n, static_cast<int>(strlen(row.want)));
  }
  // Cut to the buffer, NUL-terminated.
  EXPECT_EQ(base_logging::FormatPrefix(0, tm, 42, 77, "B", 42, buf, 6), 5);
  EXPECT_EQ(std::string(buf), "I1216");
}

TEST_CASE("const_basename takes the part after the last slash") {
  EXPECT_EQ(std::string(base_logging::const_basename("a/b/c.cc")), "c.cc");
  EXPECT_EQ(std::string(base_logging::const_basename("c.cc")), "c.cc");
  EXPECT_EQ(std::string(base_logging::const_basename("a/")), "");
}

TEST_CASE("values print back to back with their own formats") {
  struct Row {
    const char* name;
    std::string (*body)();
    const char* want;
  };
  const Row rows[] = {
      {"hex applies to later integers", [] { return Body([](LogMessage& m) { m << 255 << std::hex << 255; }); },
       "2550xff"},
      {"negative", [] { return Body([](LogMessage& m) { m << -1; }); }, "-1"},
      {"negative in hex", [] { return Body([](LogMessage& m) { m << std::hex << -1; }); },
       "0xffffffffffffffff"},
      {"octal", [] { return Body([](LogMessage& m) { m << std::oct << 8 << ' ' << 0u; }); }, "010 0"},
      {"back to decimal", [] { return Body([](LogMessage& m) { m << std::hex << 16 << std::dec << 16; }); },
       "0x1016"},
      {"unsigned 64-bit", [] { return Body([](LogMessage& m) { m << 18446744073709551615ull; }); },
       "18446744073709551615"},
      {"double", [] { return Body([](LogMessage& m) { m << 1.5; }); }, "1.5"},
      {"fixed", [] { return Body([](LogMessage& m) { m << std::fixed << 1.5; }); }, "1.500000"},
      {"precision", [] { return Body([](LogMessage& m) { m << std::setprecision(3) << 3.14159; }); },
       "3.14"},
      {"scientific", [] { return Body([](LogMessage& m) { m << std::scientific << 1500.0; }); },
       "1.500000e+03"},
      {"fixed and scientific is general",
       [] {
         return Body([](LogMessage& m) {
           m << std::setiosflags(std::ios::fixed | std::ios::scientific) << 0.5;
         });
       }, "0.5"},
      {"hex does not touch doubles", [] { return Body([](LogMessage& m) { m << std::hex << 2.5; }); }, "2.5"},
      {"float", [] { return Body([](LogMessage& m) { m << 0.25f; }); }, "0.25"},
      {"bool", [] { return Body([](LogMessage& m) { m << true << ' ' << false; }); }, "true false"},
      {"char", [] { return Body([](LogMessage& m) { m << 'a'; }); }, "a"},
      {"unsigned char", [] { return Body([](LogMessage& m) { m << static_cast<unsigned char>('z'); }); }, "z"},
      {"null void*", [] { return Body([](LogMessage& m) { m << static_cast<void*>(nullptr); }); }, "0"},
      {"void*", [] { return Body([](LogMessage& m) { m << reinterpret_cast<const void*>(0xABCDEFull); }); },
       "0xabcdef"},
      {"empty std::string", [] { return Body([](LogMessage& m) { m << "<" << std::string() << ">"; }); },
       "<>"},
      {"std::string", [] { return Body([](LogMessage& m) { m << std::string("abc") << 1; }); }, "abc1"},
      {"const char*", [] { return Body([](LogMessage& m) { const char* s = "xyz"; m << s; }); }, "xyz"},
      {"null const char* prints nothing and spoils nothing",
       [] { return Body([](LogMessage& m) { const char* s = nullptr; m << s << std::string("ok") << 2; }); },
       "ok2"},
      {"char buffer stops at its NUL", [] {
         return Body([](LogMessage& m) {
           char buf[16] = "abc";
           m << buf;
         });
       }, "abc"},
      {"char buffer without NUL stops at its end", [] {
         return Body([](LogMessage& m) {
           char buf[3] = {'x', 'y', 'z'};
           m << buf << '!';
         });
       }, "xyz!"},
      {"stream settings persist for streamed values",
       [] { return Body([](LogMessage& m) { m << std::setw(4) << std::string("a") << "|"; }); }, "000a|"},
      {"manipulator that writes nothing adds no value",
       [] { return Body([](LogMessage& m) { m << std::hex; }); }, ""},
      {"enumerations print their integer", [] {
         enum Plain { kSeven = 7 };
         enum class Scoped : unsigned char { kNine = 9 };
         return Body([](LogMessage& m) { m << kSeven << Scoped::kNine; });
       }, "79"},
      {"the occurrence count", [] {
         return Body([](LogMessage& m) { m.SetCounter(12); m << "#" << base_logging::Legacy_Counter; });
       }, "#12"},
      {"nan and infinity", [] { return Body([](LogMessage& m) { m << NAN << ' ' << -INFINITY; }); },
       "nan -inf"},
      {"precision above 127 is written as 127", [] {
         return Body([](LogMessage& m) { m << std::fixed << std::setprecision(500) << 0.5; });
       }, nullptr},
      {"negative precision is the default", [] {
         return Body([](LogMessage& m) { m << std::setprecision(-3) << 3.14159265; });
       }, "3.14159"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    const std::string body = row.body();
    if (row.want != nullptr) {
      EXPECT_EQ(body, row.want);
    } else {
      EXPECT_EQ(body, "0." + std::string(127, '0').replace(0, 1, "5"));
    }
  }
}

TEST_CASE("a 20000-byte string is cut to fit and ends the message") {
  // Stored cut to 14992 bytes; printed cut to the room left in the line,
  // which is at most 14999 bytes with its newline.
  const std::string big(20000, 'q');
  struct Row {
    const char* name;
    void (*insert)(LogMessage& m, const std::string& big);
  };
  const Row rows[] = {
      {"std::string", [](LogMessage& m, const std::string& s) { m << s; }},
      {"C string", [](LogMessage& m, const std::string& s) { m << s.c_str(); }},
      {"literal", [](LogMessage& m, const std::string& s) { m.LogStringLiteral(s.c_str()); }},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    const std::string body = Body([&](LogMessage& m) {
      row.insert(m, big);
      m << "after" << 1;
    });
    EXPECT_GT(body.size(), 14900u);
    EXPECT_EQ(body, std::string(body.size(), 'q'));
    testing::ChildResult r = testing::RunInChild([&] {
      LogMessage m(__FILE__, __LINE__);
      row.insert(m, big);
      m << "after";
    });
    const std::string line = StderrLines(r);
    EXPECT_EQ(line.size(), 14999u);
    EXPECT_EQ(line.substr(line.size() - 3), "qq\n");
  }
}

TEST_CASE("a value that does not fit ends the message without a marker") {
  // An empty literal takes 4 bytes of the 15000: 3748 of them leave 8.
  auto fill = [](LogMessage& m) {
    for (int i = 0; i < 3748; ++i) m << "";
  };
  EXPECT_EQ(Body([&](LogMessage& m) {
              fill(m);
              m << 1 << 2 << 3 << "";
            }),
            "12");
  // A string keeps 8 bytes for its headers, so "x" is cut to nothing.
  EXPECT_EQ(Body([&](LogMessage& m) {
              fill(m);
              m << "x" << 1;
            }),
            "");
  EXPECT_EQ(Body([&](LogMessage& m) {
              for (int i = 0; i < 3747; ++i) m << "";  // 12 left
              m << "xy" << 1 << 2 << "";                // 6, then 4, then no room
            }),
            "xy1");
  EXPECT_EQ(Body([&](LogMessage& m) {
              fill(m);
              m << 1.5;  // 11 bytes
              m << std::string("");
              m << 2;
            }),
            "");
}

TEST_CASE("a line is the prefix, the values and one newline") {
  testing::ChildResult r = testing::RunInChild([] {
    printf("%d", GetTID());
    LOG(INFO) << "value " << 42;
    LOG(WARNING) << "two\n";
    LOG(ERROR);
  });
  const std::string err = StderrLines(r);
  std::istringstream lines(err);
  std::string first, second, third, rest;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  EXPECT_FALSE(std::getline(lines, rest));
  // I1216 13:05:07.000042     77 log_message_test.cc:LINE] value 42
  REQUIRE(first.size() > 30);
  EXPECT_EQ(first[0], 'I');
  EXPECT_EQ(first[5], ' ');
  EXPECT_EQ(first[8], ':');
  EXPECT_EQ(first[14], '.');
  EXPECT_EQ(first[21], ' ');
  EXPECT(first.find(" log_message_test.cc:") != std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 10), "] value 42");
  // The thread column is the child's own thread id, right-aligned in 7.
  char tid[16];
  snprintf(tid, sizeof tid, " %7s ", r.out.c_str());
  EXPECT_EQ(first.substr(21, 9), tid);
  EXPECT_EQ(second[0], 'W');
  EXPECT_EQ(second.substr(second.size() - 5), "] two");
  EXPECT_EQ(third[0], 'E');
  EXPECT_EQ(third.substr(third.size() - 2), "] ");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);
}

TEST_CASE("minloglevel drops lower lines, raw ones too") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_minloglevel = 2;
    LOG(INFO) << "info";
    LOG(WARNING) << "warning";
    RAW_LOG(WARNING, "raw warning");
    LOG(ERROR) << "error";
    RAW_LOG(ERROR, "raw error");
    LOG(FATAL) << "fatal";
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(r.err.find("info"), std::string::npos);
  EXPECT_EQ(r.err.find("warning"), std::string::npos);
  EXPECT(r.err.find("] error\n") != std::string::npos);
  EXPECT(r.err.find("] RAW: raw error\n") != std::string::npos);
  EXPECT(r.err.find("] fatal\n") != std::string::npos);
}

TEST_CASE("without log_prefix a line is its values and a newline") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_log_prefix = false;
    LOG(INFO) << "x";
    LOG(INFO);
  });
  EXPECT_EQ(StderrLines(r), "x\n\n");
}

TEST_CASE("silent_init keeps INFO lines off stderr") {
  testing::ChildResult r = testing::RunInChild([] {
    FLAGS_silent_init = true;
    LOG(INFO) << "quiet";
    RAW_LOG(INFO, "raw quiet");
    LOG(WARNING) << "loud";
    RAW_LOG(WARNING, "raw loud");
  });
  EXPECT_EQ(r.err.find("quiet"), std::string::npos);
  EXPECT(r.err.find("] loud\n") != std::string::npos);
  EXPECT(r.err.find("] RAW: raw loud\n") != std::string::npos);
}

TEST_CASE("a severity out of range is logged at the nearest valid one") {
  testing::ChildResult r = testing::RunInChild([] {
    { LogMessage m(__FILE__, __LINE__, -4); m << "low"; }
    { LogMessage m(__FILE__, __LINE__, 9); m << "high"; }
  });
  EXPECT(r.exited);
  const std::string err = StderrLines(r);
  EXPECT_EQ(err[0], 'I');
  const size_t high = err.find('\n') + 1;
  EXPECT_EQ(err[high], 'E');
  EXPECT(err.find("] high\n") != std::string::npos);
}

TEST_CASE("before start-up the first line is preceded by a warning, once") {
  testing::ChildResult r = testing::RunInChild([] {
    LOG(INFO) << "a";
    LOG(INFO) << "b";
  });
  const std::string kWarning = "WARNING: Logging before InitTavrel() is written to STDERR\n";
  EXPECT_EQ(r.err.compare(0, kWarning.size(), kWarning), 0);
  EXPECT_EQ(r.err.find("WARNING", 1), std::string::npos);
}

TEST_CASE("logging leaves errno unchanged") {
  std::vector<std::string> lines;
  errno = ENOSPC;
  {
    LogMessage m(__FILE__, __LINE__);
    m.OutputOnlyToStringVector(&lines);
    errno = EINVAL;  // changed while the message is open
    m << "x";
  }
  EXPECT_EQ(errno, ENOSPC);
  testing::ChildResult r = testing::RunInChild([] {
    errno = EBADF;
    LOG(INFO) << "logged";
    _exit(errno == EBADF ? 0 : 1);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_CASE("SetPerror appends the errno text and number saved at construction") {
  std::vector<std::string> lines;
  errno = 0;
  const int fd = open("/nonexistent/quarrow", O_RDONLY);
  REQUIRE_EQ(fd, -1);
  REQUIRE_EQ(errno, ENOENT);
  {
    LogMessage m(__FILE__, __LINE__);
    m.OutputOnlyToStringVector(&lines);
    m.SetPerror();
    errno = 0;
    m << std::hex << "open";
  }
  REQUIRE_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "open: " + std::string(strerror(ENOENT)) + " [2]");
  testing::ChildResult r = testing::RunInChild([] {
    errno = EACCES;
    PLOG(ERROR) << "denied";
  });
  EXPECT(StderrLines(r).find("] denied: Permission denied [13]\n") != std::string::npos);
}

TEST_CASE("OutputToStringAndLog keeps the body and logs the line") {
  testing::ChildResult r = testing::RunInChild([] {
    std::string s;
    LogMessage(__FILE__, __LINE__).OutputToStringAndLog(&s).stream() << "kept " << 3;
    fputs(s.c_str(), stdout);
  });
  EXPECT_EQ(r.out, "kept 3");
  EXPECT(StderrLines(r).find("] kept 3\n") != std::string::npos);
}

// A value whose own operator<< logs while the line is being delivered.
struct LogsWhenPrinted {
  int n;
};
std::ostream& operator<<(std::ostream& os, const LogsWhenPrinted& v) {
  LOG(INFO) << "inner " << v.n;
  return os << "outer";
}

TEST_CASE("the syslog send method sends the line's body, then logs it") {
  testing::ChildResult r = testing::RunInChild([] {
    // A private /dev with a listening log socket, in a mount namespace of
    // the child's own.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) {
      _exit(7);
    }
    const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "/dev/log");
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(8);
    LogMessage(__FILE__, __LINE__, base_logging::ERROR)
            .SetWhat(&LogMessage::SendToSyslogAndLog)
            .stream()
        << "to syslog " << 1;
    char datagram[512];
    const ssize_t n = recv(s, datagram, sizeof datagram, 0);
    fwrite(datagram, 1, n > 0 ? static_cast<size_t>(n) : 0, stdout);
  });
  REQUIRE_MESSAGE(r.exit_code == 0, r.Describe());
  // Priority LOG_USER | LOG_ERR, then the text after the prefix.
  EXPECT_EQ(r.out.substr(0, 4), "<11>");
  EXPECT(r.out.find("]: to syslog 1\n") != std::string::npos);
  EXPECT(StderrLines(r).find("] to syslog 1\n") != std::string::npos);
}

TEST_CASE("a line logged while another is formatted is delivered, not RAW") {
  // The value is formatted on insertion into its own area: the inner line
  // is an ordinary one, delivered before the outer.
  testing::ChildResult r = testing::RunInChild([] { LOG(INFO) << LogsWhenPrinted{7}; });
  const std::string err = StderrLines(r);
  const size_t inner = err.find("] inner 7\n");
  const size_t outer = err.find("] outer\n");
  EXPECT(inner != std::string::npos);
  EXPECT(outer != std::string::npos);
  EXPECT(inner < outer);
  EXPECT_EQ(err.find("RAW: "), std::string::npos);
}

TEST_CASE("the stream's error state does not outlive one value") {
  std::string body = Body([](LogMessage& m) {
    m << std::string("a");
    m.stream() << static_cast<const char*>(nullptr);
    m << std::string("b");
  });
  EXPECT_EQ(body, "ab");
}

TEST_CASE("a FATAL line prints the stack trace, records the crash reason, aborts") {
  testing::ChildResult r = testing::RunInChild([] { LOG(FATAL) << "the end " << 9; });
  EXPECT(r.died());
  EXPECT_EQ(r.signal, SIGABRT);
  const std::string err = StderrLines(r);
  EXPECT_EQ(err[0], 'F');
  const size_t line_end = err.find("] the end 9\n");
  REQUIRE(line_end != std::string::npos);
  const size_t header = err.find("*** Check failure stack trace: ***\n");
  REQUIRE(header != std::string::npos);
  EXPECT(header > line_end);
  // At least one frame line follows.
  EXPECT(err.find("    @ ", header) != std::string::npos);
}

TEST_CASE("a second FATAL message keeps the first one's line and crash reason") {
  testing::ChildResult r = testing::RunInChild([] {
    // The first FATAL line aborts; its handler logs a second one, whose
    // abort reports what was kept.
    signal(SIGABRT, [](int) {
      signal(SIGABRT, [](int) {
        const base::CrashReason* reason = base::GetCrashReason();
        printf("reason=%s", reason != nullptr ? reason->message : "none");
        fflush(stdout);
        ReprintFatalMessage();
        _exit(6);
      });
      LOG(FATAL) << "second";
    });
    LOG(FATAL) << "first";
  });
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, "reason=first\n");
  const std::string err = StderrLines(r);
  const size_t second = err.find("] second\n");
  REQUIRE(second != std::string::npos);
  // The reprint after the second line is the first line.
  EXPECT(err.find("] first\n", second) != std::string::npos);
}

TEST_CASE("the FATAL path records the line's body and position as the crash reason") {
  testing::ChildResult r = testing::RunInChild([] {
    // Report the reason from the abort signal, as the failure handler would.
    signal(SIGABRT, [](int) {
      const base::CrashReason* reason = base::GetCrashReason();
      char buf[700];
      const int n = snprintf(buf, sizeof buf, "reason=%s|%d|%s|%d\n",
                             reason ? reason->file : "none", reason ? reason->line : 0,
                             reason ? reason->message : "", reason ? reason->stack_depth : 0);
      write(1, buf, static_cast<size_t>(n));
      _exit(4);
    });
    LOG(FATAL) << "why";
  });
  EXPECT_EQ(r.exit_code, 4);
  EXPECT(r.out.find("reason=") == 0);
  EXPECT(r.out.find("log_message_test.cc|") != std::string::npos);
  EXPECT(r.out.find("|why\n|") != std::string::npos);
}

TEST_CASE("with exit_on_dfatal cleared FATAL messages return; LogMessageFatal still aborts") {
  testing::ChildResult r = testing::RunInChild([] {
    base::internal::SetExitOnDFatal(false);
    { base_logging::LogMessage m(__FILE__, __LINE__, base_logging::FATAL); m << "survived"; }
    LOG(INFO) << "still here";
    LOG(FATAL) << "now";
  });
  EXPECT_EQ(r.signal, SIGABRT);
  const std::string err = StderrLines(r);
  EXPECT(err.find("] survived\n") != std::string::npos);
  EXPECT_EQ(err.find("F"), 0u);
  EXPECT(err.find("] still here\n") != std::string::npos);
  EXPECT(err.find("] now\n") != std::string::npos);
  EXPECT_EQ(err.find("*** Check failure stack trace"), std::string::npos);
}

TEST_CASE("a quietly fatal line exits with 1 without a stack trace") {
  testing::ChildResult r = testing::RunInChild([] { LOG(QFATAL) << "usage"; });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT(StderrLines(r).find("] usage\n") != std::string::npos);
  EXPECT_EQ(r.err.find("stack trace"), std::string::npos);
}

TEST_CASE("LogMessage::Fail prints the stack trace and aborts") {
  testing::ChildResult r = testing::RunInChild([] { base_logging::LogMessage::Fail(); });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT(r.err.find("    @ ") == 0);
}

TEST_CASE("ReprintFatalMessage writes the first FATAL line again") {
  testing::ChildResult r = testing::RunInChild([] {
    ReprintFatalMessage();  // nothing recorded yet
    signal(SIGABRT, [](int) {
      ReprintFatalMessage();
      _exit(5);
    });
    LOG(FATAL) << "once";
  });
  EXPECT_EQ(r.exit_code, 5);
  const std::string err = StderrLines(r);
  const size_t first = err.find("] once\n");
  REQUIRE(first != std::string::npos);
  EXPECT(err.find("] once\n", first + 1) != std::string::npos);
}

}  // namespace
