#include "webutil/io/htmloutput.h"

#include <string>

#include "base/callback.h"
#include "base/log_message.h"
#include "iobuffer/iobuffer.h"
#include "testing/death.h"
#include "testing/test.h"
#include "webutil/io/htmlpage.h"
#include "webutil/io/htmltable.h"

namespace {

std::string Take(IOBuffer* buf) {
  std::string s = buf->ToString();
  buf->Clear();
  return s;
}

TEST_CASE("PageStart writes the title and repeats it as a banner; no title reads Status") {
  IOBuffer buf(8192, 0, 0);
  HTMLOutput::Status::PageStart(&buf, "");
  const std::string head =
      "<html>\n<head>\n<meta HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; "
      "charset=UTF-8\">\n";
  EXPECT_EQ(Take(&buf),
            head + "<title>Status</title>\n</head>\n<body bgcolor=#ffffff text=#000000>\n");
  HTMLOutput::Status::PageStartWithRefresh(&buf, "RPC", 30);
  EXPECT_EQ(Take(&buf),
            head + "<meta http-equiv=\"Refresh\" content=\"30\">\n<title>RPC</title>\n</head>\n"
                   "<body bgcolor=#ffffff text=#000000>\n<p><table bgcolor=#eeeeff width=100%>"
                   "<tr align=center><td><font size=+2>RPC</font></td></tr></table></p>\n");
  for (int seconds : {0, -5}) {
    HTMLOutput::Status::PageStartWithRefresh(&buf, "", seconds);
    EXPECT(Take(&buf).find("Refresh") == std::string::npos);
  }
  HTMLOutput::Status::PageEnd(&buf);
  EXPECT_EQ(Take(&buf), "</body>\n</html>\n");
  HTMLOutput::Status::ColoredBanner(&buf, HTMLOutput::Status::kDarkBannerColor, "d");
  EXPECT_EQ(Take(&buf), "<p><table bgcolor=#c3dce5 width=100%><tr align=center><td>"
                        "<font size=+2>d</font></td></tr></table></p>\n");
}

TEST_CASE("refresh links replace the page's refresh parameter") {
  struct Case {
    const char* url;
    const char* base;
    const char* separator;
  };
  const Case kCases[] = {
      {"http://h/statusz?refresh=5&x=1", "http://h/statusz?x=1", "&amp;"},
      {"http://h/statusz", "http://h/statusz", "?"},
  };
  for (const Case& c : kCases) {
    CAPTURE(c.url);
    IOBuffer buf(8192, 0, 0);
    HTMLOutput::Status::RefreshPeriodLinks(&buf, c.url);
    std::string want = "<p><center><font size=-1>Refresh every: ";
    const char* periods[][2] = {{"1", "1s"}, {"2", "2s"},   {"5", "5s"},
                                {"15", "15s"}, {"60", "1m"}, {"300", "5m"}};
    for (auto& p : periods) {
      want += std::string("<a href=\"") + c.base + (c.separator[0] == '&' ? "&" : "?") +
              "refresh=" + p[0] + "\">" + p[1] + "</a> ";
    }
    want += std::string("<a href=\"") + c.base + "\">never</a></font></center></p>\n";
    // The base URL's own "&" is escaped in the href; the joining one is not.
    std::string got = Take(&buf);
    size_t pos;
    std::string escaped_base = c.base;
    while ((pos = escaped_base.find("&x")) != std::string::npos) escaped_base.replace(pos, 1, "&amp;");
    std::string want_escaped = want;
    while ((pos = want_escaped.find(c.base)) != std::string::npos) {
      want_escaped.replace(pos, strlen(c.base), "\x01");
    }
    while ((pos = want_escaped.find('\x01')) != std::string::npos) {
      want_escaped.replace(pos, 1, escaped_base);
    }
    EXPECT_EQ(got, want_escaped);
  }
}

TEST_CASE("collapsible sections and table styles") {
  IOBuffer buf(8192, 0, 0);
  HTMLOutput::StartToggleDisplay(&buf, true, "T");
  HTMLOutput::EndToggleDisplay(&buf);
  HTMLOutput::StartToggleDisplay(&buf, false, "U");
  HTMLOutput::ExpandAllDisplay(&buf, "all");
  EXPECT_EQ(Take(&buf),
            "<div style='cursor:pointer' onclick='HTMLOutput_toggleDisplay(this.nextSibling)'>"
            "<b>T</b></div><div style='display:none' class='htmloutput_toggler'></div>\n"
            "<div style='cursor:pointer' onclick='HTMLOutput_toggleDisplay(this.nextSibling)'>"
            "<b>U</b></div><div class='htmloutput_toggler'>"
            "<div onclick=\"ExpandAll()\" style=\"cursor:pointer\">all</div>\n");
  HTMLTable t;
  HTMLOutput::Status::SetTableStyle(&t);
  HTMLOutput::Status::SetHeaderRowStyle(&t, 0);
  t.Set(0, 0, "h");
  t.PrintHTML(&buf);
  EXPECT_EQ(Take(&buf), "<table bgcolor=#fff5ee frame=box cellspacing=0 cellpadding=2>\n"
                        "<tr bgcolor=#eee5de><td>h</td></tr>\n</table>\n");
}

// Facts of a task under the cluster agent, and of a plain process.
HTMLOutput::Status::Facts g_facts;
void FakeFacts(HTMLOutput::Status::Facts* facts) { *facts = g_facts; }

HTMLOutput::Status::Facts PlainFacts() {
  HTMLOutput::Status::Facts f;
  f.start_time = "Thu Dec 17 10:00:00 2026";
  f.uptime_ms = 90061 * 1000 + 999;
  f.build_timestamp = "Built on Dec 17 2026";
  f.build_info = "me@host:/src";
  f.target_name = "server";
  f.build_target = "//srv:server";
  f.build_platform = "gcc-12 x86_64-linux-gnu";
  f.tolm_version = "____";
  f.changelist = "42";
  f.hostname = "h1";
  f.process_size = 3 * 1048576;
  f.memory_usage = 2 * 1048576;
  f.load_average = 0.5;
  f.program_name = "server";
  return f;
}

struct FactsScope {
  explicit FactsScope(const HTMLOutput::Status::Facts& f) {
    g_facts = f;
    HTMLOutput::Status::SetFactsProvider(FakeFacts);
    HTMLOutput::Status::ResetLogFileBlockForTesting();
  }
  ~FactsScope() {
    HTMLOutput::Status::SetFactsProvider(nullptr);
    HTMLOutput::Status::ResetLogFileBlockForTesting();
  }
};

std::string GlobalInfoText() {
  IOBuffer buf(8192, 0, 0);
  HTMLOutput::Status::GlobalInfo(&buf);
  return buf.ToString();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_CASE("the global information of a plain process") {
  FactsScope scope(PlainFacts());
  const std::string text = GlobalInfoText();
  CAPTURE(text);
  EXPECT(Has(text, "<table cellspacing=0 cellpadding=0 width='100%'><tr><td>Started: "
                   "Thu Dec 17 10:00:00 2026 -- up 25 hr 01 min 01 sec<br>\n"
                   "Built on Dec 17 2026\n<br>Built at me@host:/src\n<br>Built as server\n<br>"
                   "Built target //srv:server\n<br>"
                   "Build options: fdo=; <font color=red size=\"+2\">DEBUG=1</font>\n<br>"
                   "Built for gcc-12 x86_64-linux-gnu\n<br></td><td align=right valign=top>"
                   "Running on h1<br>\nProcess size: 3MiB Memory usage: 2MiB "
                   "Load avg (1m): 0.50<br>\n"));
  EXPECT_FALSE(Has(text, "TOLM"));
  EXPECT_FALSE(Has(text, "Task WEMRA"));
  EXPECT_FALSE(Has(text, "PROFILING"));
  EXPECT(Has(text, "Log files:&nbsp; <a href=/logfilez?severity=INFO>INFO</a>&nbsp;"
                   "<a href=/logfilez?severity=WARNING>WARNING</a>&nbsp;"
                   "<a href=/logfilez?severity=ERROR>ERROR</a>&nbsp;</td></tr></table>"));
  EXPECT_FALSE(Has(text, "STDOUT"));
  EXPECT(Has(text, "\">code</a>, <a href=\""));
}

TEST_CASE("the global information of a cluster task with six ports") {
  HTMLOutput::Status::Facts f = PlainFacts();
  f.tolm_version = "1.2";
  f.has_task_info = true;
  f.task_user = "u";
  f.task_job = "j";
  f.task_number = 3;
  f.vosk_cell = "c1";
  f.plimp_cell = "p1";
  for (int i = 0; i < 6; ++i) f.task_ports.push_back({"h1", 8000 + i});
  f.under_vosklet = true;
  f.vosklet_task_url = "http://agent/task?a=1&b=2";
  f.task_logfile_url = "http://agent/logs/server";
  f.task_log_directory_url = "http://agent/logs";
  f.logbuflevel = 1;
  f.heap_check_active = true;
  f.profiling = true;
  f.profile_seconds = 7;
  f.profile_samples = 70;
  f.profile_name = "/tmp/p";
  f.trace_parameters_changed = true;
  FactsScope scope(f);
  const std::string text = GlobalInfoText();
  CAPTURE(text);
  EXPECT(Has(text, "TOLM version 1.2\n<br>"));
  EXPECT(Has(text, "HEAPCHECK=1"));
  EXPECT(Has(text, "Task WEMRA: /wemra/p1/vosk/<a href='"));
  EXPECT(Has(text, "'>c1</a>/wemra/<a href='"));
  EXPECT(Has(text, "'>3</a>\n<br>"));
  EXPECT(Has(text, "function HTMLOutput_toggleDisplay(elem)"));
  EXPECT(Has(text, "<b>Ports: <u>Show/Hide</u></b></div><div style='display:none'"));
  EXPECT(Has(text, "&emsp;<a href=\"http://h1:8005\">h1:8005</a><br></div>\n"));
  EXPECT(Has(text, "Running on <a href=\"http://agent/task?a=1&amp;b=2\">h1</a><br>\n"));
  EXPECT(Has(text, "<br><font color=red>PROFILING FOR 7 SECONDS</font>: 70 samples so far, "
                   "writing to /tmp/p<br>"));
  EXPECT(Has(text, "TRACING PARAMETERS HAVE BEEN CHANGED"));
  EXPECT(Has(text, "&amp;cell=c1&amp;user=u&amp;job=j&amp;task=3\">view</a>"));
  const std::string flush = "/flushlogz?redirect=http://agent/logs/server";
  EXPECT(Has(text, "Log files:&nbsp; <a href=\"" + flush + ".INFO\">server.INFO</a>&nbsp; "
                   "<a href=\"" + flush + ".WARNING\">server.WARNING</a>&nbsp; "
                   "<a href=\"http://agent/logs/server.ERROR\">server.ERROR</a><br>\n"
                   "View <a href=\"http://agent/logs/STDOUT\">STDOUT</a>&nbsp; "
                   "<a href=\"http://agent/logs/STDERR\">STDERR</a><br>\n"));
  g_facts.task_ports.resize(5);
  const std::string five = GlobalInfoText();
  EXPECT(Has(five, "Ports:<br>&emsp;"));
  EXPECT_FALSE(Has(five, "Show/Hide"));
}

TEST_CASE("the process's own facts fill the block") {
  HTMLOutput::Status::ResetLogFileBlockForTesting();
  webutil::HTMLPage page("p");
  page.AddGlobalInfo();
  const std::string text = page.GetContents().ToString();
  EXPECT(Has(text, "Started: "));
  EXPECT(Has(text, "Log files:&nbsp; <a href=/logfilez?severity=INFO>"));
}

class Filler : public Callback1<IOBuffer*> {
 public:
  explicit Filler(bool repeatable) : repeatable_(repeatable) {}
  bool IsRepeatable() const override { return repeatable_; }
  void Run(IOBuffer* buf) override { buf->WriteString("ENVELOPE<br>"); }

 private:
  bool repeatable_;
};

TEST_CASE("the envelope callback must be repeatable and registers once") {
  Filler once(false);
  EXPECT_DEATH(HTMLOutputEnvelopeStatus::Register(&once),
               "Envelope status filler must be repeatable, ignoring!");
  static Filler first(true);
  static Filler second(true);
  HTMLOutputEnvelopeStatus::Register(&first);
  EXPECT_DEATH(HTMLOutputEnvelopeStatus::Register(&second),
               "Envelope status filler already registered, ignoring!");
  FactsScope scope(PlainFacts());
  EXPECT(Has(GlobalInfoText(), "Running on h1<br>\nENVELOPE<br>Process size"));
}

}  // namespace
