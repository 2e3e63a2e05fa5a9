#include "monitoring/telvaz/internal/counter.h"

#include "base/logging.h"

namespace monitoring {
namespace telvaz {

namespace {
Metadata Cumulative(const Metadata& metadata) {
  Metadata copy = metadata;
  copy.SetCumulative();
  return copy;
}
}  // namespace

Counter<>::Counter(const MetricName& name, const Metadata& metadata)
    : GenericMetric(name, Cumulative(metadata)) {}

void Counter<>::IncrementBy(long long step) {
  CHECK_LE(0, step) << "Negative increment for " << name()
                    << ": this is not allowed for cumulative metrics.";
  cell_.count.Add(step);
}

void Counter<>::ApplyToEachCell(Callback1<const GenericCell*>* callback) const {
  callback->Run(&cell_);
}

}  // namespace telvaz
}  // namespace monitoring
