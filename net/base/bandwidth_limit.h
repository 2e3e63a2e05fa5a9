// BandwidthLimit: the base of transfer throttles. A transfer passes the
// bytes it moves to Throttle, and a concrete throttle (the file library's
// rate limit) sleeps as needed to keep the transfer under a byte rate. The
// base fixes the interface, clamps requested rates to the process-wide cap
// copy_bwlimit, and keeps an optional log of transfer events (start, reads,
// writes and their errors, with their sizes and the time between them) that
// a reporting caller drains:
//
//   limit->AddEvent(BandwidthLimitEvent::COPY, BandwidthLimitEvent::READ, n);
//   while (BandwidthLimitEvent* e = reporter_limit->GetEvent()) {
//     LOG(INFO) << e->DebugString();
//     delete e;
//   }
//
// A throttle serves one transfer; AddEvent and GetEvent may be called from
// different threads (a transfer and a reporter), the rest only by the
// transfer's thread.
#ifndef NET_BASE_BANDWIDTH_LIMIT_H_
#define NET_BASE_BANDWIDTH_LIMIT_H_

#include <deque>
#include <memory>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/time/time.h"

// One logged transfer event.
struct BandwidthLimitEvent {
  enum EventContext { COPY = 1 };
  enum EventType { START = 0, READ = 1, READ_ERROR = 2, WRITE = 3, WRITE_ERROR = 4 };

  // "copy", else "unknown".
  static const char* GetEventContextName(EventContext context);
  // "start", "read", "read error", "write", "write error", else "unknown".
  static const char* GetEventTypeName(EventType type);

  // "Context: <name>; Type: <name>; Bytes: <bytes>; Duration: <seconds>",
  // the seconds with six decimals.
  std::string DebugString() const;

  EventContext context;
  EventType type;
  int64 bytes;      // moved by the operation
  double duration;  // seconds since the throttle's previous event; 0 for a start
};

class BandwidthLimit {
 public:
  typedef std::deque<std::unique_ptr<BandwidthLimitEvent>> EventQueue;

  // Without an event log.
  BandwidthLimit();
  // With an event log when log_events is set.
  explicit BandwidthLimit(bool log_events);
  // Deletes the events still queued.
  virtual ~BandwidthLimit();

  // Accounts a transfer of bytes, waiting as the rate requires; returns the
  // wait asked for, in seconds. The base has no rate: both are fatal there.
  virtual double Throttle(int64 bytes);
  // The wait in seconds that bytes more need now.
  virtual double ComputeDelay(int64 bytes);
  // The transfer is over.
  virtual void Done() {}
  // The rate in force, in bytes per second.
  virtual int64 bandwidth() const = 0;

  // Queues an event stamped with the wall clock; nothing without a log.
  virtual void AddEvent(BandwidthLimitEvent::EventContext context,
                        BandwidthLimitEvent::EventType type, int64 bytes);
  // The oldest queued event, which the caller then owns; null without a log
  // or when none is queued.
  virtual BandwidthLimitEvent* GetEvent();
  // The smaller of rate (when positive) and copy_bwlimit KiB per second
  // (when positive); the largest int64 when neither is.
  virtual int64 CleanUpRate(int64 rate) const;

  // The wall-clock time in whole Unix seconds.
  static int64 Now();

 private:
  std::unique_ptr<EventQueue> event_queue_;  // guarded by mutex_; null without a log
  Mutex mutex_;
  double last_event_time_;  // guarded by mutex_; wall-clock seconds
  const bool log_events_;

  DISALLOW_COPY_AND_ASSIGN(BandwidthLimit);
};

namespace bandwidth_limit_internal {

// Makes the event log and Now() read the time from now instead of the wall
// clock (null: the wall clock again); for tests.
void SetNowForTesting(base::Time (*now)());

}  // namespace bandwidth_limit_internal

#endif  // NET_BASE_BANDWIDTH_LIMIT_H_
