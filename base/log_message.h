// A log message: one line of the log, built on the caller's stack by the
// logging macros (base/logging.h) and delivered when it is destroyed.
//
//   base_logging::LogMessage(__FILE__, __LINE__, base_logging::WARNING).stream()
//       << "queue length " << n;
//
// The constructor records severity, source position and time; values
// inserted with << are encoded, with their types, into the message's
// buffer (base/log_value_encoding.h) and printed only when the line is
// delivered, so a message dropped for its severity costs only the encoding.
// The destructor formats the line
//
//   I1216 13:05:07.000042      77 file.cc:42] text
//
// and hands it to the message's send method (the log, a sink, a string). A FATAL message records the crash reason, prints the stack
// trace and aborts the process. Logging never changes errno.
//
// Any thread may log at any time. A message logged while the same thread is
// already delivering one (from a log sink, for example) goes to stderr only,
// marked "RAW: ".
#ifndef BASE_LOG_MESSAGE_H_
#define BASE_LOG_MESSAGE_H_

#include <stddef.h>
#include <string.h>
#include <time.h>

#include <concepts>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/integral_types.h"
#include "base/log_severity.h"
#include "base/log_sink.h"
#include "base/macros.h"

struct CheckOpString;

namespace base_logging {

// Inserting Legacy_Counter prints the message's occurrence count (see
// LogMessage::SetCounter).
enum LegacyCounterMarker { Legacy_Counter };

// The part of path after its last '/', or the whole path.
const char* const_basename(const char* path);

// Writes the line prefix "%c%02d%02d %02d:%02d:%02d.%06d %7u %s:%d] " into
// out (NUL-terminated, cut to size) and returns its length; nothing when
// the flag log_prefix is false or line is -1.
int FormatPrefix(LogSeverity severity, const struct tm& tm, int usecs,
                 unsigned thread_id, const char* basename, int line, char* out,
                 size_t size);

namespace internal {

template <typename T>
concept OstreamInsertable = requires(std::ostream& os, const T& v) { os << v; };

// Writes v to os with its own operator<<; an enumeration that has none is
// written as its integer value.
template <typename T>
void WriteToStream(std::ostream& os, const T& v) {
  if constexpr (OstreamInsertable<T>) {
    os << v;
  } else {
    static_assert(std::is_enum_v<T>, "type has no operator<<(std::ostream&, T)");
    using U = std::underlying_type_t<T>;
    if constexpr (std::is_signed_v<U>) {
      os << static_cast<long long>(v);
    } else {
      os << static_cast<unsigned long long>(v);
    }
  }
}

}  // namespace internal

class LogMessage {
 public:
  class LogMessageData;
  class OstreamView;
  // What delivers the finished line; one of the Send*/Write*/Save* methods.
  typedef void (LogMessage::*SendMethod)();

  // Size of the value area and of the line area of a message.
  static const int kMaxLogMessageLen = 15000;

  // Lines and bytes delivered at one severity.
  struct LogStats {
    int64 lines;
    int64 bytes;
  };


  // INFO.
  LogMessage(const char* file, int line);
  LogMessage(const char* file, int line, LogSeverity severity);
  // FATAL, the body opened with "Check failed: ", the check's text and a
  // space.
  LogMessage(const char* file, int line, const CheckOpString& result);
  ~LogMessage();

  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  LogMessage& stream() { return *this; }

  // Marks a VLOG line of the given level (at least 0).
  LogMessage& SetVerbose(int level);
  // The occurrence count that Legacy_Counter prints.
  LogMessage& SetCounter(int n);
  // Appends ": ", the text of the errno saved at construction, " [", its
  // number and "]" when the line is formatted.
  LogMessage& SetPerror();
  // A FATAL message then exits with status 1 without a stack trace.
  LogMessage& SetFailQuietly();
  LogMessage& SetWhat(SendMethod send_method);
  // Sends the line to sink only, or to sink and the log.
  LogMessage& OutputToSink(LogSink* sink, bool also_log);
  // Assigns the line (without prefix and newline) to *s, then logs it.
  LogMessage& OutputToStringAndLog(std::string* s);
  // Appends the line (without prefix and newline) to *v and logs nothing;
  // with a null v the line is logged.
  LogMessage& OutputOnlyToStringVector(std::vector<std::string>* v);

  // Formats and delivers the line; later calls do nothing.
  void Flush();

  // Send methods.
  void SendToLog();
  // Also to the system log (LOG_USER), then SendToLog.
  void SendToSyslogAndLog();
  void SendToSink();
  void SendToSinkAndLog();
  void WriteToStringAndLog();
  void SaveOrSendToLog();

  // Writes the current stack trace to stderr, then FailWithoutStackTrace().
  [[noreturn]] static void Fail();
  // Sets suppress_sigabort_trace and aborts.
  [[noreturn]] static void FailWithoutStackTrace();
  // _exit(1).
  [[noreturn]] static void FailQuietly();

  static LogStats log_stats(LogSeverity severity);

  // Value insertion. Integers, bools, characters, pointers and floating
  // values are encoded natively; other types are formatted by their own
  // operator<< straight into the message's buffer.
  LogMessage& operator<<(bool v);
  LogMessage& operator<<(char v) { return LogChar(static_cast<char>(v)); }
  LogMessage& operator<<(signed char v) { return LogChar(static_cast<char>(v)); }
  LogMessage& operator<<(unsigned char v) { return LogChar(static_cast<char>(v)); }
  LogMessage& operator<<(short v) { return LogSigned(v); }
  LogMessage& operator<<(int v) { return LogSigned(v); }
  LogMessage& operator<<(long v) { return LogSigned(v); }
  LogMessage& operator<<(long long v) { return LogSigned(v); }
  LogMessage& operator<<(unsigned short v) { return LogUnsigned(v); }
  LogMessage& operator<<(unsigned int v) { return LogUnsigned(v); }
  LogMessage& operator<<(unsigned long v) { return LogUnsigned(v); }
  LogMessage& operator<<(unsigned long long v) { return LogUnsigned(v); }
  LogMessage& operator<<(void* v) { return LogPointer(v); }
  LogMessage& operator<<(const void* v) { return LogPointer(v); }
  LogMessage& operator<<(volatile void* v) { return LogPointer(const_cast<void*>(v)); }
  LogMessage& operator<<(const volatile void* v) {
    return LogPointer(const_cast<const void*>(v));
  }
  LogMessage& operator<<(float v) { return LogDouble(v); }
  LogMessage& operator<<(double v) { return LogDouble(v); }
  LogMessage& operator<<(LegacyCounterMarker);
  LogMessage& operator<<(std::ostream& (*manipulator)(std::ostream&));
  LogMessage& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

  // A string literal.
  template <size_t N>
  LogMessage& operator<<(const char (&text)[N]) {
    return LogStringLiteral(text);
  }
  // A character buffer: its text up to the first NUL, never past its end.
  template <size_t N>
  LogMessage& operator<<(char (&text)[N]) {
    return LogString(false, text, strnlen(text, N));
  }
  template <typename T>
  LogMessage& operator<<(const T& value) {
    // Strings that the stream would copy unchanged (no field width set) are
    // stored directly, as the same value the stream would have made.
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
      if (!StreamHasWidth()) return LogStreamedString(value.data(), value.size());
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      if (!StreamHasWidth()) {
        return value != nullptr ? LogStreamedString(value, strlen(value))
                                : LogStreamedString("", 0);
      }
    }
    OstreamView view(data_, false);
    internal::WriteToStream(view.stream(), value);
    return *this;
  }

  LogMessage& LogStringLiteral(const char* text) {
    return LogString(true, text, strlen(text));
  }

  // Formats values of other types straight into the message's value area;
  // on destruction the text becomes one string value (an empty text only
  // when allow_empty is false) and the stream's base, precision and float
  // style become the message's for later native values.
  class OstreamView : public std::streambuf {
   public:
    OstreamView(LogMessageData* data, bool allow_empty);
    ~OstreamView() override;
    OstreamView(const OstreamView&) = delete;
    OstreamView& operator=(const OstreamView&) = delete;

    std::ostream& stream() { return *stream_; }

   protected:
    int_type overflow(int_type c) override;

   private:
    LogMessageData* const data_;
    std::ostream* const stream_;
    const bool allow_empty_;
    bool overflowed_ = false;
  };

 protected:
  LogMessage(const char* file, int line, LogSeverity severity,
             SendMethod send_method);

 private:
  void Init(const char* file, int line, LogSeverity severity,
            SendMethod send_method);
  void InsertCheckText(const CheckOpString& result);

  LogMessage& LogChar(char c);
  LogMessage& LogSigned(long long v);
  LogMessage& LogUnsigned(unsigned long long v);
  LogMessage& LogPointer(const void* p);
  LogMessage& LogDouble(double v);
  LogMessage& LogString(bool literal, const char* text, size_t length);
  // A string value stored as an OstreamView would store the same text.
  LogMessage& LogStreamedString(const char* text, size_t length);
  // Whether the message's stream has a field width set.
  bool StreamHasWidth() const;
  LogMessage& LogNum(int field, int base, uint64 bits);

  void RecordCrashReason();
  // The entry that sinks receive for this message.
  void BuildSinkEntry(LogSink::Entry* entry) const;

  LogMessageData* data_;
};

// A FATAL message whose destruction ends the process: after the line is
// delivered it aborts, also while FATAL messages are not fatal
// (base::internal::SetExitOnDFatal(false)).
class LogMessageFatal : public LogMessage {
 public:
  LogMessageFatal(const char* file, int line);
  LogMessageFatal(const char* file, int line, const CheckOpString& result);
  [[noreturn]] ~LogMessageFatal();
};

// A FATAL message that exits with status 1, without a stack trace.
class LogMessageQuietlyFatal : public LogMessage {
 public:
  LogMessageQuietlyFatal(const char* file, int line);
  LogMessageQuietlyFatal(const char* file, int line, const CheckOpString& result);
  [[noreturn]] ~LogMessageQuietlyFatal();
};

}  // namespace base_logging

namespace base {
namespace internal {

// While false, FATAL messages are delivered like others (letter F) and do
// not end the process; LogMessageFatal still aborts. True by default.
bool GetExitOnDFatal();
void SetExitOnDFatal(bool value);

}  // namespace internal
}  // namespace base

// Writes the first FATAL line again to stderr and to the loggers of ERROR
// and below, if one was recorded. For the failure signal handler.
void ReprintFatalMessage();

// Gives conditional log statements and the plain check the type void: '&'
// binds more loosely than '<<', so the whole insertion chain is evaluated
// first.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(base_logging::LogMessage&) {}
};

#endif  // BASE_LOG_MESSAGE_H_
