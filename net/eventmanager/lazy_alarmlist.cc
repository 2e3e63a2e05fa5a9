#include "net/eventmanager/lazy_alarmlist.h"

#include <math.h>

#include <algorithm>

#include "base/logging.h"

namespace eventmanager {

namespace {

// The 32-bit float 0.33, widened: the share of the mean delay a window
// covers.
const double kWindowShare = 0.33000001311302185;

void ReleaseDropped(const std::vector<TaskInfo*>& dropped) {
  for (TaskInfo* info : dropped) {
    LOG(ERROR) << "Too many alarms in LazyAlarmListShard, dropping one";
    TaskInfo::DeleteIncludingClosure(nullptr, info);
  }
}

}  // namespace

int64 GeometricMean(int64 a, int64 b) {
  if (a <= 0 || b <= 0) return 0;
  return static_cast<int64>(sqrt(static_cast<double>(a) * static_cast<double>(b)));
}

TimeAveragedStats::TimeAveragedStats(double initial_value, double prior_weight, double decay)
    : initial_value_(initial_value),
      prior_weight_(prior_weight),
      decay_(decay),
      sum_(0),
      count_(0),
      last_weight_(0),
      average_(initial_value) {}

double TimeAveragedStats::UpdateAverage() {
  double w = count_;
  double s = sum_;
  if (prior_weight_ > 0) {
    w += prior_weight_;
    s += prior_weight_ * initial_value_;
  }
  if (decay_ > 0) {
    const double d = decay_ * last_weight_;
    w += d;
    s += d * average_;
  }
  average_ = w > 0 ? s / w : initial_value_;
  last_weight_ = w;
  sum_ = 0;
  count_ = 0;
  return average_;
}

void LazyAlarmListShard::AlarmSet::Add(TaskInfo* info) {
  info->SetHeapIndex(static_cast<int>(vec_.size()));
  vec_.push_back(info);
}

void LazyAlarmListShard::AlarmSet::Remove(TaskInfo* info) {
  const int index = info->GetHeapIndex();
  CHECK(index >= 0);
  CHECK(index < static_cast<int>(vec_.size())) << "index < vec_.size()";
  TaskInfo* dest = vec_[index];
  CHECK(dest == info);
  TaskInfo* last = vec_.back();
  vec_[index] = last;
  last->SetHeapIndex(index);
  info->SetHeapIndex(TaskInfo::kNoHeapIndex);
  vec_.pop_back();
  MaybeShrink();
}

template <typename Test>
void LazyAlarmListShard::AlarmSet::EraseIf(Test test) {
  size_t kept = 0;
  for (TaskInfo* info : vec_) {
    if (test(info)) continue;
    info->SetHeapIndex(static_cast<int>(kept));
    vec_[kept++] = info;
  }
  vec_.resize(kept);
  MaybeShrink();
}

void LazyAlarmListShard::AlarmSet::MaybeShrink() {
  if (vec_.capacity() < 8 || vec_.size() > vec_.capacity() / 4) return;
  std::vector<TaskInfo*> smaller;
  smaller.reserve(2 * vec_.size());
  smaller.assign(vec_.begin(), vec_.end());
  vec_.swap(smaller);
}

LazyAlarmListShard::LazyAlarmListShard(int64 initial_window, int64 min_window, int64 max_window,
                                       int64 now)
    : queue_deadline_cap_(now),
      stats_(static_cast<float>(initial_window) / 0.33f, 0.1, 0.5),
      min_queue_window_duration_(min_window),
      max_queue_window_duration_(max_window) {
  set_min_deadline(ComputeMinDeadline());
}

LazyAlarmListShard::~LazyAlarmListShard() {
  TaskInfo::ThreadLocalFreelists* lists = TaskInfo::GetThreadState();
  SpinLockHolder l(&lock_);
  for (TaskInfo* info : future_set_) TaskInfo::DeleteIncludingClosure(lists, info);
  while (!queue_.IsEmpty()) {
    TaskInfo* info = queue_.Top();
    queue_.Pop();
    TaskInfo::DeleteIncludingClosure(lists, info);
  }
}

bool LazyAlarmListShard::Add(TaskInfo* info, int64 when, int64 now) {
  if (when < 0) when = 0;
  {
    SpinLockHolder l(&lock_);
    stats_.AddSample(static_cast<double>(when - now));
    if (when >= queue_deadline_cap_) {
      if (static_cast<int>(future_set_.size()) < MaxAlarms()) {
        info->alarm_deadline = static_cast<uint64>(when) | kFutureBit;
        future_set_.Add(info);
        return false;
      }
    } else if (queue_.Size() < MaxAlarms()) {
      info->alarm_deadline = static_cast<uint64>(when);
      queue_.Add(info);
      return queue_.Top() == info;
    }
  }
  ReleaseDropped({info});
  return false;
}

bool LazyAlarmListShard::Remove(TaskKey key) {
  TaskInfo* info = key.private_info();
  {
    SpinLockHolder l(&lock_);
    if (!KeyIsValidForRemoval(key)) return false;
    if ((info->alarm_deadline & kFutureBit) != 0) {
      future_set_.Remove(info);
    } else {
      queue_.Remove(info);
    }
  }
  info->SetHeapIndex(TaskInfo::kNoHeapIndex);
  return true;
}

bool LazyAlarmListShard::RefillQueue(int64 now, std::vector<TaskInfo*>* dropped) {
  const double share = stats_.UpdateAverage() * kWindowShare;
  int64 window = !(share > -9.2e18) ? INT64_MIN : share < 9.2e18 ? static_cast<int64>(share)
                                                                  : INT64_MAX;
  window = std::max(min_queue_window_duration_, std::min(window, max_queue_window_duration_));
  // A window of at least one tick moves the cap past now, so that a drain
  // always ends.
  window = std::max<int64>(window, 1);
  const int64 start = std::max(now, queue_deadline_cap_);
  queue_deadline_cap_ = window > INT64_MAX - start ? INT64_MAX : start + window;
  const uint64 future_cap = static_cast<uint64>(queue_deadline_cap_) + kFutureBit;
  future_set_.EraseIf([&](TaskInfo* info) {
    CHECK(info->alarm_deadline >= LazyAlarmListShard::kFutureBit);
    if (info->alarm_deadline >= future_cap) return false;
    if (queue_.Size() < MaxAlarms()) {
      info->alarm_deadline &= ~kFutureBit;
      queue_.Add(info);
    } else {
      dropped->push_back(info);
    }
    return true;
  });
  return !queue_.IsEmpty();
}

TaskInfo* LazyAlarmListShard::PopOne(int64 now, std::vector<TaskInfo*>* dropped) {
  if (queue_.IsEmpty()) {
    if (now < queue_deadline_cap_) return nullptr;
    if (!RefillQueue(now, dropped)) return nullptr;
  }
  if (queue_.Top()->alarm_deadline > static_cast<uint64>(now)) return nullptr;
  TaskInfo* info = queue_.Top();
  queue_.Pop();
  info->SetHeapIndex(TaskInfo::kNoHeapIndex);
  return info;
}

int LazyAlarmListShard::PopAlarms(int64 now, const TaskInfo** out, int max,
                                  int64* next_deadline) {
  std::vector<TaskInfo*> dropped;
  int taken = 0;
  {
    SpinLockHolder l(&lock_);
    while (taken < max) {
      TaskInfo* info = PopOne(now, &dropped);
      if (info == nullptr) break;
      out[taken++] = info;
    }
    *next_deadline = ComputeMinDeadline();
  }
  ReleaseDropped(dropped);
  return taken;
}

int64 LazyAlarmListShard::ComputeMinDeadline() const {
  return queue_.IsEmpty() ? queue_deadline_cap_ : static_cast<int64>(queue_.Top()->alarm_deadline);
}

void LazyAlarmListShard::CheckRep() {
  SpinLockHolder l(&lock_);
  const uint64 future_min = static_cast<uint64>(queue_deadline_cap_) + kFutureBit;
  for (const TaskInfo* info : future_set_) CHECK(info->alarm_deadline >= future_min);
  // Slack below the earliest known due time; a negative mean delay (alarms
  // added overdue) gives none.
  const double slack = std::max(0.0, kWindowShare * stats_.average_value());
  const double adjusted = static_cast<double>(min_deadline()) - slack;
  const uint64 adjusted_min = adjusted <= 0 ? 0 : static_cast<uint64>(adjusted);
  for (const TaskInfo* info : queue_.Raw()) {
    CHECK(info->alarm_deadline < static_cast<uint64>(queue_deadline_cap_));
    CHECK(info->alarm_deadline >= adjusted_min);
  }
  queue_.CheckValid();
}

LazyAlarmList::LazyAlarmList(Options options, int64 now)
    : ShardedAlarmList<LazyAlarmListShard>(options.log2_num_shards) {
  CHECK(options.min_queue_window_duration <= options.max_queue_window_duration);
  const int64 initial_window =
      GeometricMean(options.min_queue_window_duration, options.max_queue_window_duration);
  for (uint32 i = 0; i < num_shards(); ++i) {
    AddShard(new LazyAlarmListShard(initial_window, options.min_queue_window_duration,
                                    options.max_queue_window_duration, now),
             i);
  }
}

}  // namespace eventmanager
