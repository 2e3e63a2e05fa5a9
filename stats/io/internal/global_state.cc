#include "stats/io/internal/global_state.h"

#include "base/logging.h"
#include "stats/io/internal/exported_variable_list.h"
#include "stats/io/internal/expvar_formatter.h"

namespace expvar {
namespace internal {

GlobalState::GlobalState() {}

GlobalState* GlobalState::Get() {
  static GlobalState* const state = new GlobalState();
  return state;
}

int GlobalState::AddExportedVariableList(ExportedVariableList* list) {
  CHECK(list != nullptr);
  Record* record = new Record(list);
  MutexLock l(&lock_);
  int id;
  if (free_list_ids_.empty()) {
    id = static_cast<int>(exported_list_.size());
    exported_list_.push_back(record);
  } else {
    id = free_list_ids_.back();
    free_list_ids_.pop_back();
    CHECK(exported_list_[id] == nullptr);
    exported_list_[id] = record;
  }
  CHECK(exported_list_[id] == record);
  name_table_[list->name()].push_front(record);
  raw_name_table_[list->raw_name()].insert(record);
  return id;
}

void GlobalState::RemoveExportedVariableList(int id, ExportedVariableList* list) {
  CHECK_GE(id, 0);
  MutexLock l(&lock_);
  CHECK_LT(id, static_cast<int>(exported_list_.size()));
  Record* record = exported_list_[id];
  CHECK(record != nullptr);
  CHECK(record->data_ == list);
  record->removed_ = true;

  auto names = name_table_.find(list->name());
  CHECK(names != name_table_.end());
  names->second.remove(record);
  if (names->second.empty()) name_table_.erase(names);
  auto raw_names = raw_name_table_.find(list->raw_name());
  CHECK(raw_names != raw_name_table_.end());
  raw_names->second.erase(record);
  if (raw_names->second.empty()) raw_name_table_.erase(raw_names);

  exported_list_[id] = nullptr;
  free_list_ids_.push_back(id);
  while (record->users_ > 0) record->cond_.Wait(&lock_);
  delete record;
}

bool GlobalState::Format(Record* record, ExpVarFormatter* f) {
  lock_.AssertHeld();
  if (record == nullptr || record->removed_ || record->data_ == nullptr) return false;
  ++record->users_;
  lock_.Unlock();
  f->Add(record->data_);
  lock_.Lock();
  if (--record->users_ < 1) record->cond_.SignalAll();
  return true;
}

int GlobalState::SweepExportedVariableList(ExpVarFormatter* f) {
  MutexLock l(&lock_);
  int visited = 0;
  // The size is read afresh each step: formatting runs unlocked, and
  // variables may come and go meanwhile.
  for (size_t i = 0; i < exported_list_.size(); ++i) {
    if (Format(exported_list_[i], f)) ++visited;
  }
  return visited;
}

int GlobalState::SweepExportedVariableListNames(ExpVarFormatter* f,
                                                const std::vector<StringPiece>& names,
                                                bool output_all,
                                                std::vector<StringPiece>* not_found) {
  MutexLock l(&lock_);
  int found = 0;
  for (StringPiece name : names) {
    auto it = name_table_.find(std::string(name.data(), name.size()));
    if (it == name_table_.end() || it->second.empty()) {
      not_found->push_back(name);
      continue;
    }
    ++found;
    // The entry may change while formatting runs unlocked: take the records
    // first, holding each through its user count.
    std::vector<Record*> records;
    for (Record* r : it->second) {
      records.push_back(r);
      if (!output_all) break;
    }
    for (Record* r : records) ++r->users_;
    for (Record* r : records) {
      --r->users_;
      Format(r, f);
      if (r->users_ < 1) r->cond_.SignalAll();
    }
  }
  return found;
}

}  // namespace internal
}  // namespace expvar
