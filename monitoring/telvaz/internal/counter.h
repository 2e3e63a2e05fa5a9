// monitoring::telvaz::Counter: a cumulative metric of 64-bit integers that
// counts events. Steps are never negative; increments from any number of
// threads add up exactly.
//
//   static Counter<>* const resizes = Counter<>::New(
//       MetricName("/net/eventmanager/num_alarm_resizes"),
//       Metadata("Number of alarm resizes."));
//   resizes->Increment();
//
// Counter<> has no fields and one stream.
#ifndef MONITORING_TELVAZ_INTERNAL_COUNTER_H_
#define MONITORING_TELVAZ_INTERNAL_COUNTER_H_

#include <string>

#include "base/stats_counter.h"
#include "monitoring/telvaz/internal/generic_metric.h"

namespace monitoring {
namespace telvaz {

template <typename... Fields>
class Counter;

template <>
class Counter<> : public GenericMetric {
 public:
  // The metadata is marked cumulative whatever the caller passed.
  Counter(const MetricName& name, const Metadata& metadata);

  // A new counter, owned by the caller.
  static Counter* New(const MetricName& name, const Metadata& metadata) {
    return new Counter(name, metadata);
  }

  void Increment() { IncrementBy(1); }
  // step must not be negative; 0 leaves the count as it is.
  void IncrementBy(long long step);

  void ApplyToEachCell(Callback1<const GenericCell*>* callback) const override;

 private:
  class CountCell : public GenericCell {
   public:
    std::string DebugString() const override { return std::to_string(count.value()); }
    base::StatsCounter count;  // atomic
  };

  CountCell cell_;
};

}  // namespace telvaz
}  // namespace monitoring

#endif  // MONITORING_TELVAZ_INTERNAL_COUNTER_H_
