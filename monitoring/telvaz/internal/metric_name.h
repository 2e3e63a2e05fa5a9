// monitoring::telvaz::MetricName: the name string that defines a metric.
// Names are legacy paths ("/net/eventmanager/num_alarm_resizes") or
// URL-like names ("service.example/path").
//
//   Counter<>* c = Counter<>::New(MetricName("/rpc/server/count"),
//                                 Metadata("Requests served."));
//
// A value type; copies are independent.
#ifndef MONITORING_TELVAZ_INTERNAL_METRIC_NAME_H_
#define MONITORING_TELVAZ_INTERNAL_METRIC_NAME_H_

#include <string>

namespace monitoring {
namespace telvaz {

class MetricName {
 public:
  MetricName(const char* name) : name_(name) {}  // NOLINT: names are written as literals
  MetricName(const std::string& name) : name_(name) {}  // NOLINT

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace telvaz
}  // namespace monitoring

#endif  // MONITORING_TELVAZ_INTERNAL_METRIC_NAME_H_
