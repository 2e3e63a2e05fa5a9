// monitoring::telvaz::GenericMetric and GenericCell: the type-erased faces
// of a metric and of one of its streams (one cell per tuple of field
// values). Everything that reads metrics works through them:
//
//   metric->ApplyToEachCell(NewPermanentCallback(&Print));  // per cell
//   std::string text = cell->DebugString();                 // its value
//
// Thread-safe as the concrete metric kinds are.
#ifndef MONITORING_TELVAZ_INTERNAL_GENERIC_METRIC_H_
#define MONITORING_TELVAZ_INTERNAL_GENERIC_METRIC_H_

#include <string>

#include "base/callback.h"
#include "base/macros.h"
#include "monitoring/telvaz/internal/metadata.h"
#include "monitoring/telvaz/internal/metric_name.h"

namespace monitoring {
namespace telvaz {

class GenericCell {
 public:
  virtual ~GenericCell() {}
  // The plain text of the value.
  virtual std::string DebugString() const = 0;
};

class GenericMetric {
 public:
  virtual ~GenericMetric() {}

  const std::string& name() const { return name_; }
  const Metadata& metadata() const { return metadata_; }

  // Runs callback once for every cell; the caller keeps the callback.
  virtual void ApplyToEachCell(Callback1<const GenericCell*>* callback) const = 0;

 protected:
  GenericMetric(const MetricName& name, const Metadata& metadata)
      : name_(name.name()), metadata_(metadata) {}

 private:
  const std::string name_;
  const Metadata metadata_;

  DISALLOW_COPY_AND_ASSIGN(GenericMetric);
};

}  // namespace telvaz
}  // namespace monitoring

#endif  // MONITORING_TELVAZ_INTERNAL_GENERIC_METRIC_H_
