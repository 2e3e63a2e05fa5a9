#include "util/utf8/internal/unilib_repair.h"

#include <string>

#include "base/logging.h"
#include "strings/escaping.h"
#include "util/utf8/internal/unilib.h"

namespace unilib_internal {

StringPiece ValidOrRepaired(StringPiece src, std::string* repaired) {
  const int len = static_cast<int>(src.size());
  if (UniLib::IsStructurallyValid(src.data(), len)) return src;
  LOG(ERROR) << "Invalid UTF-8: " << strings::CHexEscape(src);
  *repaired = UniLib::CoerceToStructurallyValid(src.data(), len, ' ');
  return *repaired;
}

}  // namespace unilib_internal
