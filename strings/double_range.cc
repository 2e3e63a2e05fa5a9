#include "strings/double_range.h"

#include <assert.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/c_locale.h"

namespace {

// A position in the text and the bytes left (-1: up to the NUL).
struct Cursor {
  const char* p;
  ptrdiff_t len;

  bool AtEnd() const { return len == 0 || *p == '\0'; }
  void Advance(ptrdiff_t n) {
    p += n;
    if (len != -1) len -= n;
  }
  void Back() { Advance(-1); }
};

// The current byte when it is in set (consumed when consume is set); 1 at
// the end of the text when accept_end is set; else 0.
int EatAChar(Cursor* c, const char* set, bool consume, bool accept_end) {
  if (c->AtEnd()) return accept_end ? 1 : 0;
  const char ch = *c->p;
  if (strchr(set, ch) == nullptr) return 0;
  if (consume) c->Advance(1);
  return static_cast<unsigned char>(ch);
}

enum class Bound { kNone, kNumber, kOpen };

// Reads a bound: a number, or "?" when allowed (nothing stored). With
// minus, a leading "-" is consumed and noted and the number read without
// it; with dot, a trailing "." of the number is noted and given back.
Bound EatADouble(Cursor* c, bool allow_unbounded, double* bound, bool* minus, bool* dot) {
  if (c->AtEnd()) return Bound::kNone;
  if (allow_unbounded && *c->p == '?') {
    c->Advance(1);
    return Bound::kOpen;
  }
  if (minus != nullptr) {
    *minus = *c->p == '-';
    if (*minus) {
      if (c->len == 1) return Bound::kNone;
      c->Advance(1);
    }
  }
  if (c->AtEnd() || strchr("-+.0123456789", *c->p) == nullptr) return Bound::kNone;
  std::string counted;
  const char* start = c->p;
  if (c->len != -1) {
    counted.assign(c->p, static_cast<size_t>(c->len));
    start = counted.c_str();
  }
  char* number_end;
  const double value = strtod_l(start, &number_end, base::CLocale());
  ptrdiff_t consumed = number_end - start;
  if (consumed == 0) return Bound::kNone;
  if (dot != nullptr) {
    *dot = number_end[-1] == '.';
    if (*dot) --consumed;
  }
  *bound = value;
  c->Advance(consumed);
  return Bound::kNumber;
}

}  // namespace

bool ParseDoubleRange(const char* text, ptrdiff_t len, const char** end, double* from,
                      double* to, bool* is_currency, const DoubleRangeOptions& opts) {
  assert(len >= -1);
  assert(opts.separators && (*opts.separators != '\0'));
  assert(strpbrk(opts.separators, "+0123456789eE$") == NULL);
  assert(opts.num_required_bounds <= 2);

  const double remembered_from = opts.dont_modify_unbounded ? *from : -HUGE_VAL;
  if (!opts.dont_modify_unbounded) {
    *from = -HUGE_VAL;
    *to = HUGE_VAL;
  }
  if (opts.allow_currency && is_currency != nullptr) *is_currency = false;
  Cursor c{text, len};
  const char* terminators = opts.acceptable_terminators;

  if (opts.allow_comparators && !c.AtEnd() && (*c.p == '<' || *c.p == '>')) {
    double* bound = *c.p == '<' ? to : from;
    c.Advance(1);
    EatAChar(&c, "=", true, false);
    if (opts.allow_currency && EatAChar(&c, "$", true, false) && is_currency != nullptr) {
      *is_currency = true;
    }
    if (EatADouble(&c, opts.allow_unbounded_markers, bound, nullptr, nullptr) == Bound::kNone) {
      return false;
    }
    *end = c.p;
    return EatAChar(&c, terminators, false, opts.null_terminator_ok) != 0;
  }

  // The first bound.
  bool dollar = opts.allow_currency && EatAChar(&c, "$", true, false);
  const bool separators_have_minus = strchr(opts.separators, '-') != nullptr;
  const bool separators_have_dot = strchr(opts.separators, '.') != nullptr;
  const bool use_minus = separators_have_minus && !dollar && opts.num_required_bounds < 2;
  bool minus = false;
  bool dot = false;
  const bool first_read =
      EatADouble(&c, opts.allow_unbounded_markers, from, use_minus ? &minus : nullptr,
                 separators_have_dot ? &dot : nullptr) == Bound::kNumber;
  if (opts.num_required_bounds == 2 && !first_read) return false;
  if (dollar && !first_read) {
    c.Back();
    dollar = false;
  }

  // The separator.
  bool separated = false;
  const int sep = EatAChar(&c, opts.separators, true, false);
  if (sep == '.') {
    if (EatAChar(&c, ".", true, false)) {
      separated = true;
      if (dot) EatAChar(&c, ".", true, false);
    } else if (EatAChar(&c, opts.separators, true, false)) {
      separated = true;
    } else {
      c.Back();
    }
  } else if (sep != 0) {
    separated = true;
  }

  bool currency = dollar;
  if (!separated) {
    if (dot) c.Advance(1);
    if (minus && first_read) {
      *to = *from;
      *from = remembered_from;
    } else if (opts.require_separator ||
               (opts.num_required_bounds >= 1 && !first_read) ||
               opts.num_required_bounds == 2) {
      return false;
    }
  } else {
    if (minus && first_read) *from = -*from;
    const bool second_dollar =
        (dollar || (opts.allow_currency && !first_read)) && EatAChar(&c, "$", true, false);
    const bool second_read =
        EatADouble(&c, opts.allow_unbounded_markers, to, nullptr, nullptr) == Bound::kNumber;
    const uint32 bounds_read = (first_read ? 1 : 0) + (second_read ? 1 : 0);
    if (bounds_read < opts.num_required_bounds) return false;
    if (second_dollar && !second_read) {
      c.Back();
    } else if (second_dollar) {
      currency = true;
    }
  }
  if (currency && is_currency != nullptr) *is_currency = true;

  *end = c.p;
  const int terminator = EatAChar(&c, terminators, false, opts.null_terminator_ok);
  if (terminator == '.') --*end;
  return terminator != 0;
}
