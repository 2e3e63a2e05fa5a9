// Tag strings. MakeTagSetLegal makes any bytes pass TagSetIsLegal, at the
// input's length or one less, and leaves a legal string as it is; a legal
// string splits into pairs that join back to it.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/logging.h"
#include "stats/ravlin/util/tag_util.h"
#include "strings/stringpiece.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool was_legal = stats_ravlin::util::TagSetIsLegal(input);

  std::string tags = input;
  stats_ravlin::util::MakeTagSetLegal(&tags);
  CHECK(stats_ravlin::util::TagSetIsLegal(tags));
  CHECK(tags.size() == input.size() || tags.size() + 1 == input.size());
  if (was_legal) CHECK(tags == input);

  std::vector<StringPiece> keys, values;
  CHECK(stats_ravlin::util::SplitTrackingTags(StringPiece(tags), &keys, &values));
  CHECK_EQ(keys.size(), values.size());
  std::string joined;
  for (size_t i = 0; i < keys.size(); ++i) {
    stats_ravlin::util::AddTrackingTag(keys[i], values[i], &joined);
  }
  CHECK(joined == tags);
  return 0;
}
