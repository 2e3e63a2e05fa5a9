// EventBuffer: a fixed ring of recent events kept in memory for post-mortem
// reading. An event is a cycle-clock time stamp and either a printf format
// with four integer arguments (cheap: formatted only when the buffer is
// read) or a text of its own.
//
//   EventBuffer::Event("resolver: query %ld sent to %ld", id, server, 0, 0);
//   LOG(INFO) << ShowGlobalEventbufferReverse();
//
// The process has one global buffer, created at start-up when the flag
// event_buffer_size is not 0 (InitEventBuffer); the failure handler prints
// it newest first. A format must live for the rest of the process: only
// its address is kept. Every operation on a buffer holds its mutex.
#ifndef BASE_EVENTBUF_H_
#define BASE_EVENTBUF_H_

#include <time.h>

#include <iosfwd>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"

class EventBuffer {
 public:
  // size is at least 1.
  explicit EventBuffer(int size);
  ~EventBuffer();

  EventBuffer(const EventBuffer&) = delete;
  EventBuffer& operator=(const EventBuffer&) = delete;

  // Forgets every event and restarts the time base.
  void Clear();

  // Records a format event; the oldest event is overwritten once the ring
  // is full. A pointer argument is stored as an integer.
  void Add(const char* format, long a, long b, long c, long d);
  void Add(const char* format, const void* p, long a, long b, long c);
  // Formats now (at most 1023 characters) and records a copy.
  void AddExpensive(const char* format, ...) ATTRIBUTE_PRINTF(2, 3);
  // Records a copy of text.
  void AddPreformatted(const char* text);

  // Appends "Cycles/Sec: <n>\n" and one "E <ticks since Clear> <text>\n"
  // line per event, oldest first, or newest first with reverse.
  void Dump(std::string* out, bool reverse) const;
  // The same for the newest n events only.
  void DumpLastN(std::string* out, int n, bool reverse) const;
  // The newest n events as "mm/dd hh:mm:ss.mmm <text>\n" in local time.
  void PrettyPrint(std::string* out, int n, bool reverse) const;
  // "Event buffer: <Dump oldest first>\n" on stderr.
  void DumpToStderr() const;

  // Add to the global buffer; nothing when there is none.
  static void Event(const char* format, long a, long b, long c, long d);
  static void Event(const char* format, const void* p, long a, long b, long c);

 private:
  struct Entry {
    int64 time;         // CycleClock::Now(); 0 when empty
    const char* text;   // a format, or an owned copy; null when empty
    bool owned;
    int64 args[4];
  };

  // Takes the next slot, frees what it owned and stamps it.
  Entry* NextEntry();                                 // requires mu_
  void AppendText(const Entry& e, std::string* out) const;
  // The index of the i-th of the newest n entries in the order asked.
  int Index(int i, int n, bool reverse) const;        // requires mu_

  const int size_;
  Entry* const entries_;  // guarded by mu_
  int next_;              // guarded by mu_
  int64 start_time_;      // guarded by mu_
  mutable Mutex mu_;
};

// Writes the buffer's Dump, oldest first, followed by one NUL character.
std::ostream& operator<<(std::ostream& os, const EventBuffer& buffer);

// Replaces the global buffer by a new one of entries slots, logging
// "New global event buffer: <entries> entries". Meant for start-up, before
// other threads add events.
void InitEventBuffer(int entries);

// Whether the global buffer exists.
bool HasGlobalEventBuffer();

// The global buffer's Dump, oldest first or newest first;
// "(no event buffer)" when there is none.
std::string ShowGlobalEventbuffer();
std::string ShowGlobalEventbufferReverse();

// Splits wall-clock seconds (below 2^32) into the local calendar time of
// the whole seconds and the fraction.
void Static_WallTime_Split(double seconds, struct tm* out, double* fraction);

// For a debugger: DumpToStderr of the global buffer, when there is one.
extern "C" void DumpEventBuffer();

#endif  // BASE_EVENTBUF_H_
