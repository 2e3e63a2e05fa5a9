// Lock-order checking of Mutex: held-lock lists, the lock graph and the
// report of a potential deadlock.
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/build_data.h"
#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "base/deadlock_detection.h"
#include "base/graphcycles.h"
#include "base/low_level_alloc.h"
#include "base/mutex.h"
#include "base/raw_logging.h"
#include "base/spinlock.h"
#include "base/stacktrace.h"
#include "base/symbolize.h"
#include "base/synchronization_internal.h"

namespace {

// The default level: the environment's, else 2 (report, then die).
int32_t DefaultDeadlockDetection() {
  const char* env = getenv("TAVREL_SYNCH_DEADLOCK_DETECTION");
  if (env == nullptr || *env == '\0') return 2;
  return static_cast<int32_t>(strtol(env, nullptr, 10));
}

}  // namespace

DEFINE_int32(synch_deadlock_detection, DefaultDeadlockDetection(),
             "0 and opt mode: no deadlock reporting; 1: report potential deadlocks (dbg mode "
             "only); 2: die on potential deadlock (dbg mode only)");
DEFINE_bool(synch_check_invariants, false,
            "check invariants set with Mutex::EnableInvariantDebugging()");
[[maybe_unused]] static const bool synch_deadlock_detection_graph_size_retired =
    base::RetiredFlag_int32("synch_deadlock_detection_graph_size");

namespace base {
namespace synchronization_internal {

namespace {

// The Mutex word's bits that the records use.
const intptr_t kMuQueueSpin = 0x0001;
const intptr_t kMuHasEvent = 0x0002;

SpinLock deadlock_graph_mu(base::LINKER_INITIALIZED);
GraphCycles* deadlock_graph;  // guarded by deadlock_graph_mu; made on first use
int64_t g_forget_epoch;       // guarded by deadlock_graph_mu
Atomic32 number_of_reported_deadlocks;

// References a deadlock check may take at most.
constexpr int kMaxEventsToUnref = 51;

// Makes sure e has a graph node (deadlock_graph_mu held).
int GetGraphIdLocked(SynchEvent* e) {
  if (deadlock_graph == nullptr) {
    deadlock_graph = new (LowLevelAlloc::Alloc(sizeof(GraphCycles))) GraphCycles;
  }
  if (e->node_id == -1) {
    e->node_id = deadlock_graph->NewNode();
    RAW_CHECK(e->node_id >= 0, "node_id >= 0");
    deadlock_graph->SetNodeData(e->node_id, reinterpret_cast<void*>(e->masked_addr));
  }
  return e->node_id;
}

// Appends text to the buffer at *pos with the space left.
void Append(char* buf, int size, int* pos, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Append(char* buf, int size, int* pos, const char* format, ...) {
  if (*pos >= size) return;
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(buf + *pos, size - *pos, format, ap);
  va_end(ap);
  if (n > 0) *pos = *pos + n < size ? *pos + n : size - 1;
}

// A stack as text: " %p" per frame, or with symbols one frame per line.
void StackString(void* const* pcs, int n, char* buf, int size, bool symbolize) {
  int pos = 0;
  buf[0] = '\0';
  for (int i = 0; i < n; i++) {
    if (symbolize) {
      char symbol[200];
      if (!Symbolize(pcs[i], symbol, sizeof(symbol))) symbol[0] = '\0';
      Append(buf, size, &pos, "%s\t@ %p %s\n", i == 0 ? "\n" : "", pcs[i], symbol);
    } else {
      Append(buf, size, &pos, " %p", pcs[i]);
    }
  }
}

// One line in the file named by TEST_WARNINGS_OUTPUT_FILE, if set.
void PrintDeadlockWarningForMaklo() {
  const char* path = getenv("TEST_WARNINGS_OUTPUT_FILE");
  if (path == nullptr || *path == '\0') return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char line[512];
  const int n = snprintf(line, sizeof(line), "Potential Mutex deadlock in %s; see %s\n",
                         BuildData::TargetName(), "the lock-order report above");
  if (n > 0) {
    const ssize_t ignored = write(fd, line, n < static_cast<int>(sizeof(line)) ? n : sizeof(line) - 1);
    (void)ignored;
  }
  close(fd);
}

}  // namespace

thread_local SynchLocksHeld* tls_held_locks = nullptr;

SynchLocksHeld* Synch_GetAllLocksSlow() {
  PerThreadSynch* s = Synch_GetPerThread();
  if (s->held_locks == nullptr) {
    s->held_locks = static_cast<SynchLocksHeld*>(LowLevelAlloc::Alloc(sizeof(SynchLocksHeld)));
    s->held_locks->n = 0;
    s->held_locks->overflowed = false;
  }
  tls_held_locks = s->held_locks;
  return s->held_locks;
}

void Synch_FreeAllLocks(SynchLocksHeld* held) {
  if (tls_held_locks == held) tls_held_locks = nullptr;
  LowLevelAlloc::Free(held);
}

void LockEnter(Mutex* mu, SynchLocksHeld* held_locks) {
  const int n = held_locks->n;
  for (int i = 0; i < n; i++) {
    if (held_locks->locks[i].mu == mu) {
      held_locks->locks[i].count++;
      return;
    }
  }
  if (n == SynchLocksHeld::kMaxLocks) {
    held_locks->overflowed = true;  // the lock goes untracked
    return;
  }
  held_locks->locks[n].mu = mu;
  held_locks->locks[n].count = 1;
  held_locks->locks[n].node_id = -1;
  held_locks->locks[n].epoch = -1;
  held_locks->n = n + 1;
}

void LockLeave(Mutex* mu, SynchLocksHeld* held_locks) {
  const int n = held_locks->n;
  int i = 0;
  while (i != n && held_locks->locks[i].mu != mu) i++;
  if (i == n) {
    if (!held_locks->overflowed) {
      SynchEvent* e = GetSynchEvent(mu);
      RAW_LOG(FATAL, "thread releasing lock it does not hold: %p %s",
              static_cast<void*>(mu), e == nullptr ? "" : e->name);
    }
    return;
  }
  if (held_locks->locks[i].count == 1) {
    held_locks->locks[i] = held_locks->locks[n - 1];
    held_locks->n = n - 1;
    return;
  }
  RAW_CHECK(held_locks->locks[i].count > 0, "Mutex LockLeave called too many times");
  held_locks->locks[i].count--;
}

void LockLeaveOnDestruction(Mutex* mu, SynchLocksHeld* held_locks) {
  const int n = held_locks->n;
  for (int i = 0; i < n; i++) {
    if (held_locks->locks[i].mu == mu) {
      held_locks->locks[i] = held_locks->locks[n - 1];
      held_locks->n = n - 1;
      return;
    }
  }
}

void RemoveGraphNode(SynchEvent* e) {
  SpinLockHolder l(&deadlock_graph_mu);
  if (e->node_id != -1 && deadlock_graph != nullptr) {
    deadlock_graph->RemoveNode(e->node_id);
    e->node_id = -1;
    g_forget_epoch++;
  }
}

}  // namespace synchronization_internal
}  // namespace base

using base::synchronization_internal::EnsureSynchEvent;
using base::synchronization_internal::GetSynchEvent;
using base::synchronization_internal::SynchEvent;
using base::synchronization_internal::SynchLocksHeld;
using base::synchronization_internal::UnrefSynchEvent;
namespace si = base::synchronization_internal;

void Mutex::ForgetDeadlockInfo() {
  if (!si::DeadlockDetectionOn()) return;
  SynchEvent* e = GetSynchEvent(this);
  if (e == nullptr) return;
  {
    SpinLockHolder l(&si::deadlock_graph_mu);
    if (e->node_id != -1 && si::deadlock_graph != nullptr) {
      si::deadlock_graph->RemoveNode(e->node_id);
      e->node_id = -1;
      si::g_forget_epoch++;
    }
  }
  UnrefSynchEvent(e);
}

void Mutex::DeadlockCheck() {
  if (!si::DeadlockDetectionOn()) return;
  SynchLocksHeld* held = si::Synch_GetAllLocks();
  if (held->n == 0) return;

  SynchEvent* to_unref[si::kMaxEventsToUnref];
  int n_unref = 0;
  si::deadlock_graph_mu.Lock();
  SynchEvent* mu_event = GetSynchEvent(this);
  if (mu_event == nullptr) {
    // From now on this mutex takes the slow paths.
    mu_event = EnsureSynchEvent(&mu_, this, nullptr, si::kMuHasEvent, si::kMuQueueSpin);
    mu_event->deepest_held = held->n + 1;
  } else if (mu_event->deepest_held < held->n + 1) {
    mu_event->stack_depth = GetStackTrace(mu_event->stack, 40, 1);
    mu_event->deepest_held = held->n + 1;
  }
  to_unref[n_unref++] = mu_event;
  const int mu_id = si::GetGraphIdLocked(mu_event);

  for (int i = 0; i < held->n; i++) {
    auto& lock = held->locks[i];
    if (lock.node_id == -1 || lock.epoch != si::g_forget_epoch) {
      Mutex* other = lock.mu;
      SynchEvent* e =
          EnsureSynchEvent(&other->mu_, other, nullptr, si::kMuHasEvent, si::kMuQueueSpin);
      RAW_CHECK(n_unref < si::kMaxEventsToUnref,
                "too many SynchEvent structs to unref in DeadlockCheck");
      to_unref[n_unref++] = e;
      lock.node_id = si::GetGraphIdLocked(e);
      lock.epoch = si::g_forget_epoch;
    }
    if (si::deadlock_graph->InsertEdge(lock.node_id, mu_id)) continue;

    // The edge closes a cycle: report it.
    const int reports = base::subtle::NoBarrier_AtomicIncrement(
        &si::number_of_reported_deadlocks, 1);
    const bool symbolize = reports <= 2;
    constexpr int kBufSize = 6100;
    char* buf = static_cast<char*>(LowLevelAlloc::Alloc(kBufSize));
    void* pcs[40];
    const int depth = GetStackTrace(pcs, 40, 2);
    si::StackString(pcs, depth, buf, kBufSize, symbolize);
    RAW_LOG(ERROR, "Potential Mutex deadlock in binary %s: %s", BuildData::BuildTarget(), buf);
    RAW_LOG(ERROR, "The lock order above was also taken the other way round earlier.");
    si::PrintDeadlockWarningForMaklo();
    int pos = 0;
    buf[0] = '\0';
    for (int j = 0; j < held->n; j++) {
      si::Append(buf, kBufSize, &pos, " %p", static_cast<void*>(held->locks[j].mu));
    }
    RAW_LOG(ERROR, "Acquiring %p    Mutexes held: %s", static_cast<void*>(this), buf);
    RAW_LOG(ERROR, "Cycle: ");
    int path[10];
    const int path_len = si::deadlock_graph->FindPath(mu_id, lock.node_id, 10, path);
    for (int j = 0; j < path_len && j < 10; j++) {
      Mutex* path_mu = static_cast<Mutex*>(const_cast<void*>(si::UnmaskMu(
          reinterpret_cast<uintptr_t>(si::deadlock_graph->GetNodeData(path[j])))));
      SynchEvent* e =
          EnsureSynchEvent(&path_mu->mu_, path_mu, nullptr, si::kMuHasEvent, si::kMuQueueSpin);
      if (n_unref < si::kMaxEventsToUnref) {
        to_unref[n_unref++] = e;
      } else {
        RAW_LOG(FATAL, "too many SynchEvent structs to unref in DeadlockCheck");
      }
      si::StackString(e->stack, e->stack_depth, buf, kBufSize, symbolize);
      RAW_LOG(ERROR, "mutex@%p \"%s\" stack: %s", static_cast<void*>(path_mu), e->name, buf);
    }
    LowLevelAlloc::Free(buf);
    if (FLAGS_synch_deadlock_detection >= 2) {
      // The fatal handler must not wait for the graph lock.
      si::deadlock_graph_mu.Unlock();
      RAW_LOG(FATAL, "dying due to potential deadlock");
      return;
    }
    break;
  }
  si::deadlock_graph_mu.Unlock();
  for (int i = 0; i < n_unref; i++) UnrefSynchEvent(to_unref[i]);
}
