// Writes the C++ classes of a checked schema file: "<base>.h" with the
// enums, the classes of the common generated shape and their small inline
// accessors, and "<base>.cc" with each class's field table for the shared
// engine (net/proto2/internal/generated_message_table.h), its thin virtual
// operations, the file's serialized descriptor and its load-time
// registration. Output is a pure function of the input: the same bytes on
// every run and host.

#ifndef TOOLS_MSGC_CPP_GENERATOR_H_
#define TOOLS_MSGC_CPP_GENERATOR_H_

#include <string>

#include "tools/msgc/checker.h"
#include "tools/msgc/errors.h"
#include "tools/msgc/schema.h"

namespace msgc {

struct GeneratedCpp {
  std::string header;
  std::string source;
};

// `base` is the output path below the source root without extension
// ("net/proto2/internal/descriptor.pb"); it names the include guard, the
// header the source includes and the path of fatal self-merge messages.
// False, with errors, for a construct the generator has no storage for.
bool GenerateCpp(const File& file, const Checker& checker,
                 const std::string& blob, const std::string& base,
                 Errors* errors, GeneratedCpp* out);

}  // namespace msgc

#endif  // TOOLS_MSGC_CPP_GENERATOR_H_
