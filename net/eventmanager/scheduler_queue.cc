#include "net/eventmanager/scheduler_queue.h"

#include <stdint.h>

#include <algorithm>
#include <new>
#include <string>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "net/eventmanager/aligned_malloc.h"
#include "net/eventmanager/taskinfo.h"
#include "util/random/acmrandom.h"
#include "util/regexp/re.h"
#include "util/vorl/chunked_queue.h"

DEFINE_string(eventmanager_experimental_scheduler, "simple_pri",
              "EXPERIMENTAL FLAG - DO NOT USE.  Chooose the scheduling algorithm for the "
              "eventmanager. Options are 'simple_pri', 'weighted' and 'fifo'.  See "
              "net/eventmanager/scheduler_queue.h for more info.");
DEFINE_int32(eventmanager_experimental_system_pri_tickets, 1000,
             "EXPERIMENTAL FLAG - DO NOT USE.  number of tickets for system-level tasks like "
             "RPC2 closures");
DEFINE_int32(eventmanager_experimental_immediate_pri_tickets, 30,
             "EXPERIMENTAL FLAG - DO NOT USE.  number of tickets for immediate priority tasks");
DEFINE_int32(eventmanager_experimental_high_pri_tickets, 10,
             "EXPERIMENTAL FLAG - DO NOT USE.  number of tickets for high priority tasks");
DEFINE_int32(eventmanager_experimental_med_pri_tickets, 3,
             "EXPERIMENTAL FLAG - DO NOT USE.  number of tickets for med priority tasks");
DEFINE_int32(eventmanager_experimental_low_pri_tickets, 1,
             "EXPERIMENTAL FLAG - DO NOT USE.  number of tickets for low priority tasks");

namespace {
const bool retired_systemq_preemptive ATTRIBUTE_UNUSED =
    base::RetiredFlag_bool("eventmanager_experimental_systemq_preemptive");
}  // namespace

namespace eventmanager {

namespace {

typedef vorl::chunked_queue<TaskInfo*, 64, 64> TaskQueue;

const int32 kStrideOne = 1 << 20;  // the stride numerator
const int32 kNoPass = INT32_MAX;   // the pass of an empty priority

// The five ticket counts from the flags (below 1 corrected to 1 with an
// ERROR line), then overridden by the assignments at the start of params,
// a later one winning. Returns the text after the last assignment.
StringPiece ParseTickets(StringPiece params, int32 tickets[kNumPriorities]) {
  struct TicketFlag {
    const char* name;
    int32 value;
    int priority;
  };
  const TicketFlag flags[] = {
      {"eventmanager_experimental_system_pri_tickets",
       FLAGS_eventmanager_experimental_system_pri_tickets, PRIORITY_SYSTEM},
      {"eventmanager_experimental_immediate_pri_tickets",
       FLAGS_eventmanager_experimental_immediate_pri_tickets, PRIORITY_IMMEDIATE},
      {"eventmanager_experimental_high_pri_tickets",
       FLAGS_eventmanager_experimental_high_pri_tickets, PRIORITY_HIGH},
      {"eventmanager_experimental_med_pri_tickets",
       FLAGS_eventmanager_experimental_med_pri_tickets, PRIORITY_MED},
      {"eventmanager_experimental_low_pri_tickets",
       FLAGS_eventmanager_experimental_low_pri_tickets, PRIORITY_LOW},
  };
  for (const TicketFlag& f : flags) {
    tickets[f.priority] = f.value;
    if (f.value < 1) {
      LOG(ERROR) << f.name << " flag "
                 << "should be >= 1. Setting to 1 and proceeding. If you "
                 << "notice unexpected scheduling behavior, you should check "
                 << "and adjust your eventmanager priority flags.";
      tickets[f.priority] = 1;
    }
  }
  static const RE* const assignment = new RE("\\s*(low|med|high|immediate|system)=(\\d+)");
  while (!params.empty()) {
    std::string name;
    int value;
    if (!RE::Consume(&params, *assignment, &name, &value)) break;
    const char* const names[kNumPriorities] = {"low", "med", "high", "immediate", "system"};
    for (int p = 0; p < kNumPriorities; ++p) {
      if (name == names[p]) tickets[p] = value;
    }
  }
  return params;
}

class SimplePriorityStrideQueue : public SchedulerQueue {
 public:
  explicit SimplePriorityStrideQueue(StringPiece params) : refresh_(1 << 29) {
    params = ParseTickets(params, tickets);
    if (!params.empty()) {
      static const RE* const refresh = new RE("\\s*refresh=(\\d+)");
      if (!RE::FullMatch(params, *refresh, &refresh_)) {
        LOG(ERROR) << "Unrecognized param: " << params;
      }
    }
    for (int p = 0; p < kNumPriorities; ++p) {
      if (tickets[p] < 1 || tickets[p] > 2048) {
        LOG(FATAL) << "Ticket must a positive integer <= 2048";
      }
    }
    total_tickets = 0;
    global_stride = kNoPass;
    global_pass = 0;
    for (int p = 0; p < kNumPriorities; ++p) {
      strides[p] = kStrideOne / tickets[p];
      remain[p] = 0;
      passes_[p] = kNoPass;
    }
    num_picks = 0;
  }

  void Add(TaskInfo* info) override {
    const int level = info->priority();
    CHECK(level >= PRIORITY_MIN);
    CHECK(level <= PRIORITY_MAX);
    const bool was_empty = queues[level].empty();
    queues[level].push_back(info);
    if (level == PRIORITY_SYSTEM || !was_empty) return;
    // The priority rejoins at the pass offset it left with.
    passes_[level] = global_pass + remain[level];
    total_tickets += tickets[level];
    global_stride = kStrideOne / total_tickets;
    if (passes_[level] >= refresh_) Refresh();
  }

  TaskInfo* Next(unsigned long long) override {
    if (!queues[PRIORITY_SYSTEM].empty()) return Take(PRIORITY_SYSTEM);
    // The smallest pass wins; on equal passes the higher priority.
    int best = -1;
    for (int p = PRIORITY_LOW; p < PRIORITY_SYSTEM; ++p) {
      if (!queues[p].empty() && (best < 0 || passes_[p] <= passes_[best])) best = p;
    }
    if (best < 0) return nullptr;
    TaskInfo* info = Take(best);
    CHECK(info != nullptr);
    return info;
  }

 private:
  TaskInfo* Take(int p) {
    num_picks = (num_picks + 1) % 1024;
    if (num_picks == 0) CorrectDrift();
    TaskInfo* info = queues[p].front();
    queues[p].pop_front();
    if (p == PRIORITY_SYSTEM) return info;
    passes_[p] += strides[p];
    global_pass += global_stride;
    if (queues[p].empty()) {
      remain[p] = passes_[p] - global_pass;
      total_tickets -= tickets[p];
      global_stride = total_tickets == 0 ? kNoPass : kStrideOne / total_tickets;
      if (passes_[p] >= refresh_ || global_pass >= refresh_) Refresh();
      passes_[p] = kNoPass;
    } else if (passes_[p] >= refresh_ || global_pass >= refresh_) {
      Refresh();
    }
    return info;
  }

  // Shifts every pass value down by the smallest one.
  void Refresh() {
    int32 min_passes = global_pass;
    for (int p = PRIORITY_LOW; p < PRIORITY_SYSTEM; ++p) {
      min_passes = std::min(min_passes, queues[p].empty() ? global_pass + remain[p] : passes_[p]);
    }
    CHECK(min_passes > 0);
    global_pass -= min_passes;
    for (int i = PRIORITY_LOW; i < PRIORITY_SYSTEM; ++i) {
      if (queues[i].empty()) continue;
      passes_[i] -= min_passes;
      CHECK(passes_[i] < refresh_);
    }
  }

  // Keeps every priority within one stride of the largest pass value.
  void CorrectDrift() {
    int32 max = INT32_MIN;
    for (int p = PRIORITY_LOW; p < PRIORITY_SYSTEM; ++p) {
      if (queues[p].empty()) passes_[p] = global_pass + remain[p];
      max = std::max(max, passes_[p]);
    }
    int32 lo = INT32_MAX;
    int32 hi = INT32_MIN;
    for (int p = PRIORITY_LOW; p < PRIORITY_SYSTEM; ++p) {
      passes_[p] = std::max(passes_[p], max - strides[p]);
      lo = std::min(lo, passes_[p]);
      hi = std::max(hi, passes_[p]);
    }
    global_pass = std::min(std::max(global_pass, lo), hi);
    for (int p = PRIORITY_LOW; p < PRIORITY_SYSTEM; ++p) {
      if (!queues[p].empty()) continue;
      remain[p] = passes_[p] - global_pass;
      passes_[p] = kNoPass;
    }
  }

  TaskQueue queues[kNumPriorities];
  int32 tickets[kNumPriorities];  // each 1 to 2048
  int32 strides[kNumPriorities];  // 2^20 / tickets
  int32 passes_[kNumPriorities];  // kNoPass while the priority is empty
  int32 remain[kNumPriorities];   // pass relative to global_pass when it emptied
  int32 total_tickets;            // of the non-empty priorities 0-3
  int32 global_stride;
  int32 global_pass;
  int32 num_picks;                // modulo 1024
  int32 refresh_;                 // passes are shifted down from here on
};

class WeightedPriorityQueue : public SchedulerQueue {
 public:
  explicit WeightedPriorityQueue(StringPiece params)
      : total_tickets_(0), random_(ACMRandom::HostnamePidTimeSeed()) {
    ParseTickets(params, tickets);
    for (int p = 0; p < kNumPriorities; ++p) weights[p] = 0;
  }

  void Add(TaskInfo* info) override {
    const int p = info->priority();
    CHECK(p >= PRIORITY_MIN);
    CHECK(p <= PRIORITY_MAX);
    queues[p].push_back(info);
    if (p == PRIORITY_SYSTEM) return;
    weights[p] += tickets[p];
    total_tickets_ += tickets[p];
  }

  TaskInfo* Next(unsigned long long) override {
    if (!queues[PRIORITY_SYSTEM].empty()) return Pop(PRIORITY_SYSTEM);
    if (total_tickets_ == 0) return nullptr;
    int64 rand = random_.Uniform(static_cast<int32>(total_tickets_));
    for (int p = PRIORITY_SYSTEM; p >= PRIORITY_MIN; --p) {
      if (rand >= weights[p]) {
        rand -= weights[p];
        continue;
      }
      weights[p] -= tickets[p];
      total_tickets_ -= tickets[p];
      return Pop(p);
    }
    CHECK(total_tickets_ == 0);
    CHECK(rand == 0);
    return nullptr;
  }

 private:
  TaskInfo* Pop(int p) {
    TaskInfo* info = queues[p].front();
    queues[p].pop_front();
    return info;
  }

  int64 weights[kNumPriorities];  // tickets held by the queued tasks
  int32 tickets[kNumPriorities];
  TaskQueue queues[kNumPriorities];
  int64 total_tickets_;           // sum of weights over priorities 0-3
  ACMRandom random_;
};

class WaitTimePriorityQueue : public SchedulerQueue {
 public:
  explicit WaitTimePriorityQueue(StringPiece params) : num_active(0) {
    int32 tickets[kNumPriorities];
    ParseTickets(params, tickets);
    for (int p = 0; p < kNumPriorities; ++p) {
      queues[p].tickets = tickets[p];
      queues[p].index = -1;
    }
  }

  void Add(TaskInfo* info) override {
    const int priority = info->priority();
    CHECK(priority >= PRIORITY_MIN);
    CHECK(priority <= PRIORITY_MAX);
    Queue* q = &queues[priority];
    q->tasks.push_back(info);
    if (q->tasks.size() == 1) {
      q->index = num_active;
      active[num_active++] = q;
    }
  }

  TaskInfo* Next(unsigned long long now) override {
    if (num_active == 0) return nullptr;
    if (num_active == 1) return Take(active[0]);
    if (!queues[PRIORITY_SYSTEM].tasks.empty()) return Take(&queues[PRIORITY_SYSTEM]);
    Queue* best = nullptr;
    uint64 best_score = 0;
    for (int i = 0; i < num_active; ++i) {
      Queue* q = active[i];
      CHECK(!q->tasks.empty());
      const uint64 score = (now - static_cast<uint64>(q->tasks.front()->enqueue_cycles)) *
                           static_cast<uint64>(q->tickets);
      if (best == nullptr || score > best_score) {
        best = q;
        best_score = score;
      }
    }
    return Take(best);
  }

 private:
  struct Queue {
    TaskQueue tasks;
    int32 tickets;
    int index;  // position in active while non-empty
  };

  TaskInfo* Take(Queue* queue) {
    CHECK(!queue->tasks.empty());
    TaskInfo* info = queue->tasks.front();
    queue->tasks.pop_front();
    if (queue->tasks.empty()) {
      Queue* last = active[--num_active];
      active[queue->index] = last;
      last->index = queue->index;
      queue->index = -1;
    }
    return info;
  }

  Queue queues[kNumPriorities];
  // The non-empty queues in the order they became non-empty, holes filled
  // by the last entry.
  Queue* active[kNumPriorities];
  int num_active;
};

class FIFOQueue : public SchedulerQueue {
 public:
  void Add(TaskInfo* info) override { tasks_.push_back(info); }
  TaskInfo* Next(unsigned long long) override {
    if (tasks_.empty()) return nullptr;
    TaskInfo* info = tasks_.front();
    tasks_.pop_front();
    return info;
  }

 private:
  TaskQueue tasks_;
};

template <typename Q, typename... Args>
SchedulerQueue* NewAligned(Args... args) {
  void* memory = aligned_malloc(sizeof(Q), 64);
  CHECK(memory != nullptr);
  return new (memory) Q(args...);
}

}  // namespace

SchedulerQueueStats::SchedulerQueueStats()
    : interarrival_histogram(stats::HistogramOptions::Decimal()),
      waiting_histogram(stats::HistogramOptions::Decimal()) {
  Clear();
}

void SchedulerQueueStats::Clear() {
  num_tasks = 0;
  num_started = 0;
  num_completed = 0;
  total_queue_cycles = 0;
  max_queue_cycles = 0;
  busy_time_us = 0;
  interarrival_histogram.Clear();
  waiting_histogram.Clear();
}

void SchedulerQueueStats::CopyBasicStats(const SchedulerQueueStats& other) {
  num_tasks = other.num_tasks;
  num_started = other.num_started;
  num_completed = other.num_completed;
  total_queue_cycles = other.total_queue_cycles;
  max_queue_cycles = other.max_queue_cycles;
  busy_time_us = other.busy_time_us;
}

void SchedulerQueueStats::AddTo(SchedulerQueueStats* total) const {
  total->num_tasks += num_tasks;
  total->num_completed += num_completed;
  total->total_queue_cycles += total_queue_cycles;
  total->max_queue_cycles = std::max(total->max_queue_cycles, max_queue_cycles);
}

SchedulerQueue::SchedulerQueue()
    : num_tasks_(0),
      num_started(0),
      num_completed(0),
      total_queue_cycles(0),
      max_queue_cycles(0),
      busy_time_us(0),
      busy_time_start_cycles_(0),
      last_add_cycles(0),
      interarrival_histogram(stats::HistogramOptions::Decimal()),
      waiting_histogram(stats::HistogramOptions::Decimal()) {}

SchedulerQueue::~SchedulerQueue() { CHECK(num_tasks_ == 0); }

void SchedulerQueue::AddToStats(SchedulerQueueStats* s) {
  MutexLock l(&mu);
  s->num_started = num_started;
  s->num_completed += num_completed;
  s->num_tasks += num_tasks();
  s->total_queue_cycles += total_queue_cycles;
  s->max_queue_cycles = std::max(s->max_queue_cycles, max_queue_cycles);
  max_queue_cycles = 0;
  s->interarrival_histogram.Merge(interarrival_histogram);
  s->waiting_histogram.Merge(waiting_histogram);
  interarrival_histogram.Clear();
  waiting_histogram.Clear();
  s->busy_time_us = busy_time_us;
  if (busy_time_start_cycles_ != 0) {
    const double cycles_per_us = CycleClock::Frequency() / 1000000;
    s->busy_time_us += static_cast<uint64>(
        (static_cast<uint64>(CycleClock::Now()) - busy_time_start_cycles_) / cycles_per_us);
  }
}

SchedulerQueue* NewSchedulerQueue(const StringPiece& type_arg, const StringPiece& params) {
  const StringPiece type =
      type_arg.empty() ? StringPiece(FLAGS_eventmanager_experimental_scheduler) : type_arg;
  if (type == "simple_pri" || type == "simple_pri_stride") {
    return NewAligned<SimplePriorityStrideQueue>(params);
  }
  if (type == "wait_time") return NewAligned<WaitTimePriorityQueue>(params);
  if (type == "weighted") return NewAligned<WeightedPriorityQueue>(params);
  if (type == "fifo") return NewAligned<FIFOQueue>();
  LOG(FATAL) << "Invalid scheduler: '" << type << "'";
  return nullptr;
}

void DeleteSchedulerQueue(SchedulerQueue* queue) {
  queue->~SchedulerQueue();
  aligned_free(queue);
}

}  // namespace eventmanager
