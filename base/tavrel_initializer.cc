#include "base/tavrel_initializer.h"

#include <pthread.h>
#include <string.h>
#include <sys/time.h>

#include <map>
#include <set>
#include <string>

#include "base/init_tavrel.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/vlog_is_on.h"

namespace {

// Guards the whole registry; released only while an initializer's function
// runs.
Mutex table_lock(base::LINKER_INITIALIZED);

// Created on first registration, never freed; guarded by table_lock.
std::map<std::string, TavrelInitializer::TypeData*>* type_table = nullptr;
// Created on first use, never freed; guarded by table_lock.
std::set<std::string>* module_running = nullptr;

int64 NowMicros() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return int64{tv.tv_sec} * 1000000 + tv.tv_usec;
}

}  // namespace

struct TavrelInitializer::InitializerData {
  TavrelInitializer* initializer_obj = nullptr;  // null until known
  std::set<std::string> dependencies;            // names of prerequisites
  bool initializer_obj_constructed = false;
};

// The initializers of one type. Every member is guarded by table_lock.
class TavrelInitializer::TypeData {
 public:
  explicit TypeData(const char* type) : type_(type) {}

  InitializerData* GetInitializerData(const char* type, const char* name,
                                      TavrelInitializer* init);
  void RunAll();
  void RunOne(TavrelInitializer* init);

 private:
  // Runs one initializer, prerequisites first, unless it has run.
  void RunIfNecessary(const std::string& name, TavrelInitializer* init);
  void BeginRun();
  void EndRun();
  bool IsRunning() const {
    return run_count_ > 0 && pthread_equal(runner_tid_, pthread_self());
  }
  bool CanRun() const {
    return run_count_ == 0 || pthread_equal(runner_tid_, pthread_self());
  }

  const std::string type_;
  std::map<std::string, InitializerData> initializer_by_name_;
  TavrelInitializer* current_ = nullptr;
  bool has_run_ = false;
  int run_count_ = 0;
  pthread_t runner_tid_{};
};

TavrelInitializer::InitializerData*
TavrelInitializer::TypeData::GetInitializerData(const char* type,
                                                const char* name,
                                                TavrelInitializer* init) {
  if (has_run_) {
    LOG(ERROR) << "Registering initializer '" << name
               << "' too late: some initializers of type '" << type
               << "' have executed";
  }
  InitializerData* idata = &initializer_by_name_[name];
  if (idata->initializer_obj != nullptr) {
    CHECK_EQ(idata->initializer_obj, init)
        << "There is more than one initializer with name '" << name << "'";
  } else {
    idata->initializer_obj = init;
  }
  return idata;
}

void TavrelInitializer::TypeData::BeginRun() {
  table_lock.Await(Condition(this, &TypeData::CanRun));
  if (run_count_ == 0) runner_tid_ = pthread_self();
  ++run_count_;
}

void TavrelInitializer::TypeData::EndRun() {
  CHECK_GT(run_count_, 0);
  CHECK(pthread_equal(runner_tid_, pthread_self()));
  --run_count_;
}

void TavrelInitializer::TypeData::RunAll() {
  CHECK(!IsRunning()) << "RunInitializers called recursively";
  BeginRun();
  // The map keeps iterators valid when functions register more
  // initializers; those that sort later run in this pass.
  for (auto it = initializer_by_name_.begin(); it != initializer_by_name_.end();
       ++it) {
    RunIfNecessary(it->first, it->second.initializer_obj);
  }
  EndRun();
}

void TavrelInitializer::TypeData::RunOne(TavrelInitializer* init) {
  BeginRun();
  if (current_ != nullptr) {
    VLOG(4) << "Requiring     " << init->type_ << ":" << init->name_ << " from "
            << current_->type_ << ":" << current_->name_;
  } else {
    VLOG(4) << "Requiring     " << init->type_ << ":" << init->name_;
  }
  RunIfNecessary(init->name_, init);
  EndRun();
}

void TavrelInitializer::TypeData::RunIfNecessary(const std::string& name,
                                                 TavrelInitializer* init) {
  CHECK(IsRunning());
  // init may be a prerequisite's object that is not constructed yet: only
  // its zero-filled flags are read before the check below.
  CHECK(!init->is_active_) << ": Cycle involving initializer '" << name
                           << "'of type " << type_;
  auto it = initializer_by_name_.find(name);
  CHECK(it != initializer_by_name_.end() &&
        it->second.initializer_obj_constructed)
      << ": Wow! We've managed to attempt to run initializer '" << name
      << "' of type " << type_ << " before it has been registered via "
      << "its global TavrelInitializer object constructor execution.";
  if (init->done_) return;
  const std::string& type = type_;
  VLOG(4) << "Initializing  " << type << ":" << name;
  init->is_active_ = true;
  const int64 start_micros = NowMicros();
  TavrelInitializer* const saved_current = current_;
  has_run_ = true;
  current_ = init;
  for (const std::string& prerequisite : it->second.dependencies) {
    VLOG(4) << "Dependency on " << type << ":" << prerequisite << " from "
            << type << ":" << name;
    auto dep_init = initializer_by_name_.find(prerequisite);
    CHECK(dep_init != initializer_by_name_.end());
    RunIfNecessary(dep_init->first, dep_init->second.initializer_obj);
  }
  const bool is_module = type == "module";
  if (is_module) {
    if (module_running == nullptr) module_running = new std::set<std::string>;
    module_running->insert(name);
  }
  table_lock.Unlock();
  init->function_();
  table_lock.Lock();
  if (is_module) module_running->erase(name);
  current_ = saved_current;
  init->is_active_ = false;
  init->done_ = true;
  const int64 ms = (NowMicros() - start_micros) / 1000;
  if (ms > 100 && FlagsParsed()) {
    LOG(INFO) << "Finished      " << type << ":" << name << " in "
              << static_cast<double>(ms) << " ms";
  } else {
    VLOG(4) << "Finished      " << type << ":" << name << " in "
            << static_cast<double>(ms) << " ms";
  }
}

TavrelInitializer::TypeData* TavrelInitializer::InitializerTypeData(
    const char* type) {
  table_lock.AssertHeld();
  if (type_table == nullptr) {
    type_table = new std::map<std::string, TypeData*>;
  }
  TypeData*& data = (*type_table)[type];
  if (data == nullptr) data = new TypeData(type);
  return data;
}

TavrelInitializer::TavrelInitializer(const char* type, const char* name,
                                     VoidFunction function)
    : type_(type),
      name_(name),
      function_(function),
      done_(false),
      is_active_(false) {
  MutexLock lock(&table_lock);
  TypeData* type_data = InitializerTypeData(type);
  InitializerData* idata = type_data->GetInitializerData(type, name, this);
  CHECK(!idata->initializer_obj_constructed)
      << ": Multiple occurrences of initializer '" << name << "'";
  idata->initializer_obj_constructed = true;
}

TavrelInitializer::DependencyRegisterer::DependencyRegisterer(
    const char* type, const char* name, TavrelInitializer* initializer,
    const Dependency& dependency) {
  MutexLock lock(&table_lock);
  TypeData* type_data = InitializerTypeData(type);
  InitializerData* idata =
      type_data->GetInitializerData(type, name, initializer);
  if (!idata->dependencies.insert(dependency.name).second) {
    LOG(ERROR) << "Repeated dependency declaration to run '" << dependency.name
               << "' before '" << name << "'";
  }
  type_data->GetInitializerData(type, dependency.name, dependency.initializer);
}

void TavrelInitializer::RunInitializers(const char* type) {
  MutexLock lock(&table_lock);
  if (type_table == nullptr) return;
  auto it = type_table->find(type);
  if (it != type_table->end()) it->second->RunAll();
}

void TavrelInitializer::Require() {
  MutexLock lock(&table_lock);
  InitializerTypeData(type_.c_str())->RunOne(this);
}

void TavrelInitializer::GetModuleRunning(std::set<std::string>* out) {
  MutexLock lock(&table_lock);
  if (module_running == nullptr) {
    out->clear();
  } else {
    *out = *module_running;
  }
}
