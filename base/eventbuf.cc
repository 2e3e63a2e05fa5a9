#include "base/eventbuf.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <ostream>

#include "base/cycleclock.h"
#include "base/cycletimer.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/time/time.h"

namespace {

EventBuffer* global_event_buffer = nullptr;  // replaced only at start-up

}  // namespace

EventBuffer::EventBuffer(int size)
    : size_(size), entries_(new Entry[static_cast<size_t>(std::max(size, 1))]), next_(0),
      start_time_(0) {
  CHECK_GE(size, 1) << "an event buffer needs at least one entry";
  for (int i = 0; i < size_; ++i) entries_[i] = Entry{0, nullptr, false, {0, 0, 0, 0}};
  Clear();
}

EventBuffer::~EventBuffer() {
  for (int i = 0; i < size_; ++i) {
    if (entries_[i].owned) free(const_cast<char*>(entries_[i].text));
  }
  delete[] entries_;
}

void EventBuffer::Clear() {
  MutexLock l(&mu_);
  next_ = 0;
  for (int i = 0; i < size_; ++i) {
    Entry& e = entries_[i];
    if (e.owned) free(const_cast<char*>(e.text));
    e = Entry{0, nullptr, false, {0, 0, 0, 0}};
  }
  start_time_ = CycleClock::Now();
}

EventBuffer::Entry* EventBuffer::NextEntry() {
  Entry* e = &entries_[next_];
  if (e->owned) free(const_cast<char*>(e->text));
  e->text = nullptr;
  e->owned = false;
  e->time = CycleClock::Now();
  next_ = next_ + 1 == size_ ? 0 : next_ + 1;
  return e;
}

void EventBuffer::Add(const char* format, long a, long b, long c, long d) {
  MutexLock l(&mu_);
  Entry* e = NextEntry();
  e->text = format;
  e->args[0] = a;
  e->args[1] = b;
  e->args[2] = c;
  e->args[3] = d;
}

void EventBuffer::Add(const char* format, const void* p, long a, long b, long c) {
  Add(format, static_cast<long>(reinterpret_cast<intptr_t>(p)), a, b, c);
}

void EventBuffer::AddExpensive(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  if (vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
  va_end(ap);
  AddPreformatted(text);
}

void EventBuffer::AddPreformatted(const char* text) {
  char* copy = strdup(text);
  MutexLock l(&mu_);
  Entry* e = NextEntry();
  e->text = copy;
  e->owned = true;
}

int EventBuffer::Index(int i, int n, bool reverse) const {
  return reverse ? (size_ + next_ - i - 1) % size_ : (size_ + next_ + i - n) % size_;
}

void EventBuffer::AppendText(const Entry& e, std::string* out) const {
  if (e.owned) {
    out->append(e.text);
  } else {
    StringAppendF(out, e.text, static_cast<long>(e.args[0]), static_cast<long>(e.args[1]),
                  static_cast<long>(e.args[2]), static_cast<long>(e.args[3]));
  }
}

void EventBuffer::Dump(std::string* out, bool reverse) const { DumpLastN(out, size_, reverse); }

void EventBuffer::DumpLastN(std::string* out, int n, bool reverse) const {
  n = std::clamp(n, 0, size_);
  MutexLock l(&mu_);
  StringAppendF(out, "Cycles/Sec: %lld\n",
                static_cast<long long>(CycleTimer().UsecToCycles(1000000)));
  for (int i = 0; i < n; ++i) {
    const Entry& e = entries_[Index(i, n, reverse)];
    if (e.time == 0 && e.text == nullptr) continue;
    StringAppendF(out, "E %lld ", static_cast<long long>(e.time - start_time_));
    AppendText(e, out);
    out->push_back('\n');
  }
}

void EventBuffer::PrettyPrint(std::string* out, int n, bool reverse) const {
  n = std::clamp(n, 0, size_);
  const double now = base::ToWallTime(base::Now());
  const int64 now_cycles = CycleClock::Now();
  const CycleTimer timer;
  MutexLock l(&mu_);
  for (int i = 0; i < n; ++i) {
    const Entry& e = entries_[Index(i, n, reverse)];
    if (e.time == 0 && e.text == nullptr) continue;
    const int64 age_usec = timer.CyclesToUsec(now_cycles - e.time);
    const double when = now - (static_cast<double>(age_usec) / 1000000 + 0.5);
    struct tm tm;
    double fraction;
    Static_WallTime_Split(when, &tm, &fraction);
    StringAppendF(out, "%02d/%02d %02d:%02d:%02d.%03d ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, static_cast<int>(fraction * 1000));
    AppendText(e, out);
    out->push_back('\n');
  }
}

void EventBuffer::DumpToStderr() const {
  std::string text;
  Dump(&text, false);
  fprintf(stderr, "Event buffer: %s\n", text.c_str());
}

void EventBuffer::Event(const char* format, long a, long b, long c, long d) {
  EventBuffer* buffer = global_event_buffer;
  if (buffer != nullptr) buffer->Add(format, a, b, c, d);
}

void EventBuffer::Event(const char* format, const void* p, long a, long b, long c) {
  EventBuffer* buffer = global_event_buffer;
  if (buffer != nullptr) buffer->Add(format, p, a, b, c);
}

bool HasGlobalEventBuffer() { return global_event_buffer != nullptr; }

std::ostream& operator<<(std::ostream& os, const EventBuffer& buffer) {
  std::string text;
  buffer.Dump(&text, false);
  return os << text << std::ends;
}

void InitEventBuffer(int entries) {
  delete global_event_buffer;
  global_event_buffer = nullptr;
  LOG(INFO) << "New global event buffer: " << entries << " entries";
  global_event_buffer = new EventBuffer(entries);
}

namespace {

std::string ShowGlobal(bool reverse) {
  const EventBuffer* buffer = global_event_buffer;
  if (buffer == nullptr) return "(no event buffer)";
  std::string text;
  buffer->Dump(&text, reverse);
  return text;
}

}  // namespace

std::string ShowGlobalEventbuffer() { return ShowGlobal(false); }

std::string ShowGlobalEventbufferReverse() { return ShowGlobal(true); }

void Static_WallTime_Split(double seconds, struct tm* out, double* fraction) {
  memset(out, 0, sizeof *out);
  const uint32 whole = static_cast<uint32>(seconds);
  *fraction = seconds - whole;
  const time_t t = whole;
  localtime_r(&t, out);
}

extern "C" void DumpEventBuffer() {
  const EventBuffer* buffer = global_event_buffer;
  if (buffer != nullptr) buffer->DumpToStderr();
}
