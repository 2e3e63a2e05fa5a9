#include "net/eventmanager/local_data_repository.h"

namespace eventmanager {

LocalDataRepository::~LocalDataRepository() {
  MutexLock l(&mu_);
  for (LocalData& entry : entries_) {
    if (entry.data != nullptr) entry.deleter->Run();
  }
}

bool LocalDataRepository::InternalSetLocalData(int type_id, void* data, Closure* shutdown_closure,
                                               Closure* deleter) {
  MutexLock l(&mu_);
  const size_t id = static_cast<size_t>(type_id);
  if (id < entries_.size() && entries_[id].data != nullptr) return false;
  if (entries_.size() < id + 1) entries_.resize(id + 1);
  entries_[id] = LocalData{data, shutdown_closure, deleter};
  return true;
}

void LocalDataRepository::Shutdown() {
  MutexLock l(&mu_);
  for (LocalData& entry : entries_) {
    if (entry.shutdown_closure != nullptr) entry.shutdown_closure->Run();
  }
}

}  // namespace eventmanager
