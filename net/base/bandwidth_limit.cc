#include "net/base/bandwidth_limit.h"

#include <algorithm>
#include <atomic>

#include "base/c_locale.h"
#include "base/logging.h"
#include "base/time/time.h"
#include "file/bandwidthlimit/ratelimit.h"

namespace {

// Released and acquired: a test installs its time source before using it.
std::atomic<base::Time (*)()> test_now{nullptr};

base::Time WallNow() {
  base::Time (*now)() = test_now.load(std::memory_order_acquire);
  return now != nullptr ? now() : base::Now();
}

}  // namespace

namespace bandwidth_limit_internal {

void SetNowForTesting(base::Time (*now)()) { test_now.store(now, std::memory_order_release); }

}  // namespace bandwidth_limit_internal

const char* BandwidthLimitEvent::GetEventContextName(EventContext context) {
  return context == COPY ? "copy" : "unknown";
}

const char* BandwidthLimitEvent::GetEventTypeName(EventType type) {
  switch (type) {
    case START:
      return "start";
    case READ:
      return "read";
    case READ_ERROR:
      return "read error";
    case WRITE:
      return "write";
    case WRITE_ERROR:
      return "write error";
  }
  return "unknown";
}

std::string BandwidthLimitEvent::DebugString() const {
  return base::CLocalePrintf("Context: %s; Type: %s; Bytes: %lld; Duration: %f",
                             GetEventContextName(context), GetEventTypeName(type),
                             static_cast<long long>(bytes), duration);
}

BandwidthLimit::BandwidthLimit() : BandwidthLimit(false) {}

BandwidthLimit::BandwidthLimit(bool log_events)
    : event_queue_(log_events ? new EventQueue : nullptr),
      last_event_time_(base::ToWallTime(WallNow())),
      log_events_(log_events) {}

BandwidthLimit::~BandwidthLimit() {}

double BandwidthLimit::Throttle(int64) {
  LOG(FATAL) << "Throttle not implemented.";
  return 0;
}

double BandwidthLimit::ComputeDelay(int64) {
  LOG(FATAL) << "ComputeDelay not implemented.";
  return 0;
}

void BandwidthLimit::AddEvent(BandwidthLimitEvent::EventContext context,
                              BandwidthLimitEvent::EventType type, int64 bytes) {
  if (!log_events_) return;
  MutexLock lock(&mutex_);
  const double now = base::ToWallTime(WallNow());
  std::unique_ptr<BandwidthLimitEvent> event(new BandwidthLimitEvent);
  event->context = context;
  event->type = type;
  event->bytes = bytes;
  event->duration = type == BandwidthLimitEvent::START ? 0 : now - last_event_time_;
  event_queue_->push_back(std::move(event));
  last_event_time_ = now;
}

BandwidthLimitEvent* BandwidthLimit::GetEvent() {
  if (!log_events_) return nullptr;
  MutexLock lock(&mutex_);
  if (event_queue_->empty()) return nullptr;
  BandwidthLimitEvent* event = event_queue_->front().release();
  event_queue_->pop_front();
  return event;
}

int64 BandwidthLimit::CleanUpRate(int64 rate) const {
  // The flag's KiB are clamped rather than let the product overflow.
  const int64 flag = FLAGS_copy_bwlimit;
  int64 ceiling = kint64max;
  if (flag > 0 && flag <= kint64max / 1024) ceiling = flag * 1024;
  const int64 requested = rate > 0 ? rate : kint64max;
  return std::min(ceiling, requested);
}

int64 BandwidthLimit::Now() { return base::ToUnixMillis(WallNow()) / 1000; }
