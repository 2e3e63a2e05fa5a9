#include "thread/cancellable.h"

#include <cstdint>

#include "base/callback.h"
#include "base/context.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/time/duration.h"
#include "thread/executor.h"
#include "thread/static_thread_local.h"
#include "util/vorl/dense_hash_map.h"

namespace thread {
namespace {

constexpr int kNumShards = 256;

class CancelWrapper;

struct IdentityHash {
  size_t operator()(uint64_t key) const { return static_cast<size_t>(key); }
};

struct Shard {
  Mutex mu;
  // Registered wrappers by key; guarded by mu.
  dense_hash_map<uint64_t, CancelWrapper*, IdentityHash, std::equal_to<uint64_t>> wrappers;
  uint64_t next_key = 2;  // guarded by mu; keys 0 and 1 are never issued
};

Shard* shards = nullptr;  // written once under init_once
TavrelOnceType init_once = TAVREL_ONCE_INIT;

void InitShards() {
  shards = new Shard[kNumShards];
  for (int i = 0; i < kNumShards; ++i) {
    shards[i].wrappers.set_empty_key(0);
    shards[i].wrappers.set_deleted_key(1);
  }
}

// The wrapped closure's state: pending (the closure), running or ran
// (kStarted), or cancelled (null).
Closure* const kStarted = reinterpret_cast<Closure*>(uintptr_t{1});

// A one-shot closure that runs the wrapped closure unless it was cancelled.
class CancelWrapper : public Closure {
 public:
  explicit CancelWrapper(Closure* closure)
      : Closure(base::Context::THREAD), closure_(closure) {}

  ~CancelWrapper() override {
    Closure* closure;
    {
      MutexLock l(&shard_->mu);
      closure = closure_;
      shard_->wrappers.erase(key_);
    }
    if (closure != nullptr && closure != kStarted && !closure->IsRepeatable()) {
      delete closure;
    }
  }

  void Run() override {
    base::Context* current = base::CurrentContext();
    current->Swap(context_ptr());
    Closure* closure;
    {
      MutexLock l(&shard_->mu);
      closure = closure_;
      if (closure != nullptr) closure_ = kStarted;
    }
    if (closure != nullptr) closure->Run();
    current->RestoreFrom(context_ptr());
    delete this;
  }

  Shard* shard_ = nullptr;
  uint64_t key_ = 0;
  Closure* closure_;  // guarded by shard_->mu once registered
};

// Which shard the thread tries first, and its generator for moving on.
struct ThreadState {
  ThreadState() : rng(reinterpret_cast<uintptr_t>(this)) {}
  int32_t shard_index = 0;
  uint64_t rng;
};

DEFINE_STATIC_THREAD_LOCAL(ThreadState, current_shard);

// Returns a shard index with that shard's mutex held.
int LockSomeShard() {
  ThreadState* state = current_shard.pointer();
  if (shards[state->shard_index].mu.TryLock()) return state->shard_index;
  state->rng = state->rng * 25214903917ULL + 11;
  state->shard_index = static_cast<int32_t>((state->rng >> 32) & 255);
  shards[state->shard_index].mu.Lock();
  return state->shard_index;
}

CancelWrapper* CreateCancelWrapper(Closure* closure) {
  base::WithContext scope(*closure->context_ptr());
  return new CancelWrapper(closure);
}

struct FinishedRunningArgs {
  Shard* shard;
  uint64_t key;
};

bool FinishedRunning(FinishedRunningArgs* args) {
  return args->shard->wrappers.find(args->key) == args->shard->wrappers.end();
}

}  // namespace

void AddCancellable(Executor* executor, int delay_ms, Closure* closure,
                    ExecutorHandle* handle) {
  TavrelOnceInit(&init_once, &InitShards);
  CancelWrapper* wrapper = CreateCancelWrapper(closure);
  const int i = LockSomeShard();
  Shard* shard = &shards[i];
  wrapper->shard_ = shard;
  wrapper->key_ = shard->next_key++;
  shard->wrappers[wrapper->key_] = wrapper;
  ExecutorInternal::Encode(i, wrapper->key_, handle);
  shard->mu.Unlock();
  executor->AddAfter(delay_ms, wrapper);
}

bool Cancel(ExecutorHandle handle, int64_t wait_ms, Closure** out) {
  *out = nullptr;
  int shard_index;
  uint64_t shard_key;
  ExecutorInternal::Decode(handle, &shard_index, &shard_key);
  if (shard_key == 0) return true;
  TavrelOnceInit(&init_once, &InitShards);
  Shard* shard = &shards[shard_index];
  MutexLock l(&shard->mu);
  CHECK(shard_key < shard->next_key);
  auto it = shard->wrappers.find(shard_key);
  if (it != shard->wrappers.end() && it->second->closure_ == kStarted && wait_ms > 0) {
    FinishedRunningArgs args = {shard, shard_key};
    shard->mu.AwaitWithTimeout(Condition(&FinishedRunning, &args),
                               base::Milliseconds(wait_ms));
    it = shard->wrappers.find(shard_key);
  }
  if (it == shard->wrappers.end()) return true;
  CancelWrapper* wrapper = it->second;
  if (wrapper->closure_ == kStarted) return false;
  *out = wrapper->closure_;
  wrapper->closure_ = nullptr;
  return true;
}

namespace internal {

bool IsActiveExecutorHandle(ExecutorHandle handle) {
  int shard_index;
  uint64_t key;
  ExecutorInternal::Decode(handle, &shard_index, &key);
  if (key == 0) return false;
  TavrelOnceInit(&init_once, &InitShards);
  Shard* shard = &shards[shard_index];
  MutexLock l(&shard->mu);
  return shard->wrappers.find(key) != shard->wrappers.end();
}

}  // namespace internal
}  // namespace thread
