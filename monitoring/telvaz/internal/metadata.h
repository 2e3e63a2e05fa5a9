// monitoring::telvaz::Metadata: the descriptive part of a metric
// definition: named annotations (description, cumulative, units,
// denominator metric, ...) and the source file and line that define the
// metric. Setters return the metadata, so calls chain:
//
//   Metadata("Number of alarm resizes.").SetFileAndLine(__FILE__, __LINE__);
//
// A value type; copies are independent.
#ifndef MONITORING_TELVAZ_INTERNAL_METADATA_H_
#define MONITORING_TELVAZ_INTERNAL_METADATA_H_

#include <map>
#include <string>

#include "strings/stringpiece.h"

namespace monitoring {
namespace telvaz {

class Metadata {
 public:
  // Sets the "DESCRIPTION" annotation.
  explicit Metadata(StringPiece description);

  Metadata& SetAnnotation(StringPiece name, StringPiece value);
  // True when the annotation exists; stores its value unless value is null.
  bool GetAnnotation(StringPiece name, std::string* value) const;
  const std::map<std::string, std::string>& annotation_map() const { return annotations_; }

  // "CUMULATIVE" = "true".
  Metadata& SetCumulative() { return SetAnnotation("CUMULATIVE", "true"); }
  bool IsCumulative() const;
  Metadata& SetUnits(StringPiece units) { return SetAnnotation("UNIT", units); }
  Metadata& SetDenominatorMetricName(StringPiece name) {
    return SetAnnotation("DENOMINATOR_METRIC", name);
  }

  Metadata& SetFileAndLine(StringPiece file, int line);
  const std::string& GetFilename() const { return file_; }
  int GetLineNumber() const { return line_; }

 private:
  std::map<std::string, std::string> annotations_;  // by name
  int line_;           // -1 when not set
  std::string file_;   // empty when not set
};

}  // namespace telvaz
}  // namespace monitoring

#endif  // MONITORING_TELVAZ_INTERNAL_METADATA_H_
