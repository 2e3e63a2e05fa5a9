#include "thread/threadlocal.h"

#include "base/atomic_refcount.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/process_state.h"
#include "thread/static_thread_local.h"

namespace thread {
namespace local {
namespace internal {

// A thread's values, indexed by Var id.
class ThreadInfo {
 public:
  ThreadInfo() = default;
  ~ThreadInfo();

  std::vector<Instance*> items_;  // written by the owning thread under global_lock
  int32_t size_ = 0;              // always items_.size()
};

namespace {

Mutex global_lock(base::LINKER_INITIALIZED);
bool inited = false;                     // guarded by global_lock
std::vector<int32_t>* free_ids = nullptr;  // guarded by global_lock
int32_t next_id = 0;                     // guarded by global_lock

}  // namespace

DEFINE_STATIC_THREAD_LOCAL(ThreadInfo, per_thread);

void Instance::Ref() {
  if (base::subtle::NoBarrier_Load(&refcount_) < 1) {
    LOG(FATAL) << "Check failed: refcount_ >= 1 ";
  }
  base::RefCountInc(&refcount_);
}

void Instance::Unref() {
  if (base::subtle::NoBarrier_Load(&refcount_) <= 0) {
    LOG(FATAL) << "Check failed: refcount_ > 0 ";
  }
  if (!base::RefCountDec(&refcount_)) delete this;
}

void DeleteList(const std::vector<Instance*>& list) {
  for (Instance* x : list) x->Unref();
}

Var::Var(Instance* creator) : creator_(creator) {
  MutexLock l(&global_lock);
  if (!inited) {
    ThreadLocal_per_thread::Init();
    free_ids = new std::vector<int32_t>;
    next_id = 0;
    inited = true;
  }
  if (!free_ids->empty()) {
    id_ = free_ids->back();
    free_ids->pop_back();
  } else {
    id_ = next_id++;
  }
}

void Var::Unlink(Instance* x) const {
  if (x->prev_ != nullptr) {
    x->prev_->next_ = x->next_;
  } else {
    instances_ = x->next_;
  }
  if (x->next_ != nullptr) x->next_->prev_ = x->prev_;
  x->prev_ = x->next_ = nullptr;
}

Var::~Var() {
  std::vector<Instance*> collected;
  {
    global_lock.Lock();
    if (id_ < 0) {
      LOG(FATAL) << "Check failed: id_ >= 0 Object has already been deleted.";
    }
    if (base::ProcessIsDying()) {
      // Values of other threads may still be in use while the process ends.
      global_lock.Unlock();
      return;
    }
    for (Instance* x = instances_; x != nullptr;) {
      Instance* next = x->next_;
      ThreadInfo* t = x->thread_;
      CHECK(x == t->items_[id_]);
      t->items_[id_] = nullptr;
      x->prev_ = x->next_ = nullptr;
      collected.push_back(x);
      x = next;
    }
    instances_ = nullptr;
    free_ids->push_back(id_);
    id_ = -1;
    global_lock.Unlock();
  }
  DeleteList(collected);
  creator_->Unref();
}

void* Var::Get() const {
  ThreadInfo* t = per_thread.pointer();
  if (PREDICT_FALSE(id_ < 0)) {
    LOG(FATAL) << "Check failed: id >= 0 Object has been deleted and should not be used";
  }
  if (static_cast<size_t>(t->size_) != t->items_.size()) {
    LOG(FATAL) << "Check failed: t->size_ == t->items_.size() ";
  }
  if (id_ < t->size_) {
    Instance* x = t->items_[id_];
    if (x != nullptr) return x->value;
  }
  return SlowGet(t);
}

void* Var::SlowGet(ThreadInfo* t) const {
  Instance* inst = creator_->Clone();
  inst->thread_ = t;
  inst->var_ = this;
  MutexLock l(&global_lock);
  if (id_ >= t->size_) {
    t->items_.reserve(id_ + 1);
    t->size_ = id_ + 1;
    t->items_.resize(t->size_, nullptr);
  }
  if (t->items_[id_] != nullptr) {
    LOG(FATAL) << "Check failed: t->items_[id_] == __null ";
  }
  t->items_[id_] = inst;
  inst->next_ = instances_;
  if (instances_ != nullptr) instances_->prev_ = inst;
  instances_ = inst;
  return inst->value;
}

void Var::CopyInstances(std::vector<Instance*>* out) const {
  ReaderMutexLock l(&global_lock);
  for (Instance* x = instances_; x != nullptr; x = x->next_) {
    x->Ref();
    out->push_back(x);
  }
}

ThreadInfo::~ThreadInfo() {
  std::vector<Instance*> collected;
  {
    MutexLock l(&global_lock);
    if (static_cast<size_t>(size_) != items_.size()) {
      LOG(FATAL) << "Check failed: size_ == items_.size() ";
    }
    for (int32_t id = 0; id < size_; ++id) {
      Instance* x = items_[id];
      if (x == nullptr) continue;
      CHECK(x->thread_ == this);
      x->var_->Unlink(x);
      items_[id] = nullptr;
      collected.push_back(x);
    }
  }
  DeleteList(collected);
}

}  // namespace internal
}  // namespace local
}  // namespace thread
