// The process-wide registry of exported variables. Variables join with
// AddExportedVariableList and leave with RemoveExportedVariableList; sweeps
// feed registered variables to a formatter. Formatting runs without the
// registry lock, and a removal that races with it waits until it has
// returned, so a sweep never touches a variable being destroyed.
//
// Every operation is thread-safe. A variable's PrintMe may register new
// variables but must not remove itself.
#ifndef STATS_IO_INTERNAL_GLOBAL_STATE_H_
#define STATS_IO_INTERNAL_GLOBAL_STATE_H_

#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/condvar.h"
#include "base/mutex.h"
#include "strings/stringpiece.h"

class ExportedVariableList;
class ExpVarFormatter;

namespace expvar {
namespace internal {

// One registered object and the sweeps now formatting it.
template <typename T>
class ProtectedState {
 public:
  explicit ProtectedState(T* data) : data_(data), users_(0), removed_(false) {}

  T* data_;         // not owned
  int users_;       // guarded by the registry lock
  CondVar cond_;    // signalled when users_ falls to zero
  bool removed_;    // guarded by the registry lock
};

class GlobalState {
 public:
  // The registry, created on first use and never destroyed.
  static GlobalState* Get();

  // Returns the variable's slot id; ids are reused last freed first.
  int AddExportedVariableList(ExportedVariableList* list);
  // Waits until no sweep formats the variable any more.
  void RemoveExportedVariableList(int id, ExportedVariableList* list);

  // Formats every registered variable in slot order; returns how many.
  int SweepExportedVariableList(ExpVarFormatter* f);
  // For each name in order formats the newest variable of that name (all
  // of them, newest first, with output_all); names without a variable go
  // to not_found. Returns the number of names found.
  int SweepExportedVariableListNames(ExpVarFormatter* f, const std::vector<StringPiece>& names,
                                     bool output_all, std::vector<StringPiece>* not_found);

 private:
  typedef ProtectedState<ExportedVariableList> Record;

  GlobalState();

  // With lock_ held: formats one record, releasing the lock around
  // PrintMe. False for a removed or empty record.
  bool Format(Record* record, ExpVarFormatter* f);

  Mutex lock_;
  // Canonical name to its records, newest first.
  std::unordered_map<std::string, std::list<Record*>> name_table_;  // guarded by lock_
  // Raw name to its records, by address.
  std::unordered_map<std::string, std::set<Record*>> raw_name_table_;  // guarded by lock_
  std::vector<Record*> exported_list_;  // by id, null for a free slot; guarded by lock_
  std::vector<int> free_list_ids_;      // stack of freed ids; guarded by lock_
};

}  // namespace internal
}  // namespace expvar

#endif  // STATS_IO_INTERNAL_GLOBAL_STATE_H_
