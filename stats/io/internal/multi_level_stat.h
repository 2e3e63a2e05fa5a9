// MultiLevelStat counts one series of values over several sliding windows
// at once (levels, shortest first, one BasicStat each) and keeps the
// all-time figures: the running total, the smallest and largest single
// value and the highest total reached. The named variants fix the windows;
// MinuteHourStat keeps the last minute and the last hour.
//
//   MinuteHourStat resizes;
//   resizes.Export("resizes", &mu);  // resizes (5/17/42), resizes_total,
//                                    // resizes_60, resizes_3600
//   resizes.IncBy(1);
//
// Level numbers 0 to num_levels() - 2 are the windows; -1 and
// num_levels() - 1 both denote the all-time level. With multi-threading
// (the default) every operation holds the stat's own mutex; without it the
// caller serialises access.
#ifndef STATS_IO_INTERNAL_MULTI_LEVEL_STAT_H_
#define STATS_IO_INTERNAL_MULTI_LEVEL_STAT_H_

#include <memory>
#include <string>

#include "base/integral_types.h"
#include "base/macros.h"
#include "stats/io/internal/basic_stat.h"

class ExportedVariableList;
class Mutex;

class MultiLevelStat : public AbstractStat {
 public:
  struct Options {
    bool enable_multi_threading = true;  // create the stat's mutex
  };

  // intervals: num_levels strictly increasing windows in seconds.
  MultiLevelStat(const Options& options, int num_levels, const double* intervals);
  MultiLevelStat(int num_levels, const double* intervals);
  ~MultiLevelStat() override;

  // Creates the stat's mutex unless it has one.
  virtual void EnableMultiThreading();

  void IncBy(long long value) override { IncBy(value, -1); }
  // time in cycle-clock ticks; negative means now.
  void IncBy(long long value, long long time);
  void Inc() { IncBy(1); }
  void Clear() override;

  // The windows plus the all-time level.
  int num_levels() const { return num_levels_ + 1; }
  virtual long long GetAtTime(int level, long long time) const;
  long long Get(int level) const { return GetAtTime(level, -1); }
  virtual long long GetTotal() const { return Get(-1); }
  // 0 while nothing was recorded at the all-time level.
  long long GetMin(int level) const;
  long long GetMax(int level) const;
  virtual long long GetOverallMin() const { return GetMin(-1); }
  virtual long long GetOverallMax() const { return GetMax(-1); }
  long long GetMaxTotal() const;
  double GetInterval(int level) const;

  // Each window's value and "/", then the total: "5/17/42".
  virtual std::string ToString() const;
  virtual std::string MinString() const;
  virtual std::string MaxString() const;

  void Export(const char* name, Mutex* mu, const char* doc) override;
  void Export(const char* name, Mutex* mu) override;
  // Registers name+suffix (the text form), name_total+suffix (the all-time
  // figure) and name_<seconds>+suffix per window, longest first; the
  // variables exported before for prop are deleted after the new ones are
  // registered. Readers hold mu when given (callers must hold it around
  // every update), else the stat's own mutex.
  void ExportProperty(StatProperty prop, const char* name, Mutex* mu, const char* doc);
  void Unexport();

 private:
  void Init(const Options& options, int num_levels, const double* intervals);
  void ClearLockedInternal();
  // Fatal unless level denotes the all-time figures.
  void CheckTotalLevel(int level) const;

  std::unique_ptr<Mutex> mu_;  // null unless multi-threaded
  int num_levels_;
  BasicStat* levels_;  // owned array of num_levels_; guarded by mu_
  int64 total_;        // guarded by mu_
  int64 min_;          // guarded by mu_
  int64 max_;          // guarded by mu_
  int64 max_total_;    // guarded by mu_
  ExportedVariableList* all_vars_[3];    // owned, by property
  std::string all_names_[3];
  ExportedVariableList* total_vars_[3];  // owned, by property
  std::string total_names_[3];

  DISALLOW_COPY_AND_ASSIGN(MultiLevelStat);
};

// Windows of 60 and 3600 seconds.
class MinuteHourStat : public MultiLevelStat {
 public:
  MinuteHourStat();
  explicit MinuteHourStat(const Options& options);
  ~MinuteHourStat() override { Unexport(); }
};

#endif  // STATS_IO_INTERNAL_MULTI_LEVEL_STAT_H_
