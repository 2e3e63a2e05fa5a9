#include "net/eventmanager/scheduler_queue_group.h"

#include <algorithm>
#include <vector>

#include "base/c_locale.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/once.h"
#include "iobuffer/iobuffer.h"
#include "net/eventmanager/taskinfo.h"

namespace eventmanager {

namespace {

// Cycle-clock ticks per millisecond and per microsecond, set once.
int32 g_cycles_per_millisecond = 0;
int32 g_cycles_per_microsecond = 0;
TavrelOnceType g_cycles_once = TAVREL_ONCE_INIT;

void InitCycleFactors() {
  const double frequency = CycleClock::Frequency();
  g_cycles_per_millisecond = static_cast<int32>(frequency / 1000);
  g_cycles_per_microsecond = static_cast<int32>(frequency / 1000000);
}

void WriteF(IOBuffer* out, const char* format, auto... args) {
  out->WriteString(base::CLocalePrintf(format, args...));
}

double CyclesToMs(uint64 cycles) {
  return static_cast<double>(cycles) / g_cycles_per_millisecond;
}

}  // namespace

BasicSchedulerQueueGroup::BasicSchedulerQueueGroup(int max_queues, bool waiting_time_histogram,
                                                   bool interarrival_time_histogram)
    : num_queues_(0),
      max_queues_(max_queues),
      num_threads_(0),
      waiting_time_histogram_(waiting_time_histogram),
      interarrival_time_histogram_(interarrival_time_histogram) {
  CHECK(max_queues_ > 0);
  queues_ = new SchedulerQueue*[max_queues_]();
  last_stats_ = new SchedulerQueueStats[max_queues_];
  TavrelOnceInit(&g_cycles_once, &InitCycleFactors);
  queues_[0] = NewSchedulerQueue("", "");
  num_queues_.store(1, std::memory_order_release);
}

BasicSchedulerQueueGroup::~BasicSchedulerQueueGroup() {
  const int n = NumQueues();
  for (int i = 0; i < n; ++i) DeleteSchedulerQueue(queues_[i]);
  delete[] queues_;
  delete[] last_stats_;
}

int BasicSchedulerQueueGroup::AddThread() {
  if (num_threads_ > 0 && num_threads_ < max_queues_) {
    const int n = NumQueues();
    queues_[n] = NewSchedulerQueue("", "");
    num_queues_.store(n + 1, std::memory_order_release);
  }
  return num_threads_++ % max_queues_;
}

int BasicSchedulerQueueGroup::Add(TaskInfo* info) {
  // The cycle counter spreads outside work without a generator.
  const uint32 r = (static_cast<uint32>(CycleClock::Now()) >> 3) %
                   static_cast<uint32>(NumQueues());
  return Add(info, static_cast<int>(r));
}

int BasicSchedulerQueueGroup::Add(TaskInfo* info, int index) {
  CHECK(index >= 0);
  info->enqueue_cycles = CycleClock::Now();
  SchedulerQueue* q = queues_[index];
  MutexLock l(&q->mu);
  q->Add(info);
  ++q->num_started;
  if (interarrival_time_histogram_) {
    const uint64 now = CycleClock::Now();
    if (q->last_add_cycles != 0) {
      q->interarrival_histogram.Add((now - q->last_add_cycles) / g_cycles_per_microsecond);
    }
    q->last_add_cycles = now;
  }
  if (q->num_tasks_.load(std::memory_order_relaxed) == 0) {
    CHECK(q->busy_time_start_cycles_ == 0);
    q->busy_time_start_cycles_ = CycleClock::Now();
  }
  q->num_tasks_.store(q->num_tasks_.load(std::memory_order_relaxed) + 1,
                      std::memory_order_relaxed);
  return index;
}

TaskInfo* BasicSchedulerQueueGroup::RemoveFromQueue(SchedulerQueue* q, unsigned long long now,
                                                    bool blocking) {
  if (blocking) {
    q->mu.Lock();
  } else if (q->num_tasks() < 1 || !q->mu.TryLock()) {
    return nullptr;
  }
  TaskInfo* info = q->Next(now);
  if (info != nullptr) {
    q->num_tasks_.store(q->num_tasks_.load(std::memory_order_relaxed) - 1,
                        std::memory_order_relaxed);
    CHECK(q->num_tasks_ >= 0);
    ++q->num_completed;
    const int64 waited = static_cast<int64>(now) - info->enqueue_cycles;
    const uint64 wait = waited < 0 ? 0 : static_cast<uint64>(waited);
    q->total_queue_cycles += wait;
    q->max_queue_cycles = std::max(q->max_queue_cycles, wait);
    if (waiting_time_histogram_) q->waiting_histogram.Add(wait / g_cycles_per_microsecond);
    if (q->num_tasks_.load(std::memory_order_relaxed) == 0) {
      CHECK(q->busy_time_start_cycles_ > 0);
      q->busy_time_us +=
          (static_cast<uint64>(CycleClock::Now()) - q->busy_time_start_cycles_) /
          g_cycles_per_microsecond;
      q->busy_time_start_cycles_ = 0;
    }
  }
  q->mu.Unlock();
  return info;
}

TaskInfo* BasicSchedulerQueueGroup::Next(int index, unsigned long long now, bool) {
  const int n = NumQueues();
  for (int i = 0; i < n; ++i) {
    if (TaskInfo* info = RemoveFromQueue(queues_[index], now, false)) return info;
    if (++index == n) index = 0;
  }
  return nullptr;
}

TaskInfo* BasicSchedulerQueueGroup::NextNoStealing(int index, unsigned long long now) {
  return RemoveFromQueue(queues_[index], now, true);
}

int BasicSchedulerQueueGroup::NumTasks() const {
  const int n = NumQueues();
  int total = 0;
  for (int i = 0; i < n; ++i) total += queues_[i]->num_tasks();
  return total;
}

void BasicSchedulerQueueGroup::AddToStats(SchedulerQueueStats* s) {
  const int n = NumQueues();
  for (int i = 0; i < n; ++i) queues_[i]->AddToStats(s);
}

void BasicSchedulerQueueGroup::AddToStats(SchedulerQueueStats* s, int index) {
  queues_[index]->AddToStats(s);
}

void BasicSchedulerQueueGroup::GenerateStats(double elapsed_ms, IOBuffer* out) {
  const int n = NumQueues();
  MutexLock l(&stats_mu_);
  std::vector<SchedulerQueueStats> cur(n);
  std::vector<SchedulerQueueStats> prev(n);
  for (int i = 0; i < n; ++i) {
    AddToStats(&cur[i], i);
    prev[i].CopyBasicStats(last_stats_[i]);
    last_stats_[i].CopyBasicStats(cur[i]);
  }
  SchedulerQueueStats cur_sum;
  SchedulerQueueStats prev_sum;
  for (int i = 0; i < n; ++i) {
    cur[i].AddTo(&cur_sum);
    prev[i].AddTo(&prev_sum);
  }
  out->WriteString("SUM");
  WriteQueueSummary(cur_sum, prev_sum, elapsed_ms, out);
  for (int i = 0; i < n; ++i) {
    WriteF(out, "%3d", i);
    WriteQueueSummary(cur[i], prev[i], elapsed_ms, out);
  }
  out->WriteString("\nExtra queue stats:\n");
  for (int i = 0; i < n; ++i) {
    WriteF(out, "%3d", i);
    WriteExtraStats(cur[i], prev[i], elapsed_ms, out);
  }
  out->WriteString("\n");
}

void BasicSchedulerQueueGroup::WriteQueueSummary(const SchedulerQueueStats& n,
                                                 const SchedulerQueueStats& o, double elapsed_ms,
                                                 IOBuffer* out) const {
  WriteF(out, ": %d items, %llu all-time completed, %.3f all-time mean_queue_ms\n", n.num_tasks,
         static_cast<unsigned long long>(n.num_completed),
         CyclesToMs(n.total_queue_cycles) / static_cast<double>(n.num_completed));
  if (elapsed_ms <= 0) {
    out->WriteString("     (no previous stats)\n");
    return;
  }
  CHECK(n.num_completed >= o.num_completed);
  CHECK(n.total_queue_cycles >= o.total_queue_cycles);
  const uint64 completed = n.num_completed - o.num_completed;
  const double queue_ms = CyclesToMs(n.total_queue_cycles - o.total_queue_cycles);
  out->WriteString("     since last refresh:\n");
  WriteF(out, "         %llu completed, %.3f mean_queue_ms, %.3f max_queue_ms\n",
         static_cast<unsigned long long>(completed), queue_ms / static_cast<double>(completed),
         CyclesToMs(n.max_queue_cycles));
  WriteF(out, "         %.5f completed/ms, %.5f total_queue_ms/ms\n",
         static_cast<double>(completed) / elapsed_ms, queue_ms / elapsed_ms);
}

void BasicSchedulerQueueGroup::WriteExtraStats(const SchedulerQueueStats& n,
                                               const SchedulerQueueStats& o, double elapsed_ms,
                                               IOBuffer* out) const {
  if (elapsed_ms <= 0) return;
  const uint64 started = n.num_started - o.num_started;
  const uint64 completed = n.num_completed - o.num_completed;
  const uint64 busy = (n.busy_time_us - o.busy_time_us) / 1000;
  const double arrival = static_cast<double>(started) / elapsed_ms;
  const double service = static_cast<double>(completed) / static_cast<double>(busy);
  WriteF(out,
         ": started: %llu, completed: %llu, busy_time_ms: %llu ms\n"
         "     arrival_rate: started/elapsed        = %.4f items/ms\n"
         "     service_rate: completed/busy_time_ms = %.4f items/ms\n"
         "     traffic intensity: arrival/service   = %.4f\n",
         static_cast<unsigned long long>(started), static_cast<unsigned long long>(completed),
         static_cast<unsigned long long>(busy), arrival, service, arrival / service);
  if (interarrival_time_histogram_) {
    out->WriteString(
        "\n     Inter-arrival time histogram (usec)\n     (aggregates the inter-arrival times "
        "between consecutive tasks added to the queue).\n");
    out->WriteString(n.interarrival_histogram.ToString());
    out->WriteString("\n");
  }
  if (waiting_time_histogram_) {
    out->WriteString(
        "\n     Waiting time histogram (usec)\n     (aggregates the waiting (wall) time of tasks "
        "added to the queue).\n");
    out->WriteString(n.waiting_histogram.ToString());
    out->WriteString("\n");
  }
  out->WriteString("\n");
}

}  // namespace eventmanager
