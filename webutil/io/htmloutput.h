// The common frame of the built-in status pages written straight into an
// IOBuffer: page start and end, banners, refresh links, the global
// information block that opens /statusz, collapsible sections, an event
// buffer dump and the standard colours of status tables.
//
//   HTMLOutput::Status::PageStart(buf, "RPC channels");
//   HTMLOutput::Status::Banner(buf, "Clients");
//   table.PrintHTML(buf);
//   HTMLOutput::Status::PageEnd(buf);
//
// Texts handed in (titles, banner and section texts) are HTML and written
// unescaped: escape user text with webutil/html/tagutils.h first. The
// writers are thread-safe; the only shared state is the envelope callback
// (under its own lock) and the log-file block (built once).
#ifndef WEBUTIL_IO_HTMLOUTPUT_H_
#define WEBUTIL_IO_HTMLOUTPUT_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

class EventBuffer;
class HTMLTable;
class IOBuffer;
template <typename A1>
class Callback1;

class HTMLOutput {
 public:
  class Status {
   public:
    static const char kBannerColor[8];
    static const char kDarkBannerColor[8];
    static const char kTableColor[8];
    static const char kTableHeaderColor[8];

    // What the global-information block shows. The process's own facts
    // come from CollectGlobalInfoFacts; tests install their own provider.
    struct Facts {
      std::string start_time;
      int64_t uptime_ms = 0;
      std::string build_timestamp, build_info, target_name, build_label, build_client;
      std::string build_target, fdo_type, build_platform, client_info, tolm_version;
      std::string changelist;
      bool heap_check_active = false;
      // Cluster task facts; has_task_info is false outside a task.
      bool has_task_info = false;
      std::string task_user, task_job, plimp_cell, vosk_cell;
      int task_number = 0;
      std::vector<std::pair<std::string, int>> task_ports;
      bool under_vosklet = false;
      std::string vosklet_task_url;
      std::string hostname;
      int64_t process_size = 0, memory_usage = 0;
      double load_average = 0;
      // The CPU profiler, when running.
      bool profiling = false;
      int profile_seconds = 0, profile_samples = 0;
      std::string profile_name;
      bool trace_parameters_changed = false;
      // The log-file block's inputs (read once, at the first call).
      std::string program_name, task_logfile_url, task_log_directory_url;
      int logbuflevel = 0;
    };
    typedef void (*FactsProvider)(Facts* facts);
    static void CollectGlobalInfoFacts(Facts* facts);
    // Installs a provider (null: the process's own facts); returns the old one.
    static FactsProvider SetFactsProvider(FactsProvider provider);
    // Forgets the log-file block, so that the next GlobalInfo builds it
    // again from the provider's facts; for tests.
    static void ResetLogFileBlockForTesting();

    static void PageStart(IOBuffer* buf, const StringPiece& title);
    // seconds <= 0 writes no refresh line.
    static void PageStartWithRefresh(IOBuffer* buf, const StringPiece& title, int seconds);
    static void PageStartWithExtraContents(IOBuffer* buf, const StringPiece& title,
                                           const StringPiece& extra_head);
    static void PageEnd(IOBuffer* buf);
    static void Banner(IOBuffer* buf, const StringPiece& text);
    static void ColoredBanner(IOBuffer* buf, const StringPiece& color, const StringPiece& text);
    static void BannerImpl(IOBuffer* buf, const StringPiece& color, const StringPiece& text,
                           int font_size);
    // Links that reload url (the request's own text, escaped here) every
    // 1 s to 5 min, or never.
    static void RefreshPeriodLinks(IOBuffer* buf, const StringPiece& url);
    static void GlobalInfo(IOBuffer* buf);
    static void EmitEventBuffer(IOBuffer* buf, const EventBuffer* events, int max_events,
                                bool newest_first);
    static void SetTableStyle(HTMLTable* table);
    static void SetHeaderRowStyle(HTMLTable* table, int row);
    static void SetHeaderColumnStyle(HTMLTable* table, int column);
  };

  static void JSEmitToggleDisplay(IOBuffer* buf);
  static void StartToggleDisplay(IOBuffer* buf, bool hidden, const StringPiece& title);
  static void EndToggleDisplay(IOBuffer* buf);
  static void ExpandAllDisplay(IOBuffer* buf, const StringPiece& text);
};

class HTMLOutputEnvelopeStatus {
 public:
  // Registers the one callback that writes into every global-information
  // block; it must be repeatable. A second registration is refused.
  static void Register(Callback1<IOBuffer*>* filler);
};

#endif  // WEBUTIL_IO_HTMLOUTPUT_H_
