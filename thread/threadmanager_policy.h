// Thread-manager policies: for one worker pool at a time, decide whether it
// should get another thread, move to a thread count or stay, and when the
// overseer should look again. The default policy measures the pool's
// completion rate and adds threads while that helps (quickly below a
// threshold from the CPU count and the largest size seen), and when the
// pool seems stuck; it never removes threads. The eager policy keeps each
// pool at a fixed share of a thread budget.
//
//   std::unique_ptr<thread::ThreadManagerPolicy> policy(
//       thread::DefaultThreadManagerPolicy(&NumCPUs));
//   thread::ThreadManagerAction action;   // preset by the overseer
//   policy->Eval(state, &action);
//
// Only the overseer thread calls Eval, one pool at a time: no lock.
#ifndef THREAD_THREADMANAGER_POLICY_H_
#define THREAD_THREADMANAGER_POLICY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace thread {

// A snapshot of one pool.
struct ThreadManagerState {
  int32_t n_pools = 0;
  int32_t pool = 0;
  int64_t now_ms = 0;
  int64_t completed = 0;
  int32_t queue = 0;
  int32_t live_threads = 0;
  int32_t active_threads = 0;
  int32_t kill_pending = 0;
  int32_t create_pending = 0;
  int32_t idle_threads = 0;
  int32_t blocked = 0;
  int32_t created_since_kill = 0;
};

// What to do with the pool; the overseer presets create true,
// desired_threads -1 and delay_ms 20.
struct ThreadManagerAction {
  bool create = false;
  int32_t desired_threads = -1;  // negative: none
  int32_t delay_ms = 0;
};

class ThreadManagerPolicy {
 public:
  virtual ~ThreadManagerPolicy() {}
  virtual void Eval(const ThreadManagerState& state, ThreadManagerAction* action) = 0;
  virtual bool TestResult() { return true; }

  // True: consulted only when work waits and no thread is idle; false: at
  // every due check.
  bool invoke_policy_when_no_idle_thread() const { return invoke_policy_when_no_idle_thread_; }
  void set_invoke_policy_when_no_idle_thread(bool value) {
    invoke_policy_when_no_idle_thread_ = value;
  }

 private:
  bool invoke_policy_when_no_idle_thread_ = true;
};

class ThreadManagerPolicyDefault : public ThreadManagerPolicy {
 public:
  struct PerPoolHistory {
    struct PerPoolHistoryEntry {
      int64_t rate = 0;
      int64_t time_ms = 0;
      int64_t completed = 0;
      int32_t live_threads = 0;
    };
    int32_t interval_ms = 10;
    int32_t max_threads = 0;
    int32_t fast_threshold = 0;
    int64_t stall_since_ms = 0;
    PerPoolHistoryEntry entries[2];  // newest first
  };

  explicit ThreadManagerPolicyDefault(int (*num_cpus)()) : num_cpus_(num_cpus) {}
  void Eval(const ThreadManagerState& state, ThreadManagerAction* action) override;

  const PerPoolHistory& history(int pool) const { return history_[pool]; }

 private:
  int (*const num_cpus_)();
  std::vector<PerPoolHistory> history_;
};

// New policies, owned by the caller.
ThreadManagerPolicy* DefaultThreadManagerPolicy(int (*num_cpus)());
ThreadManagerPolicy* EagerThreadManagerPolicy(int max_threads);

// "pool/n_pools  queue Q  threads T  rate R  message\n".
std::string StateSummary(const ThreadManagerState& state, int64_t rate, const char* message);

}  // namespace thread

#endif  // THREAD_THREADMANAGER_POLICY_H_
