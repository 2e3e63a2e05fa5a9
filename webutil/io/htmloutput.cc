#include "webutil/io/htmloutput.h"

#include <ctype.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "base/build_data.h"
#include "base/callback.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/cpu_profiler.h"
#include "base/eventbuf.h"
#include "base/heap_checker.h"
#include "base/init_tavrel.h"
#include "base/log_severity.h"
#include "base/log_message.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/process_facts.h"
#include "base/process_state.h"
#include "base/site_settings.h"
#include "base/procfs.h"
#include "base/stringprintf.h"
#include "iobuffer/iobuffer.h"
#include "vosk/voskletlib/vosklet_info.h"
#include "webutil/html/tagutils.h"
#include "webutil/io/htmltable.h"
#include "webutil/url/url.h"

DECLARE_int32(logbuflevel);

namespace {

using Facts = HTMLOutput::Status::Facts;

// The envelope callback; guarded by g_envelope_mu.
Mutex g_envelope_mu(base::LINKER_INITIALIZED);
Callback1<IOBuffer*>* g_envelope = nullptr;

// The facts provider: set by tests before pages are written.
std::atomic<HTMLOutput::Status::FactsProvider> g_provider{
    &HTMLOutput::Status::CollectGlobalInfoFacts};

// The log-file block, built once by the first GlobalInfo.
TavrelOnceType g_log_block_once = TAVREL_ONCE_INIT;
std::string* g_log_block = nullptr;

// Facts read before start-up may still be null.
std::string Text(const char* s) { return s != nullptr ? s : ""; }

std::string Html(StringPiece s) { return webutil::html::EscapeString(s); }

void BuildLogFileBlock() {
  Facts facts;
  g_provider.load(std::memory_order_acquire)(&facts);
  std::string* block = new std::string;
  const char* kSeverities[] = {"INFO", "WARNING", "ERROR"};
  if (facts.under_vosklet) {
    std::string flushing = "/flushlogz?redirect=" + URL::EscapeString(facts.task_logfile_url);
    *block = "Log files:&nbsp; ";
    for (int s = 0; s < 3; ++s) {
      const std::string link =
          Html(facts.logbuflevel >= s ? flushing : facts.task_logfile_url);
      const std::string name = Html(facts.program_name);
      StringAppendF(block, "<a href=\"%s.%s\">%s.%s</a>%s", link.c_str(), kSeverities[s],
                    name.c_str(), kSeverities[s], s < 2 ? "&nbsp; " : "<br>\n");
    }
    const std::string dir = Html(facts.task_log_directory_url);
    StringAppendF(block, "View <a href=\"%s/STDOUT\">STDOUT</a>&nbsp; <a href=\"%s/STDERR\">"
                  "STDERR</a><br>\n", dir.c_str(), dir.c_str());
  } else {
    *block = "Log files:&nbsp; ";
    for (int s = 0; s < 3; ++s) {
      const char* name = GetLogSeverityName(s);
      StringAppendF(block, "<a href=/logfilez?severity=%s>%s</a>&nbsp;", name, name);
    }
  }
  g_log_block = block;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// "^[\w.-][\w .-]*$"
bool IsPlainLabel(const std::string& label) {
  if (label.empty()) return false;
  for (size_t i = 0; i < label.size(); ++i) {
    unsigned char c = label[i];
    bool word = isalnum(c) || c == '_' || c == '.' || c == '-';
    if (!word && !(i > 0 && c == ' ')) return false;
  }
  return true;
}

std::string BuildLabelHtml(const Facts& facts) {
  if (facts.build_label.empty()) return "";
  bool release = false;
  for (const char* prefix : base::site::kReleaseClientPrefixes) {
    release |= StartsWith(facts.build_client, prefix);
  }
  if (!release || !IsPlainLabel(facts.build_label)) return facts.build_label;
  return std::string("<a href=\"") + base::site::kReleaseLabelPage +
         URL::EscapeURL(facts.build_label) + "\">" + facts.build_label + "</a>";
}

std::string TraceUrl(const Facts& facts) {
  std::string url = std::string(base::site::kTraceViewer) +
                    "?host=" + URL::EscapeURL(facts.hostname);
  if (facts.has_task_info) {
    url += "&cell=" + URL::EscapeURL(facts.vosk_cell) + "&user=" +
           URL::EscapeURL(facts.task_user) + "&job=" + URL::EscapeURL(facts.task_job) +
           "&task=" + std::to_string(facts.task_number);
  }
  return url;
}

void WriteTaskRow(const Facts& facts, IOBuffer* buf) {
  using namespace base::site;
  const std::string master =
      std::string(kClusterMasterPrefix) + URL::EscapeURL(facts.vosk_cell) + kClusterMasterSuffix;
  const std::string task_host = std::to_string(facts.task_number) + "." +
                                URL::EscapeURL(facts.task_job) + "." +
                                URL::EscapeURL(facts.task_user) + "." +
                                URL::EscapeURL(facts.vosk_cell);
  buf->Append("Task WEMRA: /wemra/", Html(facts.plimp_cell), "/vosk/<a href='",
              Html(master), "'>", Html(facts.vosk_cell), "</a>/wemra/<a href='",
              Html(master + "?user=" + URL::EscapeURL(facts.task_user)), "'>",
              Html(facts.task_user), "</a>/<a href='",
              Html(master + "?name=" + URL::EscapeURL(facts.task_job + "/" + facts.task_user)),
              "'>", Html(facts.task_job), "</a>/<a href='",
              Html("http://" + task_host + kTaskDomain), "'>", facts.task_number, "</a>\n<br>");
  if (facts.task_ports.empty()) return;
  const bool collapsible = facts.task_ports.size() > 5;
  if (collapsible) {
    HTMLOutput::JSEmitToggleDisplay(buf);
    HTMLOutput::StartToggleDisplay(buf, true, "Ports: <u>Show/Hide</u>");
  } else {
    buf->WriteString("Ports:<br>");
  }
  for (const auto& [host, port] : facts.task_ports) {
    const std::string h = Html(host);
    buf->printf("&emsp;<a href=\"http://%s:%d\">%s:%d</a><br>", h.c_str(), port, h.c_str(),
                port);
  }
  if (collapsible) HTMLOutput::EndToggleDisplay(buf);
}

}  // namespace

const char HTMLOutput::Status::kBannerColor[8] = "#eeeeff";
const char HTMLOutput::Status::kDarkBannerColor[8] = "#c3dce5";
const char HTMLOutput::Status::kTableColor[8] = "#fff5ee";
const char HTMLOutput::Status::kTableHeaderColor[8] = "#eee5de";

void HTMLOutput::Status::CollectGlobalInfoFacts(Facts* facts) {
  facts->start_time = Text(GetStartTime());
  // The uptime timer starts with the flags; a process that never ran
  // start-up has no uptime.
  facts->uptime_ms = FlagsParsed() ? base::GetUptimeInMs() : 0;
  facts->build_timestamp = Text(BuildData::Timestamp());
  facts->build_info = Text(BuildData::BuildInfo());
  facts->target_name = Text(BuildData::TargetName());
  facts->build_label = Text(BuildData::BuildLabel());
  facts->build_client = Text(BuildData::BuildClient());
  facts->build_target = Text(BuildData::BuildTarget());
  facts->build_platform = Text(BuildData::TargetPlatform());
  facts->client_info = Text(BuildData::ClientInfo());
  facts->tolm_version = Text(BuildData::TolmVersion());
  facts->changelist = Text(BuildData::Changelist());
  facts->heap_check_active = HeapLeakChecker::IsActive();
  int32 task = 0;
  facts->has_task_info = vosk::VoskletInfo::GetTaskInfo(&facts->task_user, &facts->task_job,
                                                        &task);
  facts->task_number = task;
  if (facts->has_task_info) {
    facts->plimp_cell = vosk::VoskletInfo::PlimpCell();
    facts->vosk_cell = vosk::VoskletInfo::VoskCell();
  }
  facts->hostname = Text(Hostname());
  facts->process_size = VirtualProcessSize();
  facts->memory_usage = MemoryUsage(getpid());
  facts->load_average = SystemLoadAverage();
  ProfilerState state;
  ProfilerGetCurrentState(&state);
  if (state.enabled) {
    facts->profiling = true;
    facts->profile_seconds = static_cast<int>(time(nullptr) - state.start_time);
    facts->profile_samples = state.samples_gathered;
    facts->profile_name = state.profile_name;
  }
  facts->program_name = Text(ProgramInvocationShortName());
  facts->logbuflevel = FLAGS_logbuflevel;
}

HTMLOutput::Status::FactsProvider HTMLOutput::Status::SetFactsProvider(FactsProvider provider) {
  if (provider == nullptr) provider = &CollectGlobalInfoFacts;
  return g_provider.exchange(provider, std::memory_order_acq_rel);
}

void HTMLOutput::Status::ResetLogFileBlockForTesting() {
  delete g_log_block;
  g_log_block = nullptr;
  g_log_block_once.state = 0;
}

void HTMLOutput::Status::PageStart(IOBuffer* buf, const StringPiece& title) {
  PageStartWithExtraContents(buf, title, "");
}

void HTMLOutput::Status::PageStartWithRefresh(IOBuffer* buf, const StringPiece& title,
                                              int seconds) {
  std::string extra;
  if (seconds > 0) extra = StringPrintf("<meta http-equiv=\"Refresh\" content=\"%d\">\n", seconds);
  PageStartWithExtraContents(buf, title, extra);
}

void HTMLOutput::Status::PageStartWithExtraContents(IOBuffer* buf, const StringPiece& title,
                                                    const StringPiece& extra_head) {
  buf->WriteString(
      "<html>\n<head>\n"
      "<meta HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=UTF-8\">\n");
  buf->WriteString(extra_head);
  if (title.empty()) {
    buf->WriteString("<title>Status</title>\n");
  } else {
    buf->Append("<title>", title, "</title>\n");
  }
  buf->WriteString("</head>\n<body bgcolor=#ffffff text=#000000>\n");
  if (!title.empty()) Banner(buf, title);
}

void HTMLOutput::Status::PageEnd(IOBuffer* buf) { buf->WriteString("</body>\n</html>\n"); }

void HTMLOutput::Status::Banner(IOBuffer* buf, const StringPiece& text) {
  ColoredBanner(buf, kBannerColor, text);
}

void HTMLOutput::Status::ColoredBanner(IOBuffer* buf, const StringPiece& color,
                                       const StringPiece& text) {
  BannerImpl(buf, color, text, 2);
}

void HTMLOutput::Status::BannerImpl(IOBuffer* buf, const StringPiece& color,
                                    const StringPiece& text, int font_size) {
  buf->Append("<p><table bgcolor=", color, " width=100%><tr align=center><td><font size=+",
              font_size, ">", text, "</font></td></tr></table></p>\n");
}

void HTMLOutput::Status::RefreshPeriodLinks(IOBuffer* buf, const StringPiece& url) {
  URL parsed(url);
  parsed.DeleteAllQueryComponents("refresh");
  // The URL is the request's own text: escaped so it cannot leave the href.
  const std::string plain = parsed.AssembleString();
  const std::string href = webutil::html::EscapeString(plain);
  const char* separator = plain.find('?') != std::string::npos ? "&" : "?";
  static const struct {
    int seconds;
    const char* label;
  } kPeriods[] = {{1, "1s"}, {2, "2s"}, {5, "5s"}, {15, "15s"}, {60, "1m"}, {300, "5m"}};
  buf->WriteString("<p><center><font size=-1>Refresh every: ");
  for (const auto& p : kPeriods) {
    buf->Append("<a href=\"", href, separator, "refresh=", p.seconds, "\">", p.label, "</a> ");
  }
  buf->Append("<a href=\"", href, "\">never</a></font></center></p>\n");
}

void HTMLOutput::Status::GlobalInfo(IOBuffer* buf) {
  TavrelOnceInit(&g_log_block_once, BuildLogFileBlock);
  Facts facts;
  g_provider.load(std::memory_order_acquire)(&facts);

  buf->WriteString("<table cellspacing=0 cellpadding=0 width='100%'><tr><td>");
  const int64_t up = facts.uptime_ms / 1000;
  buf->printf("Started: %s -- up %d hr %02d min %02d sec<br>\n", facts.start_time.c_str(),
              static_cast<int>(up / 3600), static_cast<int>(up / 60 % 60),
              static_cast<int>(up % 60));
  buf->Append(facts.build_timestamp, "\n<br>");
  buf->Append("Built at ", facts.build_info, "\n<br>");
  buf->Append("Built as ", facts.target_name, "\n<br>");
  const std::string label = BuildLabelHtml(facts);
  if (!label.empty()) buf->Append("Build label: ", label, "\n<br>");
  buf->Append("Built target ", facts.build_target, "\n<br>");
  // The system always runs with its debug checks on.
  buf->Append("Build options: fdo=", facts.fdo_type,
              "; <font color=red size=\"+2\">DEBUG=1</font>",
              facts.heap_check_active ? "; <font color=red size=\"+2\">HEAPCHECK=1</font>" : "",
              "\n<br>");
  buf->Append("Built for ", facts.build_platform, "\n<br>");
  if (!facts.client_info.empty()) buf->Append("Built from ", facts.client_info, "\n<br>");
  if (facts.tolm_version.find_first_not_of('_') != std::string::npos) {
    buf->Append("TOLM version ", facts.tolm_version, "\n<br>");
  }
  if (facts.has_task_info) WriteTaskRow(facts, buf);

  buf->WriteString("</td><td align=right valign=top>");
  const std::string host = Html(facts.hostname);
  if (facts.under_vosklet) {
    buf->Append("Running on <a href=\"", Html(facts.vosklet_task_url), "\">", host,
                "</a><br>\n");
  } else {
    buf->Append("Running on ", host, "<br>\n");
  }
  Callback1<IOBuffer*>* envelope;
  {
    MutexLock lock(&g_envelope_mu);
    envelope = g_envelope;
  }
  if (envelope != nullptr) envelope->Run(buf);
  buf->printf("Process size: %lldMiB ", static_cast<long long>(facts.process_size / 1048576));
  buf->printf("Memory usage: %lldMiB ", static_cast<long long>(facts.memory_usage / 1048576));
  buf->printf("Load avg (1m): %0.2f<br>\n", facts.load_average);
  if (facts.profiling) {
    buf->printf("<br><font color=red>PROFILING FOR %d SECONDS</font>: %d samples so far, "
                "writing to %s<br>",
                facts.profile_seconds, facts.profile_samples, Html(facts.profile_name).c_str());
  }
  if (facts.trace_parameters_changed) {
    buf->WriteString("<br><font color=red>TRACING PARAMETERS HAVE BEEN CHANGED</font>: "
                     "<a href=\"/tracez\">See /tracez</a><br>");
  }
  buf->WriteString(
      "View <a href=\"/threadz\">thread stacks</a>, <a href=\"/procz\">process information</a>, "
      "<a href=\"/helpz\">endpoints</a><br>\n"
      "View <a href=\"/varz?output=htmldoc\">variables</a>, <a href=\"/telvaz\">telvaz</a>, "
      "<a href=\"/heapz\">heap samples</a>, <a href=\"/growthz\">heap growth</a>, "
      "<a href=\"/rpcz\">request logs</a><br>\n");
  buf->Append("Search for <a href=\"",
              Html(base::site::kCodeSearch + URL::EscapeURL(facts.build_target)),
              "\">code</a>");
  if (StartsWith(facts.build_target, "//")) {
    buf->Append(", <a href=\"",
                Html(base::site::kBuildTargetDocs +
                     URL::EscapeURL(facts.build_target.substr(1)) + "@" + facts.changelist),
                "\">documentation</a>");
  }
  buf->WriteString("</br>\n");
  buf->Append("Distributed traces: <a href=\"", Html(TraceUrl(facts)),
              "\">view</a>, <a href=\"/tracez\">change parameters</a><br>\n");
  buf->WriteString(*g_log_block);
  buf->WriteString("</td></tr></table>");
}

void HTMLOutput::Status::EmitEventBuffer(IOBuffer* buf, const EventBuffer* events,
                                         int max_events, bool newest_first) {
  std::string text;
  events->PrettyPrint(&text, max_events, newest_first);
  std::unique_ptr<char[]> escaped(webutil::html::EscapeStringAllocForPRE(text.c_str()));
  buf->Append("<pre>\n", escaped.get(), "</pre>\n");
}

void HTMLOutput::Status::SetTableStyle(HTMLTable* table) {
  table->global().bgcolor = kTableColor;
  table->global().frame = "box";
  table->global().cellspacing = 0;
  table->global().cellpadding = 2;
}

void HTMLOutput::Status::SetHeaderRowStyle(HTMLTable* table, int row) {
  table->row(row).bgcolor = kTableHeaderColor;
}

void HTMLOutput::Status::SetHeaderColumnStyle(HTMLTable* table, int column) {
  table->column(column).bgcolor = kTableHeaderColor;
}

void HTMLOutput::JSEmitToggleDisplay(IOBuffer* buf) {
  buf->WriteString(
      "<script type=\"text/javascript\">\n"
      "function HTMLOutput_toggleDisplay(elem) {\n"
      "  elem.style.display = elem.style.display == 'none' ? '' : 'none';\n"
      "}\n"
      "function ExpandAll() {\n"
      "  var divs = document.getElementsByTagName('div');\n"
      "  for (var i = 0; i < divs.length; i++) {\n"
      "    if (divs[i].className == 'htmloutput_toggler' && divs[i].style.display == 'none')\n"
      "      divs[i].style.display = '';\n"
      "  }\n"
      "}\n"
      "</script>\n");
}

void HTMLOutput::StartToggleDisplay(IOBuffer* buf, bool hidden, const StringPiece& title) {
  buf->Append("<div style='cursor:pointer' onclick='HTMLOutput_toggleDisplay(this.nextSibling)'>"
              "<b>",
              title, "</b></div><div",
              hidden ? " style='display:none' class='htmloutput_toggler'>"
                     : " class='htmloutput_toggler'>");
}

void HTMLOutput::EndToggleDisplay(IOBuffer* buf) { buf->WriteString("</div>\n"); }

void HTMLOutput::ExpandAllDisplay(IOBuffer* buf, const StringPiece& text) {
  buf->Append("<div onclick=\"ExpandAll()\" style=\"cursor:pointer\">", text, "</div>\n");
}

void HTMLOutputEnvelopeStatus::Register(Callback1<IOBuffer*>* filler) {
  if (!filler->IsRepeatable()) {
    ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream()
        << "Envelope status filler must be repeatable, ignoring!";
    return;
  }
  MutexLock lock(&g_envelope_mu);
  if (g_envelope != nullptr) {
    ::base_logging::LogMessage(__FILE__, __LINE__, ::base_logging::FATAL).stream()
        << "Envelope status filler already registered, ignoring!";
    return;
  }
  g_envelope = filler;
}
