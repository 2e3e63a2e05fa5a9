#include "base/log_sink.h"

#include <string.h>

#include "base/log_destination.h"
#include "base/log_message.h"
#include "base/sysinfo.h"

namespace {

// 1 January 1900, 00:00:00: the time of an entry that has none.
const struct tm kInitTm = [] {
  struct tm tm = {};
  tm.tm_mday = 1;
  return tm;
}();

}  // namespace

LogSink::Entry::Entry()
    : severity(base_logging::INFO),
      source_path(""),
      source_base(""),
      source_line(0),
      local_time(&kInitTm),
      microseconds(0),
      text(""),
      text_length(0),
      encoded_values(""),
      encoded_length(0),
      verbosity(-1) {}

std::string LogSink::Entry::ToString() const {
  // The prefix needs about 40 bytes besides the base name.
  std::string line(strlen(source_base) + 64, '\0');
  const int prefix = base_logging::FormatPrefix(
      severity, *local_time, microseconds, static_cast<unsigned>(GetTID()), source_base,
      source_line, line.data(), line.size());
  line.resize(static_cast<size_t>(prefix));
  line.append(text, text_length);
  return line;
}

LogSink::~LogSink() {}

void LogSink::WaitTillSent() {}

void AddLogSink(LogSink* sink) { base_logging::LogDestination::AddLogSink(sink); }

void RemoveLogSink(LogSink* sink) { base_logging::LogDestination::RemoveLogSink(sink); }
