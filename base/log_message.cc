#include "base/log_message.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <ostream>

#include "base/atomicops.h"
#include "base/auxiliary/task_status.h"
#include "base/check_op.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/crash_reason.h"
#include "base/current_time.h"
#include "base/debug_writers.h"
#include "base/failure_signal_handler.h"
#include "base/init_tavrel.h"
#include "base/log_destination.h"
#include "base/log_value_encoding.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/process_state.h"
#include "base/raw_logging.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "base/strerror.h"
#include "base/sysinfo.h"
#include "base/tracecontext.h"

DEFINE_int32(minloglevel, 0, "Messages logged at a lower level than this don't "
             "actually get logged anywhere");
DEFINE_bool(log_prefix, true, "Prepend the log prefix to the start of each log line");
DEFINE_string(log_backtrace_at, "", "Emit a backtrace when logging at file:linenum.");
DECLARE_bool(logtostderr);

namespace base_logging {
namespace {

// Lines and bytes delivered per severity.
Mutex stats_mu(base::LINKER_INITIALIZED);
LogMessage::LogStats log_stats_[NUM_SEVERITIES];  // guarded by stats_mu

// 1 once the first FATAL message has been constructed.
Atomic32 seen_fatal = 0;
// While 0, FATAL messages do not end the process.
Atomic32 exit_on_dfatal = 1;

// The first FATAL line, cut to 511 characters, and its time.
char fatal_message[512];
time_t fatal_time;

// True while this thread delivers a line: the guard against logging from
// inside logging.
thread_local bool thread_is_logging = false;

const char kRawMarker[] = "RAW: ";
const char kCheckFailureHeader[] = "*** Check failure stack trace: ***\n";

// syslog levels by severity.
const int kSyslogLevel[NUM_SEVERITIES] = {LOG_INFO, LOG_WARNING, LOG_ERR, LOG_EMERG};

TavrelOnceType syslog_once = TAVREL_ONCE_INIT;

void OpenSyslog() {
  openlog(ProgramInvocationShortName(), LOG_PID | LOG_CONS | LOG_NDELAY, LOG_USER);
}

}  // namespace

// Everything a message needs, in one heap block. Only the header fields
// are initialised at construction; the two areas are written as the
// message fills, and the stream is built on first use, because most
// messages never need it.
class LogMessage::LogMessageData {
 public:
  LogMessageData()
      : message_text_(nullptr),
        send_method_(nullptr),
        send_target_(nullptr),
        time_seconds_(0),
        time_usecs_(0),
        basename_(nullptr),
        fullname_(nullptr),
        line_(0),
        saved_errno_(0),
        prefix_chars_(0),
        num_chars_to_log_(0),
        syslog_chars_(0),
        verbose_level_(-1),
        counter_(0),
        severity_(0),
        flushed_(false),
        first_fatal_(false),
        fail_quietly_(false),
        append_errno_(false),
        encode_begin_(encoding_),
        buf_end_(text_ + kMaxLogMessageLen),
        encoded_limit_(encoding_),
        st_limit_(encoding_ + kMaxLogMessageLen),
        text_begin_(text_),
        stream_built_(false) {}

  ~LogMessageData() {
    if (stream_built_) stream().~basic_ostream();
  }

  LogMessageData(const LogMessageData&) = delete;
  LogMessageData& operator=(const LogMessageData&) = delete;

  // Room left for values.
  int EncodingAvail() const {
    const long avail = st_limit_ - encoded_limit_;
    RAW_CHECK(avail >= 0, "Non-negative space available");
    return static_cast<int>(avail);
  }
  char* EncodingBuffer() { return encode_begin_; }
  int EncodingLength() const {
    const long length = encoded_limit_ - encode_begin_;
    RAW_CHECK(length >= 0, "Non-negative length");
    return static_cast<int>(length);
  }

  // A cursor over the room left for values.
  Bytes Cursor() const { return Bytes{encoded_limit_, st_limit_}; }

  void CommitValue(char* end) {
    RAW_CHECK(end <= st_limit_, "encoder overflow");
    encoded_limit_ = end;
  }

  // A value did not fit: no later value is taken either.
  void HandleOverflow() { st_limit_ = encoded_limit_; }

  std::ostream& stream() {
    if (!stream_built_) {
      std::ostream* s = new (stream_storage_) std::ostream(nullptr);
      s->fill('0');
      stream_built_ = true;
    }
    return *std::launder(reinterpret_cast<std::ostream*>(stream_storage_));
  }

  // The stream's base, float style and precision become the message's.
  void Manipulate() {
    std::ostream& s = stream();
    const std::ios_base::fmtflags flags = s.flags();
    switch (flags & std::ios_base::basefield) {
      case std::ios_base::dec:
        format_.base = 10;
        break;
      case std::ios_base::hex:
        format_.base = 16;
        break;
      case std::ios_base::oct:
        format_.base = 8;
        break;
      default:
        break;
    }
    const std::ios_base::fmtflags floatfield = flags & std::ios_base::floatfield;
    format_.fixed = floatfield == std::ios_base::fixed;
    format_.scientific = floatfield == std::ios_base::scientific;
    const std::streamsize precision = s.precision();
    format_.precision = precision > 1000 ? 1000 : static_cast<int>(precision);
  }

  // Assembles the line in the text area after the prefix already written
  // there: the "RAW: " marker when the thread is already logging, the
  // printed values, a newline unless the last value ended with one, and a
  // NUL.
  void FinalizeEncodingAndFormat(int prefix_length, bool is_logging) {
    char* const limit = buf_end_ - 2;
    char* out = text_begin_ + prefix_length;
    if (is_logging) {
      const size_t n = std::min(sizeof kRawMarker - 1, static_cast<size_t>(limit - out));
      memcpy(out, kRawMarker, n);
      out += n;
    }
    out = PrintEvent(encode_begin_, encoded_limit_, out, limit);
    if (out == text_begin_ || out[-1] != '\n') *out++ = '\n';
    *out = '\0';
    message_text_ = text_begin_;
    num_chars_to_log_ = static_cast<int>(out - text_begin_);
    syslog_chars_ = num_chars_to_log_ - 1;
    prefix_chars_ = prefix_length;
  }

  char* message_text_;
  SendMethod send_method_;
  void* send_target_;  // std::string*, std::vector<std::string>* or LogSink*
  time_t time_seconds_;
  struct tm broken_down_time_;
  int time_usecs_;
  const char* basename_;
  const char* fullname_;
  int line_;
  int saved_errno_;
  int prefix_chars_;
  int num_chars_to_log_;
  int syslog_chars_;
  int verbose_level_;
  int counter_;
  uint8 severity_;
  bool flushed_;
  bool first_fatal_;
  bool fail_quietly_;
  bool append_errno_;
  char* encode_begin_;
  char* buf_end_;
  char* encoded_limit_;
  char* st_limit_;
  char* text_begin_;
  FormatFields format_;
  alignas(std::ostream) unsigned char stream_storage_[sizeof(std::ostream)];
  bool stream_built_;
  char encoding_[kMaxLogMessageLen];
  char text_[kMaxLogMessageLen];
};

const char* const_basename(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int FormatPrefix(LogSeverity severity, const struct tm& tm, int usecs,
                 unsigned thread_id, const char* basename, int line, char* out,
                 size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  if (!FLAGS_log_prefix || line == -1) return 0;
  const int n = snprintf(out, size, "%c%02d%02d %02d:%02d:%02d.%06d %7u %s:%d] ",
                         LogSeverityNames[NormalizeSeverity(severity)][0],
                         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec, usecs, thread_id, basename, line);
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  return std::min(n, static_cast<int>(size) - 1);
}

LogMessage::LogMessage(const char* file, int line) {
  Init(file, line, INFO, &LogMessage::SendToLog);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity) {
  Init(file, line, severity, &LogMessage::SendToLog);
}

LogMessage::LogMessage(const char* file, int line, const CheckOpString& result) {
  Init(file, line, FATAL, &LogMessage::SendToLog);
  InsertCheckText(result);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity,
                       SendMethod send_method) {
  Init(file, line, severity, send_method);
}

void LogMessage::InsertCheckText(const CheckOpString& result) {
  LogStringLiteral("Check failed: ");
  LogString(false, result.text_->data(), result.text_->size());
  LogStringLiteral(" ");
}

void LogMessage::Init(const char* file, int line, LogSeverity severity,
                      SendMethod send_method) {
  const int saved_errno = errno;
  void* memory = ::operator new(sizeof(LogMessageData), std::nothrow);
  if (memory == nullptr) {
    static const char kNoMemory[] = "logging: memory allocation failed\n";
    base_raw_logging::SafeWriteToStderr(kNoMemory, sizeof kNoMemory - 1);
    abort();
  }
  data_ = new (memory) LogMessageData;
  data_->saved_errno_ = saved_errno;
  // An out-of-range severity is logged at the nearest valid one.
  severity = NormalizeSeverity(severity);
  data_->severity_ = static_cast<uint8>(severity);
  if (severity == FATAL && base::internal::GetExitOnDFatal()) {
    base::SignalThatProcessIsDying();
    data_->first_fatal_ = base::subtle::Acquire_CompareAndSwap(&seen_fatal, 0, 1) == 0;
  }
  data_->send_method_ = send_method;
  const int64 now = base::GetCurrentTimeNanos();
  data_->time_seconds_ = static_cast<time_t>(now / 1000000000);
  data_->time_usecs_ = static_cast<int>((now / 1000) % 1000000);
  data_->basename_ = const_basename(file);
  data_->fullname_ = file;
  data_->line_ = line;
  if (FlagsParsed() && !FLAGS_log_backtrace_at.empty()) {
    char position[128];
    snprintf(position, sizeof position, "%s:%d", data_->basename_, line);
    if (FLAGS_log_backtrace_at == position) {
      std::string trace;
      DumpStackTrace(1, DebugWriteToString, &trace);
      LogStringLiteral(" (stacktrace:\n");
      LogString(false, trace.data(), trace.size());
      LogStringLiteral(") ");
    }
  }
  errno = saved_errno;
}

LogMessage::~LogMessage() {
  const int saved_errno = data_->saved_errno_;
  Flush();
  data_->~LogMessageData();
  ::operator delete(data_);
  errno = saved_errno;
}

LogMessage& LogMessage::SetVerbose(int level) {
  data_->verbose_level_ = std::max(0, level);
  return *this;
}

LogMessage& LogMessage::SetCounter(int n) {
  data_->counter_ = n;
  return *this;
}

LogMessage& LogMessage::SetPerror() {
  data_->append_errno_ = true;
  return *this;
}

LogMessage& LogMessage::SetFailQuietly() {
  data_->fail_quietly_ = true;
  return *this;
}

LogMessage& LogMessage::SetWhat(SendMethod send_method) {
  data_->send_method_ = send_method;
  return *this;
}

LogMessage& LogMessage::OutputToSink(LogSink* sink, bool also_log) {
  data_->send_target_ = sink;
  data_->send_method_ = also_log ? &LogMessage::SendToSinkAndLog : &LogMessage::SendToSink;
  return *this;
}

LogMessage& LogMessage::OutputToStringAndLog(std::string* s) {
  data_->send_target_ = s;
  data_->send_method_ = &LogMessage::WriteToStringAndLog;
  return *this;
}

LogMessage& LogMessage::OutputOnlyToStringVector(std::vector<std::string>* v) {
  data_->send_target_ = v;
  data_->send_method_ = &LogMessage::SaveOrSendToLog;
  return *this;
}

void LogMessage::Flush() {
  LogMessageData& d = *data_;
  if (d.flushed_ || d.severity_ < FLAGS_minloglevel) return;

  if (d.append_errno_) {
    LogStringLiteral(": ");
    const std::string text = StrError(d.saved_errno_);
    LogString(false, text.data(), text.size());
    LogStringLiteral(" [");
    LogNum(kLogValueSigned, 10, static_cast<uint64>(static_cast<int64>(d.saved_errno_)));
    LogStringLiteral("]");
  }

  localtime_r(&d.time_seconds_, &d.broken_down_time_);
  const int prefix_length = FormatPrefix(
      d.severity_, d.broken_down_time_, d.time_usecs_,
      static_cast<unsigned>(GetCachedTID()), d.basename_, d.line_, d.text_begin_,
      static_cast<size_t>(d.buf_end_ - 2 - d.text_begin_));

  const bool is_logging = thread_is_logging;
  d.FinalizeEncodingAndFormat(prefix_length, is_logging);

  if (is_logging) {
    // Logging from inside logging: stderr only, nothing else.
    base_raw_logging::SafeWriteToStderr(d.message_text_,
                                        static_cast<size_t>(d.num_chars_to_log_));
    d.flushed_ = true;
    return;
  }

  thread_is_logging = true;
  (this->*(d.send_method_))();
  {
    MutexLock l(&stats_mu);
    log_stats_[d.severity_].lines += 1;
    log_stats_[d.severity_].bytes += d.num_chars_to_log_;
  }
  d.flushed_ = true;
  thread_is_logging = false;
}

LogMessage::LogStats LogMessage::log_stats(LogSeverity severity) {
  ReaderMutexLock l(&stats_mu);
  return log_stats_[NormalizeSeverity(severity)];
}

void LogMessage::BuildSinkEntry(LogSink::Entry* e) const {
  const LogMessageData& d = *data_;
  e->severity = d.severity_;
  e->source_path = d.fullname_;
  e->source_base = d.basename_;
  e->source_line = d.line_;
  e->local_time = &d.broken_down_time_;
  e->microseconds = d.time_usecs_;
  e->text = d.message_text_ + d.prefix_chars_;
  e->text_length = static_cast<size_t>(d.num_chars_to_log_ - d.prefix_chars_ - 1);
  e->encoded_values = d.encode_begin_;
  e->encoded_length = d.EncodingLength();
  e->verbosity = d.verbose_level_;
}



void LogMessage::SendToLog() {
  LogMessageData& d = *data_;
  RAW_CHECK(d.num_chars_to_log_ > 0 && d.message_text_[d.num_chars_to_log_ - 1] == '\n',
            "");
  const size_t length = static_cast<size_t>(d.num_chars_to_log_);
  LogDestination::MaybeLogToAllLogfiles(d.severity_, d.time_seconds_, d.message_text_, length);
  LogDestination::MaybeLogToStderr(d.severity_, d.message_text_, length);
  LogDestination::MaybeLogToEmail(d.severity_, d.message_text_, length);

  const bool fatal = d.severity_ == FATAL && base::internal::GetExitOnDFatal();
  if (fatal) {
    if (d.first_fatal_) {
      RecordCrashReason();
      const size_t n = std::min(length, sizeof fatal_message - 1);
      memcpy(fatal_message, d.message_text_, n);
      fatal_message[n] = '\0';
      fatal_time = d.time_seconds_;
      base::TaskStatus::CreateStatusFile(fatal_message, true);
    }
    if (!FLAGS_logtostderr) LogDestination::WriteToExistingLoggers("", 0);
  }

  LogSink::Entry entry;
  BuildSinkEntry(&entry);
  LogDestination::LogToRegisteredSinks(entry);

  if (!fatal) return;
  if (d.fail_quietly_) FailQuietly();
  base_raw_logging::SafeWriteToStderr(kCheckFailureHeader, sizeof kCheckFailureHeader - 1);
  DumpStackTrace(0, DebugWriteToStderr, nullptr);
  if (!FLAGS_logtostderr) {
    std::string trace = kCheckFailureHeader;
    DumpStackTrace(0, DebugWriteToString, &trace);
    LogDestination::WriteToExistingLoggers(trace.data(), static_cast<int>(trace.size()));
  }
  thread_is_logging = false;
  FailWithoutStackTrace();
}

void LogMessage::SendToSyslogAndLog() {
  LogMessageData& d = *data_;
  TavrelOnceInit(&syslog_once, &OpenSyslog);
  syslog(LOG_USER | kSyslogLevel[d.severity_], "%.*s", d.syslog_chars_,
         d.message_text_ + d.prefix_chars_);
  SendToLog();
}


void LogMessage::WriteToStringAndLog() {
  LogMessageData& d = *data_;
  if (d.send_target_ != nullptr) {
    static_cast<std::string*>(d.send_target_)
        ->assign(d.message_text_ + d.prefix_chars_,
                 static_cast<size_t>(d.num_chars_to_log_ - d.prefix_chars_ - 1));
  }
  SendToLog();
}

void LogMessage::SaveOrSendToLog() {
  LogMessageData& d = *data_;
  if (d.send_target_ == nullptr) {
    SendToLog();
    return;
  }
  static_cast<std::vector<std::string>*>(d.send_target_)
      ->emplace_back(d.message_text_ + d.prefix_chars_,
                     static_cast<size_t>(d.num_chars_to_log_ - d.prefix_chars_ - 1));
}

void LogMessage::SendToSink() {
  LogMessageData& d = *data_;
  if (d.send_target_ == nullptr) return;
  LogSink::Entry entry;
  BuildSinkEntry(&entry);
  LogDestination::LogToSink(static_cast<LogSink*>(d.send_target_), entry);
}

void LogMessage::SendToSinkAndLog() {
  SendToSink();
  SendToLog();
}

void LogMessage::RecordCrashReason() {
  LogMessageData& d = *data_;
  // Kept for the rest of the process, for the failure signal handler.
  base::CrashReason* reason = new base::CrashReason;
  reason->file = d.fullname_;
  reason->line = d.line_;
  reason->message = d.message_text_ + d.prefix_chars_;
  reason->stack_depth = GetStackTrace(reason->stack, 32, 4);
  const TraceContext* trace = TraceContext::CurrentNoAlloc();
  if (trace != nullptr && trace->has_tracer()) {
    const std::string text = trace->tracer()->ToString();
    const size_t n = std::min(text.size(), sizeof reason->trace_text - 1);
    memcpy(reason->trace_text, text.data(), n);
    reason->trace_text[n] = '\0';
  }
  base::SetCrashReason(reason);
}

void LogMessage::Fail() {
  DumpStackTrace(1, DebugWriteToStderr, nullptr);
  FailWithoutStackTrace();
}

void LogMessage::FailWithoutStackTrace() {
  suppress_sigabort_trace = true;
  abort();
}

void LogMessage::FailQuietly() { _exit(1); }

// Value encoding. Each encoder works on a cursor over the room left and
// commits only when the whole value fitted.

LogMessage& LogMessage::LogNum(int field, int base, uint64 bits) {
  LogMessageData& d = *data_;
  FormatFields format;
  format.base = base;
  const size_t size = 1 + static_cast<size_t>(VarintSize(bits) + FormatSize(format));
  Bytes b = d.Cursor();
  if (EncodeHeader(&b, kLogValue, size) && EncodeNum(&b, field, bits) &&
      EncodeFormat(&b, format)) {
    d.CommitValue(b.ptr);
  } else {
    d.HandleOverflow();
  }
  return *this;
}

LogMessage& LogMessage::LogSigned(long long v) {
  return LogNum(kLogValueSigned, data_->format_.base, static_cast<uint64>(v));
}

LogMessage& LogMessage::LogUnsigned(unsigned long long v) {
  return LogNum(kLogValueUnsigned, data_->format_.base, v);
}

LogMessage& LogMessage::LogPointer(const void* p) {
  return LogNum(kLogValueUnsigned, 16, reinterpret_cast<uintptr_t>(p));
}

LogMessage& LogMessage::operator<<(bool v) {
  return LogNum(kLogValueBool, 10, v ? 1 : 0);
}

LogMessage& LogMessage::operator<<(LegacyCounterMarker) {
  return LogSigned(data_->counter_);
}

LogMessage& LogMessage::LogDouble(double v) {
  LogMessageData& d = *data_;
  FormatFields format;
  format.precision = d.format_.precision;
  format.fixed = d.format_.fixed;
  format.scientific = d.format_.scientific;
  const size_t size = 9 + static_cast<size_t>(FormatSize(format));
  Bytes b = d.Cursor();
  if (EncodeHeader(&b, kLogValue, size) && EncodeDouble(&b, kLogValueDouble, v) &&
      EncodeFormat(&b, format)) {
    d.CommitValue(b.ptr);
  } else {
    d.HandleOverflow();
  }
  return *this;
}

LogMessage& LogMessage::LogString(bool literal, const char* text, size_t length) {
  LogMessageData& d = *data_;
  const int room = d.EncodingAvail() - kMaxSpaceForStringValuePrefix;
  if (room < 0) {
    d.HandleOverflow();
    return *this;
  }
  const size_t n = std::min(length, static_cast<size_t>(room));
  Bytes b = d.Cursor();
  if (EncodeHeader(&b, kLogValue, 1 + static_cast<size_t>(VarintSize(n)) + n) &&
      EncodeString(&b, literal ? kLogValueStringLiteral : kLogValueString, text, n)) {
    d.CommitValue(b.ptr);
    if (n < length) d.HandleOverflow();  // cut to fit: the message is full
  } else {
    d.HandleOverflow();
  }
  return *this;
}

LogMessage& LogMessage::LogChar(char c) { return LogString(false, &c, 1); }

bool LogMessage::StreamHasWidth() const {
  return data_->stream_built_ && data_->stream().width() != 0;
}

LogMessage& LogMessage::LogStreamedString(const char* text, size_t length) {
  // The rules of OstreamView: the text is cut to the room left less the
  // headers' reserve, and kept only when headers and text fit with a byte
  // to spare; a cut text ends the message.
  LogMessageData& d = *data_;
  const int avail = d.EncodingAvail();
  const size_t room = static_cast<size_t>(std::max(avail - kMaxSpaceForStringValuePrefix, 0));
  const size_t n = std::min(length, room);
  bool overflowed = n < length;
  const size_t inner = 1 + static_cast<size_t>(VarintSize(n)) + n;
  const size_t total = 1 + static_cast<size_t>(VarintSize(inner)) + inner;
  Bytes b = d.Cursor();
  if (total < static_cast<size_t>(avail) && EncodeHeader(&b, kLogValue, inner) &&
      EncodeString(&b, kLogValueString, text, n)) {
    d.CommitValue(b.ptr);
  } else {
    overflowed = true;
  }
  if (overflowed) d.HandleOverflow();
  return *this;
}

LogMessage& LogMessage::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  OstreamView view(data_, true);
  manipulator(view.stream());
  return *this;
}

LogMessage& LogMessage::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
  OstreamView view(data_, true);
  manipulator(view.stream());
  return *this;
}

LogMessage::OstreamView::OstreamView(LogMessageData* data, bool allow_empty)
    : data_(data), stream_(&data->stream()), allow_empty_(allow_empty) {
  const int room = data_->EncodingAvail() - kMaxSpaceForStringValuePrefix;
  char* const begin = data_->encoded_limit_;
  setp(begin, begin + std::max(room, 0));
  stream_->rdbuf(this);  // also clears the stream's error state
}

LogMessage::OstreamView::~OstreamView() {
  const size_t length = static_cast<size_t>(pptr() - pbase());
  if (length > 0 || !allow_empty_) {
    // Both headers of a string value, then the text moved behind them.
    char header[kMaxSpaceForStringValuePrefix + 8];
    Bytes h{header, header + sizeof header};
    EncodeTypeTag(&h, kLogValue, kWireLengthDelimited);
    EncodeVarint(&h, 1 + static_cast<uint64>(VarintSize(length)) + length);
    EncodeTypeTag(&h, kLogValueString, kWireLengthDelimited);
    EncodeVarint(&h, length);
    const size_t header_length = static_cast<size_t>(h.ptr - header);
    RAW_CHECK(header_length <= kMaxSpaceForStringValuePrefix,
              "unexpectedly big header for a logged string");
    if (header_length + length < static_cast<size_t>(data_->EncodingAvail())) {
      char* const begin = pbase();
      memmove(begin + header_length, begin, length);
      memcpy(begin, header, header_length);
      data_->CommitValue(begin + header_length + length);
    } else {
      overflowed_ = true;
    }
  }
  if (overflowed_) data_->HandleOverflow();
  stream_->rdbuf(nullptr);
  data_->Manipulate();
}

LogMessage::OstreamView::int_type LogMessage::OstreamView::overflow(int_type) {
  overflowed_ = true;
  return traits_type::eof();
}

LogMessageFatal::LogMessageFatal(const char* file, int line)
    : LogMessage(file, line, FATAL) {}

LogMessageFatal::LogMessageFatal(const char* file, int line, const CheckOpString& result)
    : LogMessage(file, line, result) {}

LogMessageFatal::~LogMessageFatal() {
  Flush();
  FailWithoutStackTrace();
}

LogMessageQuietlyFatal::LogMessageQuietlyFatal(const char* file, int line)
    : LogMessage(file, line, FATAL) {
  SetFailQuietly();
}

LogMessageQuietlyFatal::LogMessageQuietlyFatal(const char* file, int line,
                                               const CheckOpString& result)
    : LogMessage(file, line, result) {
  SetFailQuietly();
}

LogMessageQuietlyFatal::~LogMessageQuietlyFatal() {
  Flush();
  FailQuietly();
}

}  // namespace base_logging

namespace base {
namespace internal {

bool GetExitOnDFatal() {
  return subtle::NoBarrier_Load(&base_logging::exit_on_dfatal) != 0;
}

void SetExitOnDFatal(bool value) {
  subtle::NoBarrier_Store(&base_logging::exit_on_dfatal, value ? 1 : 0);
}

}  // namespace internal
}  // namespace base

void ReprintFatalMessage() {
  const char* message = base_logging::fatal_message;
  if (message[0] == '\0') return;
  const size_t length = strlen(message);
  base_logging::WriteToStderr(message, length);
  base_logging::LogDestination::MaybeLogToAllLogfiles(base_logging::ERROR,
                                                      base_logging::fatal_time, message, length);
}
