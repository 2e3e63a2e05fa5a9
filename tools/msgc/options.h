// Encodes option statements as option messages, reading option names,
// numbers and types from the descriptor schema itself (its FileOptions,
// MessageOptions, FieldOptions, EnumOptions and EnumValueOptions), so msgc
// carries no second table of option numbers.

#ifndef TOOLS_MSGC_OPTIONS_H_
#define TOOLS_MSGC_OPTIONS_H_

#include <string>
#include <vector>

#include "tools/msgc/checker.h"
#include "tools/msgc/errors.h"
#include "tools/msgc/schema.h"

namespace msgc {

class OptionSchema {
 public:
  // `checker` has checked the descriptor schema file; both outlive this.
  explicit OptionSchema(const File& descriptor_schema, const Checker& checker)
      : schema_(descriptor_schema), checker_(checker) {}

  // Writes `settings` as the fields of the option message `type` (e.g.
  // "FileOptions") in field-number order, the order of the settings kept
  // among equal numbers. False when a name is unknown, a singular option is
  // set twice or a value does not fit its field.
  bool Encode(const std::string& type,
              const std::vector<OptionSetting>& settings, Errors* errors,
              std::string* out) const;

 private:
  const File& schema_;
  const Checker& checker_;
};

}  // namespace msgc

#endif  // TOOLS_MSGC_OPTIONS_H_
