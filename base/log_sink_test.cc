#include "base/log_sink.h"

#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <iomanip>
#include <string>
#include <thread>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/log_value_encoding.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/sysinfo.h"
#include "testing/death.h"

DECLARE_bool(log_prefix);
DECLARE_int32(minloglevel);

namespace {

// Records what it is sent, in a log shared by several sinks.
class RecordingSink : public LogSink {
 public:
  RecordingSink(const char* name, std::vector<std::string>* calls)
      : name_(name), calls_(calls) {}

  void Send(const Entry& e) override {
    calls_->push_back(std::string(name_) + ".Send");
    entries.push_back(e);
    texts.emplace_back(e.text, e.text_length);
    encoded.emplace_back(e.encoded_values, static_cast<size_t>(e.encoded_length));
    lines.push_back(e.ToString());
  }
  void WaitTillSent() override { calls_->push_back(std::string(name_) + ".Wait"); }

  std::vector<Entry> entries;  // pointers valid only during Send
  std::vector<std::string> texts;
  std::vector<std::string> encoded;
  std::vector<std::string> lines;

 private:
  const char* name_;
  std::vector<std::string>* calls_;
};

// Keeps a sink registered for one scope.
class ScopedSink {
 public:
  explicit ScopedSink(LogSink* sink) : sink_(sink) { AddLogSink(sink_); }
  ~ScopedSink() { RemoveLogSink(sink_); }

 private:
  LogSink* sink_;
};

using base_logging::LogMessage;

// Logs into sinks only: the line itself is kept out of the test output.
#define SINK_LOG(severity) \
  base_logging::LogMessage(__FILE__, __LINE__, base_logging::severity).stream()

std::vector<std::string> Sends(const std::vector<std::string>& calls) {
  std::vector<std::string> sends;
  for (const std::string& c : calls) {
    if (c.find(".Send") != std::string::npos) sends.push_back(c);
  }
  return sends;
}

TEST_CASE("sinks receive every line, last registered first, then wait") {
  testing::ChildResult r = testing::RunInChild([] {
    std::vector<std::string> calls;
    RecordingSink a("A", &calls), b("B", &calls);
    AddLogSink(&a);
    AddLogSink(&b);
    LOG(INFO) << "one";
    for (const std::string& c : calls) printf("%s ", c.c_str());
    printf("| %s %s", a.texts.at(0).c_str(), b.texts.at(0).c_str());
  });
  EXPECT_EQ(r.out, "B.Send A.Send B.Wait A.Wait | one one");
}

TEST_CASE("removing a sink keeps the others, in the order removal leaves") {
  std::vector<std::string> calls;
  RecordingSink a("A", &calls), b("B", &calls), c("C", &calls);
  AddLogSink(&a);
  AddLogSink(&b);
  AddLogSink(&c);
  RemoveLogSink(&a);  // C moves into A's place: C, B
  testing::ChildResult r = testing::RunInChild([&] {
    LOG(ERROR) << "x";
    for (const std::string& s : Sends(calls)) printf("%s ", s.c_str());
  });
  RemoveLogSink(&b);
  RemoveLogSink(&c);
  RemoveLogSink(&c);  // not registered: nothing happens
  EXPECT_EQ(r.out, "B.Send C.Send ");
}

TEST_CASE("a sink registered twice gets every line twice until one removal") {
  std::vector<std::string> calls;
  RecordingSink a("A", &calls);
  AddLogSink(&a);
  AddLogSink(&a);
  SINK_LOG(WARNING).OutputToSink(&a, false) << "only to a";  // its own sink
  testing::ChildResult r = testing::RunInChild([&] {
    LOG(WARNING) << "twice";
    RemoveLogSink(&a);
    LOG(WARNING) << "once";
    for (const std::string& t : a.texts) printf("%s,", t.c_str());
  });
  RemoveLogSink(&a);
  RemoveLogSink(&a);
  EXPECT_EQ(r.out, "only to a,twice,twice,once,");
}

TEST_CASE("a sink's entry carries the line's fields and its typed values") {
  std::vector<std::string> calls;
  RecordingSink sink("S", &calls);
  const int line = __LINE__ + 1;
  SINK_LOG(ERROR).OutputToSink(&sink, false) << "n=" << 7 << std::hex << 7 << "\n";
  REQUIRE_EQ(sink.entries.size(), 1u);
  const LogSink::Entry& e = sink.entries[0];
  EXPECT_EQ(e.severity, base_logging::ERROR);
  EXPECT_EQ(std::string(e.source_base), "log_sink_test.cc");
  EXPECT(std::string(e.source_path).find("base/log_sink_test.cc") != std::string::npos);
  EXPECT_EQ(e.source_line, line);
  EXPECT_EQ(e.verbosity, -1);
  EXPECT_EQ(sink.texts[0], "n=70x7");  // the value's newline is the line's
  // "n=" as a literal, 7, then 7 with base 16, then "\n".
  const std::string want = std::string("\x3a\x04\x32\x02n=", 6) + "\x3a\x02\x10\x07" +
                           std::string("\x3a\x06\x10\x07\x7a\x02\x18\x10", 8) +
                           "\x3a\x03\x32\x01\n";
  EXPECT_EQ(sink.encoded[0], want);
  // The line as a sink would print it.
  const std::string& text = sink.lines[0];
  EXPECT_EQ(text[0], 'E');
  const std::string suffix = " log_sink_test.cc:" + std::to_string(line) + "] n=70x7";
  REQUIRE(text.size() > suffix.size());
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
}

TEST_CASE("a 20000-byte string is stored cut to 14992 bytes") {
  std::vector<std::string> calls;
  RecordingSink sink("S", &calls);
  SINK_LOG(INFO).OutputToSink(&sink, false) << std::string(20000, 'z') << 1;
  REQUIRE_EQ(sink.encoded.size(), 1u);
  const std::string& record = sink.encoded[0];
  const char* p = record.data();
  const char* const end = p + record.size();
  base_logging::ProtoItem value;
  REQUIRE(base_logging::DecodeProtoItem(&p, end, &value));
  EXPECT_EQ(value.tag, 58u);
  EXPECT_EQ(p, end);  // nothing after it: the message took no more values
  const char* q = value.data;
  base_logging::ProtoItem text;
  REQUIRE(base_logging::DecodeProtoItem(&q, value.data + value.length, &text));
  EXPECT_EQ(text.field(), base_logging::kLogValueString);
  EXPECT_EQ(text.length, 14992u);
}

TEST_CASE("an entry's values decode back to the line's text") {
  std::vector<std::string> calls;
  RecordingSink sink("S", &calls);
  SINK_LOG(INFO).OutputToSink(&sink, false)
      << true << ' ' << -3 << ' ' << 2.5 << ' ' << std::setprecision(2) << 3.14159
      << std::string(" s");
  REQUIRE_EQ(sink.encoded.size(), 1u);
  char out[100];
  const std::string& record = sink.encoded[0];
  char* end = base_logging::PrintEvent(record.data(), record.data() + record.size(), out,
                                       out + sizeof out);
  EXPECT_EQ(std::string(out, end), "true -3 2.5 3.1 s");
  EXPECT_EQ(sink.texts[0], "true -3 2.5 3.1 s");
}

// Goes through the message's stream: its operator<< is its own.
struct Streamed {
  std::string text;
};
std::ostream& operator<<(std::ostream& os, const Streamed& s) { return os << s.text; }

TEST_CASE("strings are stored exactly as the stream would store them") {
  std::vector<std::string> calls;
  RecordingSink direct("D", &calls), streamed("S", &calls);
  // 3746 empty literals take 14984 bytes; a literal of `pad` characters
  // then leaves 12 - pad bytes for the string under test.
  for (int pad = 0; pad <= 12; ++pad) {
    for (size_t length = 0; length <= 10; ++length) {
      CAPTURE(pad);
      CAPTURE(length);
      const std::string text(length, 's');
      const std::string padding(static_cast<size_t>(pad), 'p');
      for (RecordingSink* sink : {&direct, &streamed}) {
        LogMessage m(__FILE__, __LINE__);
        m.OutputToSink(sink, false);
        for (int i = 0; i < 3746; ++i) m << "";
        m.LogStringLiteral(padding.c_str());
        if (sink == &direct) {
          m << text;
        } else {
          m << Streamed{text};
        }
        m << "";  // taken only when room is left
      }
      REQUIRE_EQ(direct.encoded.size(), streamed.encoded.size());
      EXPECT_EQ(direct.encoded.back(), streamed.encoded.back());
    }
  }
  // One string near the whole area.
  for (size_t length = 14988; length <= 14996; ++length) {
    CAPTURE(length);
    const std::string text(length, 'b');
    SINK_LOG(INFO).OutputToSink(&direct, false) << text << 1;
    SINK_LOG(INFO).OutputToSink(&streamed, false) << Streamed{text} << 1;
    EXPECT_EQ(direct.encoded.back(), streamed.encoded.back());
  }
  // A field width sends strings through the stream.
  SINK_LOG(INFO).OutputToSink(&direct, false) << std::setw(3) << std::string("a") << "|"
                                              << std::string("b");
  EXPECT_EQ(direct.texts.back(), "00a|b");
}

// Counts its calls and whether two ever overlapped.
class OverlapSink : public LogSink {
 public:
  void Send(const Entry&) override {
    if (inside_.fetch_add(1) != 0) overlapped_ = true;
    sends_.fetch_add(1);
    sched_yield();  // gives another sender the chance to overlap
    inside_.fetch_sub(1);
  }
  int sends() const { return sends_.load(); }
  bool overlapped() const { return overlapped_.load(); }

 private:
  std::atomic<int> inside_{0};
  std::atomic<int> sends_{0};
  std::atomic<bool> overlapped_{false};
};

TEST_CASE("sends of many threads never overlap") {
  testing::ChildResult r = testing::RunInChild([] {
    OverlapSink registered, own;
    AddLogSink(&registered);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 300; ++i) {
          LOG(INFO) << "thread " << t << " line " << i;
          SINK_LOG(INFO).OutputToSink(&own, false) << "own " << i;
        }
      });
    }
    for (std::thread& t : threads) t.join();
    RemoveLogSink(&registered);
    printf("%d %d %d %d", registered.sends(), own.sends(), registered.overlapped(),
           own.overlapped());
  });
  EXPECT_EQ(r.out, "1200 1200 0 0");
}

TEST_CASE("without the prefix an entry's text is the whole line") {
  std::vector<std::string> calls;
  RecordingSink sink("S", &calls);
  FLAGS_log_prefix = false;
  SINK_LOG(INFO).OutputToSink(&sink, false) << "bare";
  FLAGS_log_prefix = true;
  REQUIRE_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "bare");
  EXPECT_EQ(sink.lines[0], "bare");
}

TEST_CASE("a default entry prints as INFO on 1 January with no text") {
  LogSink::Entry e;
  char want[64];
  snprintf(want, sizeof want, "I0101 00:00:00.000000 %7u :0] ", static_cast<unsigned>(GetTID()));
  EXPECT_EQ(e.ToString(), want);
  EXPECT_EQ(e.verbosity, -1);
  EXPECT_EQ(e.encoded_length, 0);
}

// A sink that logs from its Send.
class LoggingSink : public LogSink {
 public:
  void Send(const Entry& e) override {
    LOG(INFO) << "seen: " << std::string(e.text, e.text_length);
  }
};

TEST_CASE("a sink whose Send logs writes that line RAW to stderr, without recursion") {
  testing::ChildResult r = testing::RunInChild([] {
    LoggingSink sink;
    AddLogSink(&sink);
    LOG(WARNING) << "outer";
    LOG(WARNING) << "again";
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  const size_t outer = r.err.find("] outer\n");
  const size_t raw = r.err.find("] RAW: seen: outer\n");
  REQUIRE(outer != std::string::npos);
  REQUIRE(raw != std::string::npos);
  EXPECT(outer < raw);
  EXPECT(r.err.find("] RAW: seen: again\n") != std::string::npos);
  // The RAW lines went nowhere else: one line each.
  EXPECT_EQ(r.err.find("seen: outer", raw + 10), std::string::npos);
}

TEST_CASE("a message's own sink with also_log also logs the line") {
  testing::ChildResult r = testing::RunInChild([] {
    std::vector<std::string> calls;
    RecordingSink sink("S", &calls);
    SINK_LOG(INFO).OutputToSink(&sink, true) << "both";
    SINK_LOG(INFO).OutputToSink(&sink, false) << "sink only";
    SINK_LOG(INFO).OutputToSink(nullptr, false) << "nowhere";
    for (const std::string& t : sink.texts) printf("%s,", t.c_str());
  });
  EXPECT_EQ(r.out, "both,sink only,");
  EXPECT(r.err.find("] both\n") != std::string::npos);
  EXPECT_EQ(r.err.find("sink only"), std::string::npos);
  EXPECT_EQ(r.err.find("nowhere"), std::string::npos);
}

// Prints every call on stdout.
class PrintingLogger : public base::Logger {
 public:
  void Write(bool force_flush, time_t timestamp, const char* message, int length) override {
    printf("Write(%d,%ld,%d,%.*s)\n", force_flush, static_cast<long>(timestamp), length,
           length < 40 ? length : 40, message);
    fflush(stdout);
  }
  void Flush() override { printf("Flush\n"); }
  uint32 LogSize() override { return 0; }
};

TEST_CASE("loggers are installed per severity and flushed by FlushLogFiles") {
  PrintingLogger logger;
  // By default each severity writes through its log file.
  EXPECT_NE(base::GetLogger(base_logging::WARNING), nullptr);
  testing::ChildResult r = testing::RunInChild([&] {
    base::SetLogger(base_logging::WARNING, &logger);
    base::SetLogger(base_logging::FATAL, &logger);
    printf("%d\n", base::GetLogger(base_logging::WARNING) == &logger);
    FlushLogFiles(base_logging::ERROR);  // FATAL's only
    FlushLogFiles(base_logging::INFO);   // WARNING's and FATAL's
  });
  EXPECT_EQ(r.out, "1\nFlush\nFlush\nFlush\n");
  EXPECT_DEATH(base::GetLogger(4), "Check failed: severity >= 0 && severity < NUM_SEVERITIES ");
}

TEST_CASE("a FATAL line forces a flush of the loggers and gives them the stack trace") {
  PrintingLogger logger;
  testing::ChildResult r = testing::RunInChild([&] {
    base::SetLogger(base_logging::ERROR, &logger);
    LOG(FATAL) << "down";
  });
  EXPECT_EQ(r.signal, SIGABRT);
  const size_t flush = r.out.find("Write(1,0,0,)\n");
  const size_t trace = r.out.find("Write(1,0,");
  REQUIRE(flush != std::string::npos);
  EXPECT_EQ(trace, flush);
  EXPECT(r.out.find("*** Check failure stack trace: ***", flush) != std::string::npos);
}

TEST_CASE("statistics count delivered lines and bytes per severity") {
  const base_logging::LogMessage::LogStats before =
      base_logging::LogMessage::log_stats(base_logging::WARNING);
  std::vector<std::string> calls;
  RecordingSink sink("S", &calls);
  SINK_LOG(WARNING).OutputToSink(&sink, false) << "12345";
  SINK_LOG(WARNING).OutputToSink(&sink, false) << "x";
  const base_logging::LogMessage::LogStats after =
      base_logging::LogMessage::log_stats(base_logging::WARNING);
  EXPECT_EQ(after.lines - before.lines, 2);
  const int64 prefix = static_cast<int64>(sink.lines[0].size()) - 5;
  EXPECT_EQ(after.bytes - before.bytes, 2 * (prefix + 1) + 5 + 1);
}

TEST_CASE("minloglevel drops lower lines everywhere before formatting") {
  testing::ChildResult r = testing::RunInChild([] {
    std::vector<std::string> calls;
    RecordingSink sink("S", &calls);
    AddLogSink(&sink);
    FLAGS_minloglevel = 2;
    const int64 info_lines = base_logging::LogMessage::log_stats(0).lines;
    LOG(INFO) << "info";
    LOG(WARNING) << "warning";
    LOG(ERROR) << "error";
    printf("%zu %lld|", sink.texts.size(),
           static_cast<long long>(base_logging::LogMessage::log_stats(0).lines - info_lines));
    fflush(stdout);
    LOG(FATAL) << "fatal";
  });
  EXPECT_EQ(r.out.substr(0, 4), "1 0|");
  EXPECT_EQ(r.err.find("info"), std::string::npos);
  EXPECT_EQ(r.err.find("] warning"), std::string::npos);
  EXPECT(r.err.find("] error\n") != std::string::npos);
  EXPECT(r.err.find("] fatal\n") != std::string::npos);
}

}  // namespace
