// Bracket expressions, POSIX class names, Perl class escapes and Unicode
// class escapes. The members of Unicode properties and scripts come from
// ICU's set support.

#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "util/regexp/rgx/char_class.h"
#include "util/regexp/rgx/parse_state.h"
#include "util/regexp/rgx/regexp.h"
#include "util/utf/utf.h"

namespace rgx {

void AddUGroup(CharClassBuilder* cc, const UGroup* g, int sign,
               Regexp::ParseFlags parse_flags) {
  if (sign == +1) {
    for (int i = 0; i < g->nr16; i++) {
      cc->AddRangeFlags(g->r16[i].lo, g->r16[i].hi, parse_flags);
    }
    for (int i = 0; i < g->nr32; i++) {
      cc->AddRangeFlags(g->r32[i].lo, g->r32[i].hi, parse_flags);
    }
    return;
  }

  if (parse_flags & Regexp::FoldCase) {
    // The complement must leave out every case variant of the members:
    // build the folded group, then add its negation.
    CharClassBuilder ccb1;
    AddUGroup(&ccb1, g, +1, parse_flags);
    // AddRangeFlags would cut \n; put it in so that negating takes it out.
    const bool cutnl = !(parse_flags & Regexp::ClassNL) ||
                       (parse_flags & Regexp::NeverNL);
    if (cutnl) ccb1.AddRange('\n', '\n');
    ccb1.Negate();
    cc->AddCharClass(&ccb1);
    return;
  }

  // The gaps between the group's ranges.
  int next = 0;
  for (int i = 0; i < g->nr16; i++) {
    if (next < g->r16[i].lo) cc->AddRangeFlags(next, g->r16[i].lo - 1, parse_flags);
    next = g->r16[i].hi + 1;
  }
  for (int i = 0; i < g->nr32; i++) {
    if (next < g->r32[i].lo) cc->AddRangeFlags(next, g->r32[i].lo - 1, parse_flags);
    next = g->r32[i].hi + 1;
  }
  if (next <= Runemax) cc->AddRangeFlags(next, Runemax, parse_flags);
}

const UGroup* MaybeParsePerlCCEscape(StringPiece* s,
                                     Regexp::ParseFlags parse_flags) {
  if (!(parse_flags & Regexp::PerlClasses)) return nullptr;
  if (s->size() < 2 || (*s)[0] != '\\') return nullptr;
  const UGroup* g = LookupPerlGroup(StringPiece(s->data(), 2));
  if (g == nullptr) return nullptr;
  s->remove_prefix(2);
  return g;
}

SubParseResult ParseUnicodeGroup(StringPiece* s, Regexp::ParseFlags parse_flags,
                                 CharClassBuilder* cc, RegexpStatus* status) {
  if (!(parse_flags & Regexp::UnicodeGroups)) return kSubParseNone;
  if (s->size() < 2 || (*s)[0] != '\\') return kSubParseNone;
  Rune c = (*s)[1];
  if (c != 'p' && c != 'P') return kSubParseNone;

  int sign = c == 'P' ? -1 : +1;
  StringPiece seq = *s;  // \p{Greek} or \pL
  StringPiece name;      // Greek or L
  s->remove_prefix(2);   // '\\', 'p'
  if (StringPieceToRune(&c, s, status) < 0) return kSubParseFailed;
  if (c != '{') {
    // The name is the single rune just read.
    const char* p = seq.data() + 2;
    name = StringPiece(p, s->data() - p);
  } else {
    const StringPiece::size_type end = s->find('}', 0);
    if (end == StringPiece::npos) {
      if (!IsValidUTF8(seq, status)) return kSubParseFailed;
      status->set_code(kRegexpBadCharRange);
      status->set_error_arg(seq);
      return kSubParseFailed;
    }
    name = StringPiece(s->data(), end);
    s->remove_prefix(end + 1);  // through '}'
    if (!IsValidUTF8(name, status)) return kSubParseFailed;
  }

  // From here on the argument of errors is the escape itself.
  seq = StringPiece(seq.data(), s->data() - seq.data());

  if (!name.empty() && name[0] == '^') {
    sign = -sign;
    name.remove_prefix(1);
  }

  std::string pattern = "\\p{";
  pattern.append(name.data(), name.size());
  pattern.append("}");
  UErrorCode icu_status = U_ZERO_ERROR;
  const icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), icu_status);
  if (U_FAILURE(icu_status)) {
    status->set_code(kRegexpBadCharRange);
    status->set_error_arg(seq);
    return kSubParseFailed;
  }

  std::vector<URange32> ranges(set.getRangeCount());
  for (size_t i = 0; i < ranges.size(); i++) {
    ranges[i].lo = set.getRangeStart(static_cast<int32_t>(i));
    ranges[i].hi = set.getRangeEnd(static_cast<int32_t>(i));
  }
  const UGroup g = {"", +1, nullptr, 0, ranges.data(),
                    static_cast<int>(ranges.size())};
  AddUGroup(cc, &g, sign, parse_flags);
  return kSubParseDone;
}

SubParseResult ParseCCName(StringPiece* s, Regexp::ParseFlags parse_flags,
                           CharClassBuilder* cc, RegexpStatus* status) {
  const char* p = s->data();
  const char* ep = s->data() + s->size();
  if (ep - p < 2 || p[0] != '[' || p[1] != ':') return kSubParseNone;

  // The first ":]" after "[:"; without one the '[' is an ordinary member.
  const char* q;
  for (q = p + 2; q <= ep - 2 && (*q != ':' || *(q + 1) != ']'); q++) {
  }
  if (q > ep - 2) return kSubParseNone;

  q += 2;
  const StringPiece name(p, q - p);
  const UGroup* g = LookupPosixGroup(name);
  if (g == nullptr) {
    status->set_code(kRegexpBadCharRange);
    status->set_error_arg(name);
    return kSubParseFailed;
  }
  s->remove_prefix(name.size());
  AddUGroup(cc, g, g->sign, parse_flags);
  return kSubParseDone;
}

bool Regexp::ParseState::ParseCCCharacter(StringPiece* s, Rune* rp,
                                          StringPiece whole_class,
                                          RegexpStatus* status) {
  if (s->empty()) {
    status->set_code(kRegexpMissingBracket);
    status->set_error_arg(whole_class);
    return false;
  }
  // Escapes; the Perl class escapes cannot end ranges.
  if ((*s)[0] == '\\') return ParseEscape(s, rp, status, rune_max_);
  return StringPieceToRune(rp, s, status) >= 0;
}

bool Regexp::ParseState::ParseCCRange(StringPiece* s, RuneRange* rr,
                                      StringPiece whole_class,
                                      RegexpStatus* status) {
  const StringPiece os = *s;
  if (!ParseCCCharacter(s, &rr->lo, whole_class, status)) return false;
  // [a-] holds a and -.
  if (s->size() >= 2 && (*s)[0] == '-' && (*s)[1] != ']') {
    s->remove_prefix(1);  // '-'
    if (!ParseCCCharacter(s, &rr->hi, whole_class, status)) return false;
    if (rr->hi < rr->lo) {
      status->set_code(kRegexpBadCharRange);
      status->set_error_arg(StringPiece(os.data(), s->data() - os.data()));
      return false;
    }
  } else {
    rr->hi = rr->lo;
  }
  return true;
}

bool Regexp::ParseState::ParseCharClass(StringPiece* s, Regexp** out_re,
                                        RegexpStatus* status) {
  const StringPiece whole_class = *s;
  if (s->empty() || (*s)[0] != '[') {
    status->set_code(kRegexpInternalError);
    status->set_error_arg(StringPiece());
    return false;
  }

  bool negated = false;
  Regexp* re = new Regexp(kRegexpCharClass, flags_ & ~FoldCase);
  re->ccb_ = new CharClassBuilder;
  s->remove_prefix(1);  // '['
  if (!s->empty() && (*s)[0] == '^') {
    s->remove_prefix(1);
    negated = true;
    if (!(flags_ & ClassNL) || (flags_ & NeverNL)) {
      // In now, so that negating leaves it out.
      re->ccb_->AddRange('\n', '\n');
    }
  }

  bool first = true;  // a ']' right after '[' or '[^' is a member
  while (!s->empty() && ((*s)[0] != ']' || first)) {
    // Without Perl extensions a '-' is a member only first or last.
    if ((*s)[0] == '-' && !first && !(flags_ & PerlX) &&
        (s->size() == 1 || (*s)[1] != ']')) {
      StringPiece t = *s;
      t.remove_prefix(1);  // '-'
      Rune r;
      const int n = StringPieceToRune(&r, &t, status);
      if (n < 0) {
        re->Decref();
        return false;
      }
      status->set_code(kRegexpBadCharRange);
      status->set_error_arg(StringPiece(s->data(), 1 + n));
      re->Decref();
      return false;
    }
    first = false;

    if (s->size() > 2 && (*s)[0] == '[' && (*s)[1] == ':') {
      const SubParseResult r = ParseCCName(s, flags_, re->ccb_, status);
      if (r == kSubParseDone) continue;
      if (r == kSubParseFailed) {
        re->Decref();
        return false;
      }
    }

    if (s->size() > 2 && (*s)[0] == '\\' && ((*s)[1] == 'p' || (*s)[1] == 'P')) {
      const SubParseResult r = ParseUnicodeGroup(s, flags_, re->ccb_, status);
      if (r == kSubParseDone) continue;
      if (r == kSubParseFailed) {
        re->Decref();
        return false;
      }
    }

    const UGroup* g = MaybeParsePerlCCEscape(s, flags_);
    if (g != nullptr) {
      AddUGroup(re->ccb_, g, g->sign, flags_);
      continue;
    }

    RuneRange rr;
    if (!ParseCCRange(s, &rr, whole_class, status)) {
      re->Decref();
      return false;
    }
    // A newline written explicitly stays in the class (unless NeverNL).
    re->ccb_->AddRangeFlags(rr.lo, rr.hi, flags_ | ClassNL);
  }

  if (s->empty()) {
    status->set_code(kRegexpMissingBracket);
    status->set_error_arg(whole_class);
    re->Decref();
    return false;
  }
  s->remove_prefix(1);  // ']'

  if (negated) re->ccb_->Negate();
  *out_re = re;
  return true;
}

}  // namespace rgx
