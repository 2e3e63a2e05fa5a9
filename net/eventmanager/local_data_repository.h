// eventmanager::LocalDataRepository: a small registry in which components
// attach at most one object of each type to an event manager, with a
// closure to run when the manager shuts down and one that frees the object
// when the manager is destroyed.
//
//   UdpChannel* channel = repository->GetLocalData<UdpChannel>();
//   if (channel == nullptr) {
//     UdpChannel* mine = new UdpChannel;
//     if (repository->SetLocalData(mine, nullptr, nullptr)) {
//       channel = mine;               // the repository owns it now
//     } else {
//       delete mine;                  // another thread was first
//       channel = repository->GetLocalData<UdpChannel>();
//     }
//   }
//
// Every type stored gets a process-wide id (dense, from 0, in order of
// first use), which is its entry's position in every repository. All
// operations take the repository's mutex; Shutdown() and the destructor
// run the closures while holding it, so a closure must not call back into
// the same repository.
#ifndef NET_EVENTMANAGER_LOCAL_DATA_REPOSITORY_H_
#define NET_EVENTMANAGER_LOCAL_DATA_REPOSITORY_H_

#include <atomic>
#include <vector>

#include "base/callback.h"
#include "base/callback_factories.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/once.h"

namespace eventmanager {

// Process-wide dense ids for the types used with one Set (a tag type):
// each type's id is assigned once, under once-only initialisation, the
// first time the type asks.
template <typename Set>
class TypeIdInSet {
 public:
  template <typename T>
  static int Get() {
    static TavrelOnceType once = TAVREL_ONCE_INIT;
    static int id;
    TavrelOnceInitArg(&once, &Assign, &id);
    return id;
  }

 private:
  static void Assign(int* id) { *id = next_id_.fetch_add(1, std::memory_order_relaxed); }

  static inline std::atomic<int> next_id_{0};
};

class LocalDataRepository {
 public:
  struct LocalData {
    void* data = nullptr;
    Closure* shutdown_closure = nullptr;  // may be null
    Closure* deleter = nullptr;           // set exactly when data is
  };

  LocalDataRepository() {}
  // Runs the deleter of every entry that holds data, in type-id order.
  ~LocalDataRepository();

  // The object stored for T, or null.
  template <typename T>
  T* GetLocalData() const {
    MutexLock l(&mu_);
    const size_t id = TypeIdInSet<LocalDataRepository>::Get<T>();
    return id < entries_.size() ? static_cast<T*>(entries_[id].data) : nullptr;
  }

  // Stores data for T unless T has an object already. A null deleter means
  // delete. On true the repository owns data through the deleter; on false
  // the caller keeps data and the closures it passed.
  template <typename T>
  bool SetLocalData(T* data, Closure* shutdown_closure, Closure* deleter) {
    Closure* created = nullptr;
    if (deleter == nullptr) {
      created = NewCallback(&LocalDataRepository::DeleteObject<T>, data);
      // Freeing the object later is not the caller's request's work.
      created->trace_context_ptr()->Reset();
      deleter = created;
    }
    const bool stored = InternalSetLocalData(TypeIdInSet<LocalDataRepository>::Get<T>(), data,
                                             shutdown_closure, deleter);
    if (!stored) delete created;
    return stored;
  }

  bool InternalSetLocalData(int type_id, void* data, Closure* shutdown_closure,
                            Closure* deleter);

  // Deletes the object; null does nothing.
  template <typename T>
  static void DeleteObject(T* object) {
    delete object;
  }

  // Runs every shutdown closure in type-id order; they stay registered.
  void Shutdown();

 private:
  mutable Mutex mu_;
  std::vector<LocalData> entries_;  // by type id; guarded by mu_

  DISALLOW_COPY_AND_ASSIGN(LocalDataRepository);
};

}  // namespace eventmanager

#endif  // NET_EVENTMANAGER_LOCAL_DATA_REPOSITORY_H_
