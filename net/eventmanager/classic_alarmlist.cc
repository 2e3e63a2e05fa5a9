#include "net/eventmanager/classic_alarmlist.h"

#include <math.h>

#include <algorithm>

#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/tavrel_initializer.h"
#include "base/vlog_is_on.h"
#include "monitoring/telvaz/internal/counter.h"
#include "stats/io/internal/multi_level_stat.h"

DEFINE_string(eventmanager_alarmlist_type, "classic",
              "This flag selects the type of AlarmList used by the eventmanager.\n"
              "The recommended options include:\n"
              "  classic: Suffers high contention in multithreaded servers\n"
              "    and is DEPRECATED, but is well tested.\n"
              "  expect_cancel: Preferable for servers, such as Jindle\n"
              "    clients, that expect the (RPC deadline) alarms to be\n"
              "    cancelled before firing.\n"
              "  expect_alarm: Preferable for servers that expect the alarms\n"
              "    to eventually fire.");

namespace eventmanager {

namespace {

// Guards the resize count's windows.
Mutex g_num_alarm_resizes_mu(base::LINKER_INITIALIZED);
// Created by the module initializer; never destroyed.
MinuteHourStat* g_num_alarm_resizes = nullptr;  // guarded by g_num_alarm_resizes_mu
monitoring::telvaz::Counter<>* const g_num_alarm_resizes_metric =
    monitoring::telvaz::Counter<>::New(
        "/net/eventmanager/num_alarm_resizes",
        monitoring::telvaz::Metadata("Number of alarm resizes.").SetFileAndLine(__FILE__, __LINE__));

}  // namespace

REGISTER_MODULE_INITIALIZER(EventManager_ClassicAlarmList, {
  MutexLock l(&g_num_alarm_resizes_mu);
  g_num_alarm_resizes = new MinuteHourStat;
  g_num_alarm_resizes->Export("eventmanager-num-alarm-resizes", &g_num_alarm_resizes_mu);
});

const char* SelectAlarmListType(StringPiece alarmlist_type) {
  const StringPiece type =
      alarmlist_type.empty() ? StringPiece(FLAGS_eventmanager_alarmlist_type) : alarmlist_type;
  if (type == "heap" || type == "expect_alarm") return "heap";
  if (type == "lazy" || type == "expect_cancel") return "lazy";
  if (type != "classic") {
    LOG(ERROR) << "Unknown alarmlist type: " << '"' << type << '"' << ", defaulting to classic";
  }
  return "classic";
}

bool ClassicAlarmList::AlarmCompare::operator()(const Alarm& a, const Alarm& b) const {
  if (a.when != b.when) return a.when > b.when;
  return reinterpret_cast<uintptr_t>(a.info) > reinterpret_cast<uintptr_t>(b.info);
}

void ClassicAlarmList::UnsortedAlarmList::Add(Alarm* a) {
  a->heap_index = static_cast<int>(alarms_.size());
  alarms_.push_back(a);
}

void ClassicAlarmList::UnsortedAlarmList::Remove(Alarm* a) {
  Alarm* last = alarms_.back();
  alarms_[a->heap_index] = last;
  last->heap_index = a->heap_index;
  alarms_.pop_back();
  a->heap_index = -1;
  MaybeShrink();
}

void ClassicAlarmList::UnsortedAlarmList::clear() { std::vector<Alarm*>().swap(alarms_); }

void ClassicAlarmList::UnsortedAlarmList::MaybeShrink() {
  const size_t size = alarms_.size();
  if (size < 8 || size > alarms_.capacity() / 4) return;
  std::vector<Alarm*> smaller;
  smaller.reserve(2 * size);
  smaller.assign(alarms_.begin(), alarms_.end());
  alarms_.swap(smaller);
}

int ClassicAlarmList::ComputeApproxLog2(int64 x) {
  for (int i = 0; i <= 62; ++i) {
    if (ldexp(1.0, i) >= 0.8 * static_cast<double>(x)) return i;
  }
  LOG(FATAL) << ": Invalid value " << x;
  return 0;
}

ClassicAlarmList::ClassicAlarmList(int64 epoch_start, int64 approx_epoch_duration,
                                   int log2_num_buckets) {
  REQUIRE_MODULE_INITIALIZED(EventManager_ClassicAlarmList);
  num_buckets_ = 1 << log2_num_buckets;
  buckets_ = new Bucket[num_buckets_];
  log2_num_buckets_ = static_cast<int16>(log2_num_buckets);
  log2_epoch_duration_ = static_cast<int16>(ComputeApproxLog2(approx_epoch_duration));
  epoch_duration_ = int64{1} << log2_epoch_duration_;
  rmap_ = new ReverseMap;
  epoch_start_ = epoch_start;
  free_list_ = new AlarmFreeList(4096);
  bktsize_ = 32.0;
  thisyear_ = 32.0;
  alpha_ = 0.015625;
  min_log2_epoch_duration_ = std::max(0, log2_epoch_duration_ - 6);
  max_log2_epoch_duration_ = log2_epoch_duration_ + 3;
  min_log2_num_buckets_ = log2_num_buckets;
  max_log2_num_buckets_ = std::max(16, log2_num_buckets + 5);
  epoch_end_ = epoch_start_ + epoch_duration_;
  nearest_deadline_.store(epoch_end_, std::memory_order_relaxed);
  cur_bucket_ = 0;
}

ClassicAlarmList::~ClassicAlarmList() {
  TaskInfo::ThreadLocalFreelists* lists = TaskInfo::GetThreadState();
  {
    MutexLock l(&mutex_);
    std::vector<Alarm*> alarms;
    for (Alarm& a : *rmap_) alarms.push_back(&a);
    for (Alarm* a : alarms) {
      TaskInfo::DeleteIncludingClosure(lists, a->info);
      free_list_->Delete(a);
    }
  }
  delete[] buckets_;
  delete free_list_;
  delete rmap_;
}

void ClassicAlarmList::UpdateNearestDeadline(int64 deadline) {
  mutex_.AssertHeld();
  nearest_deadline_.store(deadline, std::memory_order_relaxed);
}

bool ClassicAlarmList::InternalAdd(Alarm* a) {
  int64 offset = (a->when - epoch_start_) >> log2_epoch_duration_;
  if (offset < 0) offset = 0;
  const int b = static_cast<int>((offset + cur_bucket_) & (num_buckets_ - 1));
  VLOG(5) << "add: allocated alarm" << a << " add: " << a->when << " add: "
          << static_cast<const void*>(a->info->closure()) << " add: " << a->info->priority();
  Bucket* bucket = &buckets_[b];
  if (b == cur_bucket_ && a->when <= epoch_end_) {
    bucket->sorted.Add(a);
    a->sorted_queue = &bucket->sorted;
    a->unsorted_list = nullptr;
    return bucket->sorted.Top() == a;
  }
  bucket->unsorted.Add(a);
  a->unsorted_list = &bucket->unsorted;
  a->sorted_queue = nullptr;
  return false;
}

bool ClassicAlarmList::AddAlarm(TaskInfo* info, int64 when, int64) {
  MutexLock l(&mutex_);
  CHECK(CheckRep_Locked());
  Alarm* a = free_list_->New();
  a->info = info;
  a->seqno = info->seqno();
  a->when = when;
  a->hash_link = nullptr;
  const bool ok = rmap_->insert(a).second;
  CHECK(ok);
  const bool earliest = InternalAdd(a);
  if (earliest) UpdateNearestDeadline(when);
  CHECK(CheckRep_Locked());
  return earliest;
}

bool ClassicAlarmList::RemoveAlarm(TaskKey key) {
  MutexLock l(&mutex_);
  CHECK(CheckRep_Locked());
  auto it = rmap_->find(key.private_info());
  if (it == rmap_->end()) {
    CHECK(CheckRep_Locked());
    return false;
  }
  Alarm* a = &*it;
  CHECK(a->info == key.private_info());
  if (a->seqno != key.private_seqno()) return false;
  rmap_->erase(a);
  if (a->sorted_queue != nullptr) {
    AlarmQueue* current = &buckets_[cur_bucket_].sorted;
    const bool was_top = a->sorted_queue == current && current->Top() == a;
    a->sorted_queue->Remove(a);
    if (was_top) {
      UpdateNearestDeadline(current->IsEmpty() ? epoch_end_
                                               : std::min(current->Top()->when, epoch_end_));
    }
  } else {
    a->unsorted_list->Remove(a);
  }
  CHECK(CheckRep_Locked());
  free_list_->Delete(a);
  return true;
}

int ClassicAlarmList::CheckAlarms(int64 now, const TaskInfo** out, int max_num_alarms) {
  if (now < nearest_deadline_.load(std::memory_order_relaxed)) return 0;
  return CheckAlarmsSlowPath(now, out, max_num_alarms);
}

int ClassicAlarmList::CheckAlarmsSlowPath(int64 now, const TaskInfo** out, int max_num_alarms) {
  MutexLock l(&mutex_);
  CHECK(CheckRep_Locked());
  CHECK(max_num_alarms > 0);
  int i = 0;
  while (i < max_num_alarms) {
    AlarmQueue* sorted = &buckets_[cur_bucket_].sorted;
    while (!sorted->IsEmpty() && sorted->Top()->when <= now) {
      Alarm* a = sorted->Top();
      sorted->Pop();
      auto map_it = rmap_->find(a->info);
      CHECK(map_it != rmap_->end());
      rmap_->erase(map_it);
      out[i++] = a->info;
      free_list_->Delete(a);
      if (i == max_num_alarms) break;
    }
    if (i == max_num_alarms || now < epoch_end_) break;

    // Turn the wheel by one epoch; the new current bucket's alarms are
    // sorted now.
    CHECK_EQ(epoch_start_ + epoch_duration_, epoch_end_);
    epoch_start_ = epoch_end_;
    epoch_end_ += epoch_duration_;
    cur_bucket_ = (cur_bucket_ + 1) & (num_buckets_ - 1);
    Bucket* bucket = &buckets_[cur_bucket_];
    int this_year = 0;
    for (Alarm* a : bucket->unsorted) {
      a->unsorted_list = nullptr;
      a->sorted_queue = &bucket->sorted;
      bucket->sorted.Add(a);
      if (a->when < epoch_end_) ++this_year;
    }
    bucket->unsorted.clear();
    thisyear_ = thisyear_ * (1 - alpha_) + this_year * alpha_;
    bktsize_ = bktsize_ * (1 - alpha_) + bucket->sorted.Size() * alpha_;

    int bucket_bits = log2_num_buckets_;
    int epoch_bits = log2_epoch_duration_;
    if (bktsize_ - thisyear_ > 32 && log2_num_buckets_ < max_log2_num_buckets_) {
      ++bucket_bits;  // many alarms belong to later years
    } else if (bktsize_ < 8 && log2_num_buckets_ > min_log2_num_buckets_) {
      --bucket_bits;
    }
    if (thisyear_ > 128 && log2_epoch_duration_ > min_log2_epoch_duration_) {
      --epoch_bits;  // crowded epochs
      alpha_ *= 2;
    } else if (thisyear_ < 8 && log2_epoch_duration_ < max_log2_epoch_duration_) {
      ++epoch_bits;
      alpha_ /= 2;
    }
    VLOG(4) << "rotating epoch. bktsize=" << bktsize_ << " thisyear=" << thisyear_;
    if (bucket_bits != log2_num_buckets_ || epoch_bits != log2_epoch_duration_) {
      Resize(epoch_bits, bucket_bits);
    }
  }
  AlarmQueue* sorted = &buckets_[cur_bucket_].sorted;
  const int64 e = sorted->IsEmpty() ? epoch_end_ : std::min(sorted->Top()->when, epoch_end_);
  if (e > nearest_deadline_.load(std::memory_order_relaxed)) UpdateNearestDeadline(e);
  CHECK(CheckRep_Locked());
  return i;
}

void ClassicAlarmList::Resize(int new_log2_epoch_duration, int new_log2_num_buckets) {
  {
    MutexLock l(&g_num_alarm_resizes_mu);
    g_num_alarm_resizes->IncBy(1);
  }
  g_num_alarm_resizes_metric->Increment();
  VLOG(4) << "Resize: epoch: 1<<" << log2_epoch_duration_ << " -> 1<<" << new_log2_epoch_duration
          << ", buckets: 1<<" << log2_num_buckets_ << " -> 1<<" << new_log2_num_buckets;
  Bucket* const old_buckets = buckets_;
  const int old_num_buckets = num_buckets_;
  log2_epoch_duration_ = static_cast<int16>(new_log2_epoch_duration);
  log2_num_buckets_ = static_cast<int16>(new_log2_num_buckets);
  num_buckets_ = 1 << new_log2_num_buckets;
  epoch_duration_ = int64{1} << new_log2_epoch_duration;
  epoch_end_ = epoch_start_ + epoch_duration_;
  buckets_ = new Bucket[num_buckets_];
  cur_bucket_ = 0;
  for (int b = 0; b < old_num_buckets; ++b) {
    for (Alarm* a : old_buckets[b].sorted.Raw()) InternalAdd(a);
    for (Alarm* a : old_buckets[b].unsorted) InternalAdd(a);
  }
  delete[] old_buckets;
}

bool ClassicAlarmList::CheckRep_Locked() {
  mutex_.AssertHeld();
  CHECK(num_buckets_ == 1LL << log2_num_buckets_);
  CHECK(epoch_duration_ == 1LL << log2_epoch_duration_);
  CHECK(epoch_end_ == epoch_start_ + epoch_duration_);
  Bucket& b = buckets_[cur_bucket_];
  if (b.sorted.IsEmpty() || b.sorted.Top()->when > epoch_end_) {
    CHECK(nearest_deadline_ == epoch_end_);
  } else {
    CHECK(nearest_deadline_ == b.sorted.Top()->when);
    CHECK(nearest_deadline_ <= epoch_end_);
  }
  if (!b.unsorted.empty()) {
    const Alarm* a = *b.unsorted.begin();
    CHECK(a->when >= epoch_start_ + epoch_duration_ * num_buckets_);
  }
  return true;
}

void ClassicAlarmList::CheckRep() {
  MutexLock l(&mutex_);
  CHECK(CheckRep_Locked());
}

}  // namespace eventmanager
