// Writes a checked schema file as its serialized FileDescriptorProto in
// the canonical form the descriptor pool's CopyTo gives: fields in number
// order, `label` and `type` always set, type references as ".pkg.T",
// defaults as the pool renders them, no json_name and no source
// information, `syntax` only for proto3, extension and reserved ranges
// with exclusive ends. The record layout is keyed on the descriptor
// schema's field numbers (WrittenFieldNumbers lists them for a test that
// holds them against the schema text).

#ifndef TOOLS_MSGC_DESCRIPTOR_WRITER_H_
#define TOOLS_MSGC_DESCRIPTOR_WRITER_H_

#include <string>
#include <vector>

#include "tools/msgc/checker.h"
#include "tools/msgc/errors.h"
#include "tools/msgc/options.h"
#include "tools/msgc/schema.h"

namespace msgc {

// Appends the FileDescriptorProto of `file` to `out`. `options` reads
// option statements; false when one of them does not encode.
bool WriteFileDescriptor(const File& file, const Checker& checker,
                         const OptionSchema& options, Errors* errors,
                         std::string* out);

// One field of a descriptor record that WriteFileDescriptor writes.
struct WrittenField {
  const char* message;  // full name in the descriptor schema
  const char* field;
  int number;
};
const std::vector<WrittenField>& WrittenFieldNumbers();

}  // namespace msgc

#endif  // TOOLS_MSGC_DESCRIPTOR_WRITER_H_
