// Windowed counters. BasicStat counts the values added over one sliding
// window (60 seconds by default) in a ring of at most 60 time slots, each a
// sixtieth of the window, so old values fall out one slot width at a time
// without background work; it answers the sum within the window and the
// smallest and largest single value. AbstractStat is the base of the stat
// classes, StatProperty selects what an export shows.
//
//   BasicStat errors(60);
//   errors.IncBy(1);
//   errors.Export("errors", &mu);   // /varz "errors": the windowed sum
//
// Time is the cycle clock (CycleClock::Now()); the times given to IncBy are
// cycle-clock ticks, a negative time meaning now. BasicStat has no lock:
// callers serialise all access (MultiLevelStat does so under its mutex).
#ifndef STATS_IO_INTERNAL_BASIC_STAT_H_
#define STATS_IO_INTERNAL_BASIC_STAT_H_

#include <string>
#include <vector>

#include "base/integral_types.h"
#include "base/macros.h"

class ExportedVariableList;
class Mutex;

enum StatProperty {
  kValueProperty = 0,  // the main value
  kMinProperty = 1,    // the smallest value, name suffix "_min"
  kMaxProperty = 2,    // the largest value, name suffix "_max"
};

// The name suffix of each StatProperty.
extern const char* const kNameSuffix[3];

class AbstractStat {
 public:
  virtual ~AbstractStat() { Unexport(); }
  virtual void set_pretty_name(const char* name) { pretty_name_ = name; }
  virtual const std::string& pretty_name() const { return pretty_name_; }
  virtual void Clear() = 0;
  virtual void Export(const char* name, Mutex* mu, const char* doc) = 0;
  virtual void Export(const char* name, Mutex* mu) = 0;
  virtual void IncBy(long long value) = 0;
  void Unexport() {}

 private:
  std::string pretty_name_;  // diagnostics only
};

class BasicStat : public AbstractStat {
 public:
  static constexpr int kMaxSlots = 60;

  struct Slot {
    int64 sum;
    int64 min;  // the largest int64 when none
    int64 max;  // the smallest int64 when none
    int64 end;  // exclusive end of the slot's span, a multiple of the width
  };

  BasicStat();
  explicit BasicStat(double seconds);
  ~BasicStat() override;

  // Sets the window; fatal when it is shorter than 60 ticks. Keeps the
  // slots.
  void SetInterval(double seconds);
  double GetInterval() const { return interval_seconds_; }

  void IncBy(long long value) override { IncByInternal(value, -1); }
  void IncBy(long long value, long long time) { IncByInternal(value, time); }
  // Adds value at time (negative: now); returns the slot that received it,
  // or null when the value was dropped as older than the window.
  Slot* IncByInternal(long long value, long long time);
  void Clear() override;

  // The sum of the window that ends at time (negative: now).
  virtual long long GetAtTime(long long time) const;
  long long Get() const { return GetAtTime(-1); }
  // The smallest and largest single value within the window ending now; 0
  // when the window holds no slot.
  virtual long long GetMin() const;
  virtual long long GetMax() const;
  // Get() in decimal.
  virtual std::string ToString() const;

  // The ring is ordered and holds at most 60 slots; logs why not otherwise.
  bool CheckInvariants() const;

  void Export(const char* name, Mutex* mu, const char* doc) override;
  void Export(const char* name, Mutex* mu) override;
  // Exports one property under name plus its suffix. The variable exported
  // before for prop goes to *previous (the caller deletes it) or, with a
  // null previous, is deleted here.
  void ExportProperty(StatProperty prop, const char* name, Mutex* mu, const char* doc,
                      ExportedVariableList** previous);
  void Unexport();

 private:
  static long long GetCurrentCycleClock();
  void ResetSlot(Slot* slot, int64 t) const;
  // Walks from the newest slot towards older ones while slots end after
  // cutoff; calls visit on each.
  template <typename Visit>
  void WalkWindow(int64 cutoff, Visit visit) const;
  // The smallest (or largest) value of field over the window ending now; 0
  // when the window holds no slot.
  long long WindowExtreme(int64 Slot::*field, bool smallest) const;

  std::vector<Slot> slots_;  // a ring; cur_ is the newest
  int cur_;
  int64 slot_cycles_;        // slot width in ticks
  int64 interval_;           // 60 * slot_cycles_
  double interval_seconds_;  // as configured
  ExportedVariableList* exported_vars_[3];  // owned, by property
  std::string exported_names_[3];

  DISALLOW_COPY_AND_ASSIGN(BasicStat);
};

#endif  // STATS_IO_INTERNAL_BASIC_STAT_H_
