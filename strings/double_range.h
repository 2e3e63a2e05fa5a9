// Reading numeric ranges written by people: "3-5", "3..5", "$10-$20",
// ">=7", "-5" (up to 5), "?-9". Options say which forms are allowed.
//
//   DoubleRangeOptions opts;
//   opts.separators = "-";
//   opts.null_terminator_ok = true;
//   double from, to;
//   const char* end;
//   ParseDoubleRange("3-5", -1, &end, &from, &to, nullptr, opts);
//
// Pure function; any thread.
#ifndef STRINGS_DOUBLE_RANGE_H_
#define STRINGS_DOUBLE_RANGE_H_

#include <stddef.h>

#include "base/integral_types.h"

// Filled by the caller.
struct DoubleRangeOptions {
  // Bytes that may separate the bounds; non-empty, none of "+0123456789eE$".
  const char* separators = nullptr;
  // A text without a separator is refused (a leading "-" before a lone
  // number counts as one).
  bool require_separator = false;
  // Bytes that may follow the range; tested, not consumed.
  const char* acceptable_terminators = "";
  // The end of the text is an acceptable terminator.
  bool null_terminator_ok = false;
  // "?" may stand for an open bound.
  bool allow_unbounded_markers = false;
  // How many bounds (0 to 2) must be given as numbers.
  uint32 num_required_bounds = 0;
  // Open bounds keep the caller's values instead of -inf and +inf.
  bool dont_modify_unbounded = false;
  // "$" may precede either bound.
  bool allow_currency = false;
  // "<", "<=", ">" and ">=" before one bound.
  bool allow_comparators = false;
};

// Reads a range from text (len bytes, or up to its NUL when len is -1).
// On success *end points just after the range. The outputs may hold a
// first bound when the parse then fails. is_currency may be null.
bool ParseDoubleRange(const char* text, ptrdiff_t len, const char** end, double* from,
                      double* to, bool* is_currency, const DoubleRangeOptions& opts);

#endif  // STRINGS_DOUBLE_RANGE_H_
