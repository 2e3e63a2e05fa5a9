#include "stats/io/internal/multi_level_stat.h"

#include <stdint.h>

#include <vector>

#include "base/c_locale.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "stats/io/public/expvar.h"

namespace {

const int64 kNoMin = INT64_MAX;
const int64 kNoMax = INT64_MIN;

const double kMinHourIntervals[] = {60, 3600};

}  // namespace

MultiLevelStat::MultiLevelStat(const Options& options, int num_levels, const double* intervals) {
  Init(options, num_levels, intervals);
}

MultiLevelStat::MultiLevelStat(int num_levels, const double* intervals) {
  Init(Options(), num_levels, intervals);
}

MultiLevelStat::~MultiLevelStat() {
  Unexport();
  delete[] levels_;
}

void MultiLevelStat::Init(const Options& options, int num_levels, const double* intervals) {
  num_levels_ = num_levels;
  levels_ = new BasicStat[num_levels];
  for (int i = 0; i < num_levels; ++i) {
    levels_[i].SetInterval(intervals[i]);
    if (i > 0) CHECK(intervals[i] > intervals[i - 1]);
  }
  total_ = 0;
  min_ = kNoMin;
  max_ = kNoMax;
  max_total_ = kNoMax;
  for (int p = 0; p < 3; ++p) {
    all_vars_[p] = nullptr;
    total_vars_[p] = nullptr;
  }
  if (options.enable_multi_threading) EnableMultiThreading();
}

void MultiLevelStat::EnableMultiThreading() {
  if (mu_ == nullptr) mu_.reset(new Mutex);
}

void MultiLevelStat::IncBy(long long value, long long time) {
  MutexLockMaybe l(mu_.get());
  if (time < 0) time = CycleClock::Now();
  for (int i = 0; i < num_levels_; ++i) levels_[i].IncBy(value, time);
  total_ += value;
  if (value < min_) min_ = value;
  if (value > max_) max_ = value;
  if (total_ > max_total_) max_total_ = total_;
}

void MultiLevelStat::Clear() {
  MutexLockMaybe l(mu_.get());
  ClearLockedInternal();
}

void MultiLevelStat::ClearLockedInternal() {
  if (mu_ != nullptr) mu_->AssertHeld();
  for (int i = 0; i < num_levels_; ++i) levels_[i].Clear();
  total_ = 0;
  min_ = kNoMin;
  max_ = kNoMax;
  max_total_ = kNoMax;
}

void MultiLevelStat::CheckTotalLevel(int level) const {
  CHECK(level == -1 || level == num_levels_);
}

long long MultiLevelStat::GetAtTime(int level, long long time) const {
  MutexLockMaybe l(mu_.get());
  if (time < 0) time = CycleClock::Now();
  if (level >= 0 && level < num_levels_) return levels_[level].GetAtTime(time);
  CheckTotalLevel(level);
  return total_;
}

long long MultiLevelStat::GetMin(int level) const {
  MutexLockMaybe l(mu_.get());
  if (level >= 0 && level < num_levels_) return levels_[level].GetMin();
  CheckTotalLevel(level);
  return min_ == kNoMin ? 0 : min_;
}

long long MultiLevelStat::GetMax(int level) const {
  MutexLockMaybe l(mu_.get());
  if (level >= 0 && level < num_levels_) return levels_[level].GetMax();
  CheckTotalLevel(level);
  return max_ == kNoMax ? 0 : max_;
}

long long MultiLevelStat::GetMaxTotal() const {
  MutexLockMaybe l(mu_.get());
  return max_total_ == kNoMax ? 0 : max_total_;
}

double MultiLevelStat::GetInterval(int level) const {
  CHECK(0 <= level);
  CHECK(num_levels_ > level);
  MutexLockMaybe l(mu_.get());
  return levels_[level].GetInterval();
}

std::string MultiLevelStat::ToString() const {
  MutexLockMaybe l(mu_.get());
  std::string s;
  for (int i = 0; i < num_levels_; ++i) s += levels_[i].ToString() + "/";
  return s + std::to_string(total_);
}

std::string MultiLevelStat::MinString() const {
  MutexLockMaybe l(mu_.get());
  std::string s;
  for (int i = 0; i < num_levels_; ++i) s += std::to_string(levels_[i].GetMin()) + "/";
  return s + std::to_string(min_ == kNoMin ? 0 : min_);
}

std::string MultiLevelStat::MaxString() const {
  MutexLockMaybe l(mu_.get());
  std::string s;
  for (int i = 0; i < num_levels_; ++i) s += std::to_string(levels_[i].GetMax()) + "/";
  return s + std::to_string(max_ == kNoMax ? 0 : max_);
}

void MultiLevelStat::Export(const char* name, Mutex* mu, const char* doc) {
  ExportProperty(kValueProperty, name, mu, doc);
}

void MultiLevelStat::Export(const char* name, Mutex* mu) {
  ExportProperty(kValueProperty, name, mu, nullptr);
}

void MultiLevelStat::ExportProperty(StatProperty prop, const char* name, Mutex* mu,
                                    const char* doc) {
  static std::string (MultiLevelStat::*const kAllExporters[3])() const = {
      &MultiLevelStat::ToString, &MultiLevelStat::MinString, &MultiLevelStat::MaxString};
  static long long (MultiLevelStat::*const kTotalExporters[3])() const = {
      &MultiLevelStat::GetTotal, &MultiLevelStat::GetOverallMin, &MultiLevelStat::GetOverallMax};

  std::vector<ExportedVariableList*> replaced;
  {
    MutexLockMaybe l(mu_.get());
    CHECK(3 > prop) << "(sizeof(ArraySizeHelper(v_))) > prop";
    replaced.push_back(all_vars_[prop]);
    replaced.push_back(total_vars_[prop]);
    all_names_[prop] = std::string(name) + kNameSuffix[prop];
    all_vars_[prop] = new ExportedMemberFunction<MultiLevelStat, std::string>(
        all_names_[prop], mu, this, kAllExporters[prop], doc);
    total_names_[prop] = std::string(name) + "_total" + kNameSuffix[prop];
    total_vars_[prop] = new ExportedMemberFunction<MultiLevelStat, long long>(
        total_names_[prop], mu, this, kTotalExporters[prop], doc);
    Mutex* level_mu = mu != nullptr ? mu : mu_.get();
    for (int i = num_levels_ - 1; i >= 0; --i) {
      const std::string level_name = base::CLocalePrintf(
          "%s_%lld", name, static_cast<long long>(levels_[i].GetInterval()));
      ExportedVariableList* previous = nullptr;
      levels_[i].ExportProperty(prop, level_name.c_str(), level_mu, doc, &previous);
      replaced.push_back(previous);
    }
  }
  for (ExportedVariableList* v : replaced) delete v;
}

void MultiLevelStat::Unexport() {
  std::vector<ExportedVariableList*> own;
  {
    MutexLockMaybe l(mu_.get());
    for (int p = 0; p < 3; ++p) {
      own.push_back(all_vars_[p]);
      own.push_back(total_vars_[p]);
      all_vars_[p] = nullptr;
      total_vars_[p] = nullptr;
    }
  }
  for (ExportedVariableList* v : own) delete v;
  AbstractStat::Unexport();
}

MinuteHourStat::MinuteHourStat() : MultiLevelStat(2, kMinHourIntervals) {}

MinuteHourStat::MinuteHourStat(const Options& options)
    : MultiLevelStat(options, 2, kMinHourIntervals) {}
