#include "base/log_destination.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <algorithm>

#include "base/commandlineflags.h"
#include "base/commandlineflags_env.h"
#include "base/init_tavrel.h"
#include "base/logging.h"
#include "base/once.h"

DEFINE_bool(logtostderr, BoolFromEnv("TAVREL_LOGTOSTDERR", false),
            "log messages go to stderr instead of logfiles");
DEFINE_bool(alsologtostderr, BoolFromEnv("TAVREL_ALSOLOGTOSTDERR", false),
            "log messages go to stderr in addition to logfiles");
DEFINE_int32(stderrthreshold,
             getenv("VOSK_TASK_HANDLE") != nullptr ? base_logging::FATAL
                                                   : base_logging::ERROR,
             "log messages at or above this level are copied to stderr in "
             "addition to logfiles.  This flag obsoletes --alsologtostderr.");
DEFINE_int32(logbuflevel, 0,
             "Buffer log messages logged at this level or lower"
             " (-1 means don't buffer; 0 means buffer INFO only;"
             " ...)");
DEFINE_bool(threaded_logging, true,
            "Write log files from a separate thread (for severities up to "
            "logbuflevel) when the threaded logger is installed");
DECLARE_bool(silent_init);

namespace base_logging {

AtomicWord LogDestination::log_destinations_[NUM_SEVERITIES];
Mutex LogDestination::log_destination_init_mu_(base::LINKER_INITIALIZED);
Mutex LogDestination::sink_mutex_(base::LINKER_INITIALIZED);
std::vector<LogSink*>* LogDestination::sinks_;
Mutex LogDestination::send_mutex_(base::LINKER_INITIALIZED);
std::string* LogDestination::hostname_;

namespace {
TavrelOnceType hostname_inited = TAVREL_ONCE_INIT;
}  // namespace

LogDestination::LogDestination(LogSeverity severity)
    : file_object_(severity, nullptr),
      logger_(reinterpret_cast<AtomicWord>(static_cast<base::Logger*>(&file_object_))) {}

void LogDestination::InitHostnameOnce() {
  struct utsname buf;
  hostname_ = new std::string(uname(&buf) == 0 ? buf.nodename : "(unknown)");
}

const char* LogDestination::hostname() {
  TavrelOnceInit(&hostname_inited, &InitHostnameOnce);
  CHECK(hostname_ != nullptr);
  return hostname_->c_str();
}

bool OnlyLogToStderr() { return FLAGS_logtostderr || !FlagsParsed(); }

void WriteToStderr(const char* text, size_t length) { fwrite(text, 1, length, stderr); }

LogDestination* LogDestination::existing_destination(LogSeverity severity) {
  return reinterpret_cast<LogDestination*>(
      base::subtle::Acquire_Load(&log_destinations_[severity]));
}

LogDestination* LogDestination::log_destination(LogSeverity severity) {
  CHECK(severity >= 0 && severity < NUM_SEVERITIES) << "severity " << severity;
  LogDestination* d = existing_destination(severity);
  if (d != nullptr) return d;
  MutexLock l(&log_destination_init_mu_);
  d = existing_destination(severity);
  if (d == nullptr) {
    d = new LogDestination(severity);
    base::subtle::Release_Store(&log_destinations_[severity], reinterpret_cast<AtomicWord>(d));
  }
  return d;
}

base::Logger* LogDestination::logger() const {
  return reinterpret_cast<base::Logger*>(base::subtle::Acquire_Load(&logger_));
}

void LogDestination::set_logger(base::Logger* logger) {
  base::subtle::Release_Store(&logger_, reinterpret_cast<AtomicWord>(logger));
}

void LogDestination::MaybeLogToAllLogfiles(LogSeverity severity, time_t timestamp,
                                           const char* text, size_t length) {
  if (OnlyLogToStderr()) return;
  const bool force_flush = severity > FLAGS_logbuflevel;
  for (int s = severity; s >= INFO; --s) {
    base::Logger* logger = log_destination(s)->logger();
    if (logger != nullptr) {
      logger->Write(force_flush, timestamp, text, static_cast<int>(length));
    }
  }
}

void LogDestination::MaybeLogToStderr(LogSeverity severity, const char* text,
                                      size_t length) {
  if (FLAGS_silent_init && severity == INFO) return;
  if (severity >= FLAGS_stderrthreshold || FLAGS_alsologtostderr || OnlyLogToStderr()) {
    if (!FlagsParsed()) {
      static Atomic32 warned = 0;
      if (base::subtle::NoBarrier_AtomicExchange(&warned, 1) == 0) {
        static const char kWarning[] =
            "WARNING: Logging before InitTavrel() is written to STDERR\n";
        WriteToStderr(kWarning, sizeof kWarning - 1);
      }
    }
    WriteToStderr(text, length);
  }
}

void LogDestination::WriteToExistingLoggers(const char* text, int length) {
  for (int s = 0; s < NUM_SEVERITIES; ++s) {
    LogDestination* d = existing_destination(s);
    base::Logger* logger = d != nullptr ? d->logger() : nullptr;
    if (logger != nullptr) logger->Write(true, 0, text, length);
  }
}

void LogDestination::FlushLogFiles(int min_severity) {
  for (int s = std::max(min_severity, 0); s < NUM_SEVERITIES; ++s) {
    base::Logger* logger = log_destination(s)->logger();
    if (logger != nullptr) logger->Flush();
  }
}

void LogDestination::FlushLogFilesUnsafe(int min_severity) {
  for (int s = std::max(min_severity, 0); s < NUM_SEVERITIES; ++s) {
    LogDestination* d = existing_destination(s);
    if (d != nullptr) d->file_object_.FlushUnsafe();
  }
}

void LogDestination::SetStderrThreshold(int min_severity) {
  FLAGS_stderrthreshold = min_severity;
}

void LogDestination::LogToRegisteredSinks(const LogSink::Entry& entry) {
  ReaderMutexLock l(&sink_mutex_);
  if (sinks_ == nullptr || sinks_->empty()) return;
  {
    MutexLock send(&send_mutex_);
    for (size_t i = sinks_->size(); i-- > 0;) (*sinks_)[i]->Send(entry);
  }
  for (size_t i = sinks_->size(); i-- > 0;) (*sinks_)[i]->WaitTillSent();
}

void LogDestination::LogToSink(LogSink* sink, const LogSink::Entry& entry) {
  {
    MutexLock send(&send_mutex_);
    sink->Send(entry);
  }
  sink->WaitTillSent();
}

void LogDestination::AddLogSink(LogSink* sink) {
  WriterMutexLock l(&sink_mutex_);
  if (sinks_ == nullptr) sinks_ = new std::vector<LogSink*>;
  sinks_->push_back(sink);
}

void LogDestination::RemoveLogSink(LogSink* sink) {
  WriterMutexLock l(&sink_mutex_);
  if (sinks_ == nullptr) return;
  for (size_t i = sinks_->size(); i-- > 0;) {
    if ((*sinks_)[i] == sink) {
      (*sinks_)[i] = sinks_->back();
      sinks_->pop_back();
      return;
    }
  }
}

}  // namespace base_logging

void FlushLogFiles(LogSeverity min_severity) {
  base_logging::LogDestination::FlushLogFiles(min_severity);
}
