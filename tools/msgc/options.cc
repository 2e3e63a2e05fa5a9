#include "tools/msgc/options.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tools/msgc/wire_writer.h"

namespace msgc {

bool OptionSchema::Encode(const std::string& type,
                          const std::vector<OptionSetting>& settings,
                          Errors* errors, std::string* out) const {
  std::string full_name =
      schema_.package.empty() ? type : schema_.package + "." + type;
  const Message* message = checker_.FindMessage(full_name);
  if (message == nullptr) {
    errors->Add(settings[0].pos,
                "The descriptor schema has no message \"" + full_name + "\".");
    return false;
  }
  std::vector<std::pair<int64_t, std::string>> encoded;
  std::set<const Field*> seen;
  bool ok = true;
  for (const OptionSetting& setting : settings) {
    const Field* field = nullptr;
    for (const Field& f : message->fields) {
      if (f.name == setting.name) field = &f;
    }
    if (field == nullptr) {
      errors->Add(setting.pos, "Option \"" + setting.name + "\" unknown.");
      ok = false;
      continue;
    }
    if (field->label != Field::kRepeated && !seen.insert(field).second) {
      errors->Add(setting.pos,
                  "Option \"" + setting.name + "\" was already set.");
      ok = false;
      continue;
    }
    const FieldType& field_type = checker_.TypeOf(*field);
    ScalarValue value;
    std::string error;
    if (!ReadScalar(setting.value, field_type, &value, &error)) {
      errors->Add(setting.value.pos, "Error in option \"" + setting.name +
                                         "\": " + error);
      ok = false;
      continue;
    }
    std::string bytes;
    int number = static_cast<int>(field->number);
    switch (field_type.type) {
      case kTypeDouble:
        AppendDouble(number, value.d, &bytes);
        break;
      case kTypeBool:
        AppendInt(number, value.b ? 1 : 0, &bytes);
        break;
      case kTypeString:
      case kTypeBytes:
        AppendBytes(number, value.s, &bytes);
        break;
      case kTypeSint32: {
        int32_t v = static_cast<int32_t>(value.i);
        AppendTag(number, kVarint, &bytes);
        AppendVarint(static_cast<uint32_t>((v << 1) ^ (v >> 31)), &bytes);
        break;
      }
      default:  // int32, int64, uint64, enum
        AppendInt(number, value.i, &bytes);
    }
    encoded.emplace_back(field->number, std::move(bytes));
  }
  std::stable_sort(encoded.begin(), encoded.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [number, bytes] : encoded) out->append(bytes);
  return ok;
}

}  // namespace msgc
