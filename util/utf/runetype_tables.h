// The generated tables behind the rune classification and case-mapping
// functions of util/utf/utf.h (Unicode 5.0 data; written by
// tools/gen_unicode_tables.sh into runetype_tables.cc). Each table is a
// pointer and an entry count; an empty table is null with count 0.
//
// Layouts: *_ranges and *_alternating of the classes hold (lo, hi) pairs,
// alternating ranges holding only lo, lo+2, ...; *_singletons of the
// classes hold single runes. The case mappings (to*) hold (lo, hi, delta +
// kMappingBias) triples in their ranges and alternating tables and (rune,
// delta + kMappingBias) pairs in their singletons. Every table is sorted
// by its first column.
#ifndef UTIL_UTF_RUNETYPE_TABLES_H_
#define UTIL_UTF_RUNETYPE_TABLES_H_

#include "util/utf/utf.h"

namespace utf_tables {

constexpr Rune kMappingBias = 1 << 20;

#define UTF_TABLE(name)          \
  extern const Rune* const name; \
  extern const int name##_size

UTF_TABLE(space_ranges);
UTF_TABLE(digit_ranges);
UTF_TABLE(alpha_ranges);
UTF_TABLE(alpha_singletons);
UTF_TABLE(upper_ranges);
UTF_TABLE(upper_alternating);
UTF_TABLE(upper_singletons);
UTF_TABLE(lower_ranges);
UTF_TABLE(lower_alternating);
UTF_TABLE(lower_singletons);
UTF_TABLE(title_ranges);
UTF_TABLE(title_alternating);
UTF_TABLE(title_singletons);
UTF_TABLE(ideograph_ranges);
UTF_TABLE(toupper_ranges);
UTF_TABLE(toupper_alternating);
UTF_TABLE(toupper_singletons);
UTF_TABLE(tolower_ranges);
UTF_TABLE(tolower_alternating);
UTF_TABLE(tolower_singletons);
UTF_TABLE(totitle_ranges);
UTF_TABLE(totitle_alternating);
UTF_TABLE(totitle_singletons);

#undef UTF_TABLE

}  // namespace utf_tables

#endif  // UTIL_UTF_RUNETYPE_TABLES_H_
