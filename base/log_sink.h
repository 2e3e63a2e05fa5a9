// Log sinks: objects that receive every delivered log line, as a
// structured entry, besides the log files. A sink is registered once and
// then sees lines of every severity from every thread:
//
//   class Collector : public LogSink {
//     void Send(const LogSink::Entry& e) override { lines_.push_back(e.ToString()); }
//   };
//   Collector c;
//   AddLogSink(&c);
//   ...
//   RemoveLogSink(&c);  // before c is destroyed
//
// Calls of Send never overlap, across all sinks and threads; they run last
// registered first. A sink whose Send logs does not recurse: that line goes
// to stderr only, marked "RAW: ". WaitTillSent runs after Send, outside
// the lock that serialises Send, so a sink that hands lines to another
// thread can wait there.
#ifndef BASE_LOG_SINK_H_
#define BASE_LOG_SINK_H_

#include <stddef.h>
#include <time.h>

#include <string>

class LogSink {
 public:
  // One delivered line. Valid only during the call it is passed to: it
  // points into the message.
  struct Entry {
    // Severity INFO, 1 January 1900 00:00:00, empty texts.
    Entry();

    // The line prefix built from the entry's fields and the calling
    // thread's id, followed by the text (without newline).
    std::string ToString() const;

    int severity;
    const char* source_path;  // as the logging statement passed it
    const char* source_base;  // after the last '/'
    int source_line;
    const struct tm* local_time;
    int microseconds;
    const char* text;    // the line after its prefix
    size_t text_length;  // without the newline
    // The typed record of the line's values (base/log_value_encoding.h).
    const char* encoded_values;
    int encoded_length;
    int verbosity;  // VLOG level, -1 for ordinary lines
  };

  virtual ~LogSink();

  virtual void Send(const Entry& entry) = 0;

  // Called after Send, outside the send lock; does nothing by default.
  virtual void WaitTillSent();
};

// Registers sink (the caller keeps ownership). A sink registered twice gets
// every line twice.
void AddLogSink(LogSink* sink);

// Removes one registration of sink, the last one made; the order of the
// other sinks may change. Nothing when sink is not registered.
void RemoveLogSink(LogSink* sink);

#endif  // BASE_LOG_SINK_H_
