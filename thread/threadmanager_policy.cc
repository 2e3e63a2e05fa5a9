#include "thread/threadmanager_policy.h"

#include <algorithm>
#include <climits>

#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

namespace thread {
namespace {

// Keeps every pool at its share of a thread budget.
class EagerThreadManagerPolicyClass : public ThreadManagerPolicy {
 public:
  explicit EagerThreadManagerPolicyClass(int max_threads) : max_threads_(max_threads) {}

  void Eval(const ThreadManagerState& state, ThreadManagerAction* action) override {
    const int32_t n = state.n_pools;
    const int32_t per_pool =
        max_threads_ < INT_MAX - n + 1 ? (max_threads_ + n - 1) / n : max_threads_ / n;
    action->create = state.live_threads < per_pool;
    action->delay_ms = 0;
  }

 private:
  const int32_t max_threads_;
};

}  // namespace

std::string StateSummary(const ThreadManagerState& state, int64_t rate, const char* message) {
  return StringPrintf("%d/%d  queue %d  threads %d  rate %ld  %s\n", state.pool, state.n_pools,
                      state.queue, state.live_threads, static_cast<long>(rate), message);
}

void ThreadManagerPolicyDefault::Eval(const ThreadManagerState& state,
                                      ThreadManagerAction* action) {
  if (history_.size() < static_cast<size_t>(state.n_pools)) history_.resize(state.n_pools);
  PerPoolHistory& h = history_[state.pool];
  PerPoolHistory::PerPoolHistoryEntry& e0 = h.entries[0];
  PerPoolHistory::PerPoolHistoryEntry& e1 = h.entries[1];

  const int64_t dt = state.now_ms - e1.time_ms;
  const int64_t rate = dt > 0 ? (state.completed - e1.completed) * 1000000 / dt : 0;
  const int64_t old_rate = e1.rate;
  const int64_t margin = old_rate >> 8;

  if (state.live_threads > h.max_threads || h.fast_threshold == 0) {
    h.max_threads = state.live_threads;
    h.fast_threshold = std::max(h.max_threads - (h.max_threads >> 3),
                                (2 * num_cpus_() + state.n_pools - 1) / state.n_pools);
  }

  action->create = false;
  action->desired_threads = state.live_threads + state.create_pending - state.kill_pending;
  action->delay_ms = 200;

  if ((rate == 0 && old_rate != 0) || h.stall_since_ms == 0) h.stall_since_ms = state.now_ms;

  const char* message;
  if (state.queue == 0) {
    message = "nothing waiting; no new threads";
  } else if (state.live_threads < h.fast_threshold) {
    ++action->desired_threads;
    action->delay_ms = 1;
    message = "fast thread creation";
  } else if (state.live_threads > e1.live_threads && rate > old_rate + margin) {
    ++action->desired_threads;
    action->delay_ms = state.created_since_kill >> 4;
    message = "adding threads increases rate";
  } else if (state.live_threads < e1.live_threads && rate < old_rate - margin) {
    ++action->desired_threads;
    action->delay_ms = state.created_since_kill << 4;
    message = "removing threads decreases rate";
  } else if (rate != 0 || state.idle_threads != 0 || state.create_pending != 0) {
    message = " no action";
  } else if (state.active_threads == 0) {
    ++action->desired_threads;
    action->delay_ms = state.created_since_kill >> 4;
    message = "likely deadlock---create thread";
  } else if (h.stall_since_ms + 2000 < state.now_ms) {
    ++action->desired_threads;
    action->delay_ms = state.created_since_kill >> 3;
    message = "potential deadlock---create thread";
  } else {
    message = "potential deadlock---no action yet";
  }
  VLOG(3) << StateSummary(state, rate, message);

  if (state.now_ms - e0.time_ms > h.interval_ms) {
    e1 = e0;
    e0.rate = rate;
    e0.time_ms = state.now_ms;
    e0.completed = state.completed;
    e0.live_threads = state.live_threads;
    if (2 * h.interval_ms < 1280) h.interval_ms *= 2;
  }
}

ThreadManagerPolicy* DefaultThreadManagerPolicy(int (*num_cpus)()) {
  return new ThreadManagerPolicyDefault(num_cpus);
}

ThreadManagerPolicy* EagerThreadManagerPolicy(int max_threads) {
  return new EagerThreadManagerPolicyClass(max_threads);
}

}  // namespace thread
