// A recursive-descent parser over the mangled text. Every production takes
// the parser state and either consumes its text and appends its output, or
// fails and leaves the state exactly as it found it: it copies the whole
// state first and copies it back to undo. Undoing therefore also undoes
// the output, the nesting and any overflow of an abandoned alternative.

#include "base/demangle.h"

#include <stddef.h>

namespace {

// How deep the recursive productions may nest, and how many times they
// may run in one call, before the name is given up. Real symbols stay far
// below both; the bounds keep hostile input from exhausting a signal stack
// or spending exponential time in the backtracking.
const int kMaxRecursionDepth = 64;
const int kMaxSteps = 1 << 17;

// Lives outside the copied state so that backtracking does not refund it.
struct Budget {
  int depth;
  int steps;
};

struct AbbrevPair {
  const char* abbrev;
  const char* real_name;
};

const AbbrevPair kOperatorList[] = {
    {"nw", "new"},     {"na", "new[]"},   {"dl", "delete"}, {"da", "delete[]"},
    {"ps", "+"},       {"ng", "-"},       {"ad", "&"},      {"de", "*"},
    {"co", "~"},       {"pl", "+"},       {"mi", "-"},      {"ml", "*"},
    {"dv", "/"},       {"rm", "%"},       {"an", "&"},      {"or", "|"},
    {"eo", "^"},       {"aS", "="},       {"pL", "+="},     {"mI", "-="},
    {"mL", "*="},      {"dV", "/="},      {"rM", "%="},     {"aN", "&="},
    {"oR", "|="},      {"eO", "^="},      {"ls", "<<"},     {"rs", ">>"},
    {"lS", "<<="},     {"rS", ">>="},     {"eq", "=="},     {"ne", "!="},
    {"lt", "<"},       {"gt", ">"},       {"le", "<="},     {"ge", ">="},
    {"nt", "!"},       {"aa", "&&"},      {"oo", "||"},     {"pp", "++"},
    {"mm", "--"},      {"cm", ","},       {"pm", "->*"},    {"pt", "->"},
    {"cl", "()"},      {"ix", "[]"},      {"qu", "?"},      {"st", "sizeof"},
    {"sz", "sizeof"},  {nullptr, nullptr},
};

const AbbrevPair kBuiltinTypeList[] = {
    {"v", "void"},        {"w", "wchar_t"},
    {"b", "bool"},        {"c", "char"},
    {"a", "signed char"}, {"h", "unsigned char"},
    {"s", "short"},       {"t", "unsigned short"},
    {"i", "int"},         {"j", "unsigned int"},
    {"l", "long"},        {"m", "unsigned long"},
    {"x", "long long"},   {"y", "unsigned long long"},
    {"n", "__int128"},    {"o", "unsigned __int128"},
    {"f", "float"},       {"d", "double"},
    {"e", "long double"}, {"g", "__float128"},
    {"z", "ellipsis"},    {nullptr, nullptr},
};

const AbbrevPair kSubstitutionList[] = {
    {"St", ""},         {"Sa", "allocator"}, {"Sb", "basic_string"},
    {"Ss", "string"},   {"Si", "istream"},   {"So", "ostream"},
    {"Sd", "iostream"}, {nullptr, nullptr},
};

// The parser state; productions copy it by value to backtrack.
struct State {
  const char* input_pos;  // next unparsed character
  char* out_pos;          // next write position
  const char* out_start;
  const char* out_limit;  // one past the buffer
  const char* last_name;  // the last identifier-like output, for ctors/dtors
  int last_name_len;
  short nest_level;       // -1 outside a nested name
  bool append_enabled;
  bool out_overflow;
  Budget* budget;         // shared by all copies
};

// Counts one entry into a recursive production; false (the production then
// fails) when the recursion or the total work went over its bound.
class DepthGuard {
 public:
  explicit DepthGuard(State* state) : budget_(state->budget) {
    ++budget_->depth;
    ++budget_->steps;
  }
  ~DepthGuard() { --budget_->depth; }
  bool ok() const {
    return budget_->depth <= kMaxRecursionDepth && budget_->steps <= kMaxSteps;
  }

 private:
  Budget* const budget_;
};

int StrLen(const char* str) {
  int len = 0;
  while (str[len] != '\0') ++len;
  return len;
}

// Whether at least n characters remain before the NUL.
bool AtLeastNumCharsRemaining(const char* str, int n) {
  for (int i = 0; i < n; ++i) {
    if (str[i] == '\0') return false;
  }
  return true;
}

bool StrPrefix(const char* str, const char* prefix) {
  int i = 0;
  while (str[i] != '\0' && prefix[i] != '\0' && str[i] == prefix[i]) ++i;
  return prefix[i] == '\0';
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ".<letters>.<digits>" groups up to the end, as the compiler appends to
// the names of cloned functions.
bool IsFunctionCloneSuffix(const char* str) {
  int i = 0;
  while (str[i] != '\0') {
    if (str[i] != '.' || !IsAlpha(str[i + 1])) return false;
    i += 2;
    while (IsAlpha(str[i])) ++i;
    if (str[i] != '.' || !IsDigit(str[i + 1])) return false;
    i += 2;
    while (IsDigit(str[i])) ++i;
  }
  return true;
}

void InitState(State* state, const char* mangled, char* out, int out_size,
               Budget* budget) {
  state->input_pos = mangled;
  state->out_pos = out;
  state->out_start = out;
  state->out_limit = out + out_size;
  state->last_name = nullptr;
  state->last_name_len = -1;
  state->nest_level = -1;
  state->append_enabled = true;
  state->out_overflow = false;
  state->budget = budget;
}

bool ParseOneCharToken(State* state, const char c) {
  if (state->input_pos[0] == c) {
    ++state->input_pos;
    return true;
  }
  return false;
}

bool ParseTwoCharToken(State* state, const char* two_chars) {
  if (state->input_pos[0] == two_chars[0] && state->input_pos[1] == two_chars[1]) {
    state->input_pos += 2;
    return true;
  }
  return false;
}

bool ParseCharClass(State* state, const char* char_class) {
  const char c = state->input_pos[0];
  if (c == '\0') return false;
  for (const char* p = char_class; *p != '\0'; ++p) {
    if (c == *p) {
      ++state->input_pos;
      return true;
    }
  }
  return false;
}

bool Optional(bool) { return true; }

typedef bool (*ParseFunc)(State*);

bool OneOrMore(ParseFunc parse_func, State* state) {
  if (parse_func(state)) {
    while (parse_func(state)) {
    }
    return true;
  }
  return false;
}

bool ZeroOrMore(ParseFunc parse_func, State* state) {
  while (parse_func(state)) {
  }
  return true;
}

// Always keeps room for the NUL; sets out_overflow when a character does
// not fit. The source may lie earlier in the output buffer itself (the
// name a constructor repeats): it is read only while it stays behind the
// write position.
void Append(State* state, const char* str, const int length) {
  for (int i = 0; i < length; ++i) {
    if (state->out_pos + 1 < state->out_limit) {
      *state->out_pos = str[i];
      ++state->out_pos;
    } else {
      state->out_overflow = true;
      break;
    }
  }
  if (!state->out_overflow) *state->out_pos = '\0';
}

void MaybeAppendWithLength(State* state, const char* str, const int length) {
  if (!state->append_enabled || length <= 0) return;
  // "operator<" followed by "<>" reads "operator< <>".
  if (str[0] == '<' && state->out_pos > state->out_start && state->out_pos[-1] == '<') {
    Append(state, " ", 1);
  }
  if (IsAlpha(str[0]) || str[0] == '_') {
    state->last_name = state->out_pos;
    state->last_name_len = length;
  }
  Append(state, str, length);
}

bool MaybeAppend(State* state, const char* const str) {
  MaybeAppendWithLength(state, str, StrLen(str));
  return true;
}

bool EnterNestedName(State* state) {
  state->nest_level = 0;
  return true;
}

bool LeaveNestedName(State* state, short prev_value) {
  state->nest_level = prev_value;
  return true;
}

bool DisableAppend(State* state) {
  state->append_enabled = false;
  return true;
}

bool RestoreAppend(State* state, bool prev_value) {
  state->append_enabled = prev_value;
  return true;
}

void MaybeIncreaseNestLevel(State* state) {
  if (state->nest_level > -1) ++state->nest_level;
}

void MaybeAppendSeparator(State* state) {
  if (state->nest_level >= 1) MaybeAppend(state, "::");
}

void MaybeCancelLastSeparator(State* state) {
  if (state->nest_level >= 1 && state->append_enabled &&
      state->out_pos - 2 >= state->out_start) {
    state->out_pos -= 2;
    *state->out_pos = '\0';
  }
}

bool IdentifierIsAnonymousNamespace(State* state, int length) {
  return length > 11 && StrPrefix(state->input_pos, "_GLOBAL__N_");
}

bool ParseMangledName(State* state);
bool ParseEncoding(State* state);
bool ParseName(State* state);
bool ParseUnscopedName(State* state);
bool ParseUnscopedTemplateName(State* state);
bool ParseNestedName(State* state);
bool ParsePrefix(State* state);
bool ParseUnqualifiedName(State* state);
bool ParseSourceName(State* state);
bool ParseLocalSourceName(State* state);
bool ParseNumber(State* state, int* number_out);
bool ParseFloatNumber(State* state);
bool ParseSeqId(State* state);
bool ParseIdentifier(State* state, int length);
bool ParseOperatorName(State* state);
bool ParseSpecialName(State* state);
bool ParseCallOffset(State* state);
bool ParseNVOffset(State* state);
bool ParseVOffset(State* state);
bool ParseCtorDtorName(State* state);
bool ParseType(State* state);
bool ParseCVQualifiers(State* state);
bool ParseBuiltinType(State* state);
bool ParseFunctionType(State* state);
bool ParseBareFunctionType(State* state);
bool ParseClassEnumType(State* state);
bool ParseArrayType(State* state);
bool ParsePointerToMemberType(State* state);
bool ParseTemplateParam(State* state);
bool ParseTemplateTemplateParam(State* state);
bool ParseTemplateArgs(State* state);
bool ParseTemplateArg(State* state);
bool ParseExpression(State* state);
bool ParseExprPrimary(State* state);
bool ParseLocalName(State* state);
bool ParseDiscriminator(State* state);
bool ParseSubstitution(State* state);

// <mangled-name> ::= _Z <encoding>
bool ParseMangledName(State* state) {
  State copy = *state;
  if (ParseTwoCharToken(state, "_Z") && ParseEncoding(state)) return true;
  *state = copy;
  return false;
}

// <encoding> ::= <(function) name> <bare-function-type>
//            ::= <(data) name>
//            ::= <special-name>
bool ParseEncoding(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  State copy = *state;
  if (ParseName(state) && ParseBareFunctionType(state)) return true;
  *state = copy;
  if (ParseName(state) || ParseSpecialName(state)) return true;
  *state = copy;
  return false;
}

// <name> ::= <nested-name>
//        ::= <unscoped-template-name> <template-args>
//        ::= <unscoped-name>
//        ::= <local-name>
bool ParseName(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  if (ParseNestedName(state) || ParseLocalName(state)) return true;
  State copy = *state;
  if (ParseUnscopedTemplateName(state) && ParseTemplateArgs(state)) return true;
  *state = copy;
  if (ParseUnscopedName(state)) return true;
  *state = copy;
  return false;
}

// <unscoped-name> ::= <unqualified-name>
//                 ::= St <unqualified-name>
bool ParseUnscopedName(State* state) {
  if (ParseUnqualifiedName(state)) return true;
  State copy = *state;
  if (ParseTwoCharToken(state, "St") && MaybeAppend(state, "std::") &&
      ParseUnqualifiedName(state)) {
    return true;
  }
  *state = copy;
  return false;
}

// <unscoped-template-name> ::= <unscoped-name>
//                          ::= <substitution>
bool ParseUnscopedTemplateName(State* state) {
  return ParseUnscopedName(state) || ParseSubstitution(state);
}

// <nested-name> ::= N [<CV-qualifiers>] <prefix> <unqualified-name> E
bool ParseNestedName(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'N') && EnterNestedName(state) &&
      Optional(ParseCVQualifiers(state)) && ParsePrefix(state) &&
      LeaveNestedName(state, copy.nest_level) && ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  return false;
}

// The components of a nested name, "::" between them; template arguments
// attach to the component before them.
bool ParsePrefix(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  bool has_something = false;
  for (;;) {
    MaybeAppendSeparator(state);
    if (ParseTemplateParam(state) || ParseSubstitution(state) ||
        ParseUnscopedName(state)) {
      has_something = true;
      MaybeIncreaseNestLevel(state);
      continue;
    }
    MaybeCancelLastSeparator(state);
    if (has_something && ParseTemplateArgs(state)) return ParsePrefix(state);
    break;
  }
  return true;
}

// <unqualified-name> ::= <operator-name>
//                    ::= <ctor-dtor-name>
//                    ::= <source-name>
//                    ::= <local-source-name>
bool ParseUnqualifiedName(State* state) {
  return ParseOperatorName(state) || ParseCtorDtorName(state) ||
         ParseSourceName(state) || ParseLocalSourceName(state);
}

// <source-name> ::= <positive length number> <identifier>
bool ParseSourceName(State* state) {
  State copy = *state;
  int length = -1;
  if (ParseNumber(state, &length) && ParseIdentifier(state, length)) return true;
  *state = copy;
  return false;
}

// <local-source-name> ::= L <source-name> [<discriminator>]
bool ParseLocalSourceName(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'L') && ParseSourceName(state) &&
      Optional(ParseDiscriminator(state))) {
    return true;
  }
  *state = copy;
  return false;
}

// <number> ::= [n] <non-negative decimal integer>. A value that does not
// fit in 32 bits fails.
bool ParseNumber(State* state, int* number_out) {
  const State copy = *state;
  int sign = 1;
  if (ParseOneCharToken(state, 'n')) sign = -1;
  const char* p = state->input_pos;
  int number = 0;
  for (; IsDigit(*p); ++p) {
    const int digit = *p - '0';
    if (number > (2147483647 - digit) / 10) {
      *state = copy;
      return false;
    }
    number = number * 10 + digit;
  }
  if (p == state->input_pos) {
    *state = copy;
    return false;
  }
  state->input_pos = p;
  if (number_out != nullptr) *number_out = number * sign;
  return true;
}

// Hexadecimal digits in lower case, as floating-point literals are written.
bool ParseFloatNumber(State* state) {
  const char* p = state->input_pos;
  for (; IsDigit(*p) || (*p >= 'a' && *p <= 'f'); ++p) {
  }
  if (p == state->input_pos) return false;
  state->input_pos = p;
  return true;
}

// <seq-id> ::= <0-9A-Z>+
bool ParseSeqId(State* state) {
  const char* p = state->input_pos;
  for (; IsDigit(*p) || (*p >= 'A' && *p <= 'Z'); ++p) {
  }
  if (p == state->input_pos) return false;
  state->input_pos = p;
  return true;
}

// The identifier of a source name, length characters.
bool ParseIdentifier(State* state, int length) {
  if (length < 0 || !AtLeastNumCharsRemaining(state->input_pos, length)) return false;
  if (IdentifierIsAnonymousNamespace(state, length)) {
    MaybeAppend(state, "(anonymous namespace)");
  } else {
    MaybeAppendWithLength(state, state->input_pos, length);
  }
  state->input_pos += length;
  return true;
}

// <operator-name> ::= nw, and other two letter cases
//                 ::= cv <type>  # (cast)
//                 ::= v  <digit> <source-name> # vendor extended operator
bool ParseOperatorName(State* state) {
  if (!AtLeastNumCharsRemaining(state->input_pos, 2)) return false;
  State copy = *state;
  if (ParseTwoCharToken(state, "cv") && MaybeAppend(state, "operator ") &&
      EnterNestedName(state) && ParseType(state) &&
      LeaveNestedName(state, copy.nest_level)) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'v') && ParseCharClass(state, "0123456789") &&
      ParseSourceName(state)) {
    return true;
  }
  *state = copy;
  // Operators are two letters, the first one in lower case.
  if (!(IsLower(state->input_pos[0]) && IsAlpha(state->input_pos[1]))) return false;
  for (const AbbrevPair* p = kOperatorList; p->abbrev != nullptr; ++p) {
    if (state->input_pos[0] == p->abbrev[0] && state->input_pos[1] == p->abbrev[1]) {
      MaybeAppend(state, "operator");
      if (IsLower(*p->real_name)) MaybeAppend(state, " ");  // "operator new"
      MaybeAppend(state, p->real_name);
      state->input_pos += 2;
      return true;
    }
  }
  return false;
}

// Virtual tables, type information, guard variables and thunks print as
// the type or name they belong to.
bool ParseSpecialName(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'T') && ParseCharClass(state, "VTIS") && ParseType(state)) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "Tc") && ParseCallOffset(state) && ParseCallOffset(state) &&
      ParseEncoding(state)) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "GV") && ParseName(state)) return true;
  *state = copy;
  if (ParseOneCharToken(state, 'T') && ParseCallOffset(state) && ParseEncoding(state)) {
    return true;
  }
  *state = copy;
  // Construction virtual tables: the type after the number prints nothing.
  if (ParseTwoCharToken(state, "TC") && ParseType(state) && ParseNumber(state, nullptr) &&
      ParseOneCharToken(state, '_') && DisableAppend(state) && ParseType(state)) {
    RestoreAppend(state, copy.append_enabled);
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'T') && ParseCharClass(state, "FJ") && ParseType(state)) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "GR") && ParseName(state)) return true;
  *state = copy;
  if (ParseTwoCharToken(state, "GA") && ParseEncoding(state)) return true;
  *state = copy;
  if (ParseOneCharToken(state, 'T') && ParseCharClass(state, "hv") && ParseCallOffset(state) &&
      ParseEncoding(state)) {
    return true;
  }
  *state = copy;
  return false;
}

// <call-offset> ::= h <nv-offset> _
//               ::= v <v-offset> _
bool ParseCallOffset(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'h') && ParseNVOffset(state) && ParseOneCharToken(state, '_')) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'v') && ParseVOffset(state) && ParseOneCharToken(state, '_')) {
    return true;
  }
  *state = copy;
  return false;
}

// <nv-offset> ::= <(offset) number>
bool ParseNVOffset(State* state) { return ParseNumber(state, nullptr); }

// <v-offset>  ::= <(offset) number> _ <(virtual offset) number>
bool ParseVOffset(State* state) {
  State copy = *state;
  if (ParseNumber(state, nullptr) && ParseOneCharToken(state, '_') &&
      ParseNumber(state, nullptr)) {
    return true;
  }
  *state = copy;
  return false;
}

// <ctor-dtor-name> ::= C1 | C2 | C3
//                  ::= D0 | D1 | D2
// Both repeat the last name output.
bool ParseCtorDtorName(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'C') && ParseCharClass(state, "123")) {
    const char* const prev_name = state->last_name;
    const int prev_name_length = state->last_name_len;
    MaybeAppendWithLength(state, prev_name, prev_name_length);
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'D') && ParseCharClass(state, "012")) {
    const char* const prev_name = state->last_name;
    const int prev_name_length = state->last_name_len;
    MaybeAppend(state, "~");
    MaybeAppendWithLength(state, prev_name, prev_name_length);
    return true;
  }
  *state = copy;
  return false;
}

// Qualifiers, pointers and references print nothing of their own.
bool ParseType(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  State copy = *state;
  if (ParseCVQualifiers(state) && ParseType(state)) return true;
  *state = copy;
  if (ParseCharClass(state, "OPRCG") && ParseType(state)) return true;
  *state = copy;
  if (ParseTwoCharToken(state, "Dp") && ParseType(state)) return true;
  *state = copy;
  if (ParseOneCharToken(state, 'D') && ParseCharClass(state, "tT") && ParseExpression(state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'U') && ParseSourceName(state) && ParseType(state)) return true;
  *state = copy;
  if (ParseBuiltinType(state) || ParseFunctionType(state) || ParseClassEnumType(state) ||
      ParseArrayType(state) || ParsePointerToMemberType(state) || ParseSubstitution(state)) {
    return true;
  }
  if (ParseTemplateTemplateParam(state) && ParseTemplateArgs(state)) return true;
  *state = copy;
  if (ParseTemplateParam(state)) return true;
  *state = copy;
  return false;
}

// <CV-qualifiers> ::= [r] [V] [K]; at least one.
bool ParseCVQualifiers(State* state) {
  int num_cv_qualifiers = 0;
  num_cv_qualifiers += ParseOneCharToken(state, 'r');
  num_cv_qualifiers += ParseOneCharToken(state, 'V');
  num_cv_qualifiers += ParseOneCharToken(state, 'K');
  return num_cv_qualifiers > 0;
}

// <builtin-type> ::= v, etc.
//                ::= u <source-name>
bool ParseBuiltinType(State* state) {
  for (const AbbrevPair* p = kBuiltinTypeList; p->abbrev != nullptr; ++p) {
    if (state->input_pos[0] == p->abbrev[0]) {
      MaybeAppend(state, p->real_name);
      ++state->input_pos;
      return true;
    }
  }
  State copy = *state;
  if (ParseOneCharToken(state, 'u') && ParseSourceName(state)) return true;
  *state = copy;
  return false;
}

// <function-type> ::= F [Y] <bare-function-type> E
bool ParseFunctionType(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'F') && Optional(ParseOneCharToken(state, 'Y')) &&
      ParseBareFunctionType(state) && ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  return false;
}

// <bare-function-type> ::= <(signature) type>+; prints "()".
bool ParseBareFunctionType(State* state) {
  State copy = *state;
  DisableAppend(state);
  if (OneOrMore(ParseType, state)) {
    RestoreAppend(state, copy.append_enabled);
    MaybeAppend(state, "()");
    return true;
  }
  *state = copy;
  return false;
}

// <class-enum-type> ::= <name>
bool ParseClassEnumType(State* state) { return ParseName(state); }

// <array-type> ::= A <(positive dimension) number> _ <(element) type>
//              ::= A [<(dimension) expression>] _ <(element) type>
bool ParseArrayType(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'A') && ParseNumber(state, nullptr) &&
      ParseOneCharToken(state, '_') && ParseType(state)) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'A') && Optional(ParseExpression(state)) &&
      ParseOneCharToken(state, '_') && ParseType(state)) {
    return true;
  }
  *state = copy;
  return false;
}

// <pointer-to-member-type> ::= M <(class) type> <(member) type>
bool ParsePointerToMemberType(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'M') && ParseType(state) && ParseType(state)) return true;
  *state = copy;
  return false;
}

// <template-param> ::= T_
//                  ::= T <parameter-2 non-negative number> _
bool ParseTemplateParam(State* state) {
  if (ParseTwoCharToken(state, "T_")) {
    MaybeAppend(state, "?");
    return true;
  }
  State copy = *state;
  if (ParseOneCharToken(state, 'T') && ParseNumber(state, nullptr) &&
      ParseOneCharToken(state, '_')) {
    MaybeAppend(state, "?");
    return true;
  }
  *state = copy;
  return false;
}

// <template-template-param> ::= <template-param>
//                           ::= <substitution>
bool ParseTemplateTemplateParam(State* state) {
  return ParseTemplateParam(state) || ParseSubstitution(state);
}

// <template-args> ::= I <template-arg>+ E; prints "<>".
bool ParseTemplateArgs(State* state) {
  State copy = *state;
  DisableAppend(state);
  if (ParseOneCharToken(state, 'I') && OneOrMore(ParseTemplateArg, state) &&
      ParseOneCharToken(state, 'E')) {
    RestoreAppend(state, copy.append_enabled);
    MaybeAppend(state, "<>");
    return true;
  }
  *state = copy;
  return false;
}

// <template-arg>  ::= <type>
//                 ::= <expr-primary>
//                 ::= I <template-arg>* E        # argument pack
//                 ::= J <template-arg>* E        # argument pack
//                 ::= X <expression> E
bool ParseTemplateArg(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  State copy = *state;
  if (ParseCharClass(state, "IJ") && ZeroOrMore(ParseTemplateArg, state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  if (ParseType(state) || ParseExprPrimary(state)) return true;
  *state = copy;
  if (ParseOneCharToken(state, 'X') && ParseExpression(state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  return false;
}

// <expression> ::= <template-param>
//              ::= <expr-primary>
//              ::= <unary, binary or trinary operator-name> <expression>...
//              ::= st <type>
//              ::= sr <type> <unqualified-name> <template-args>
//              ::= sr <type> <unqualified-name>
// The operator table carries no arity: three, two and one operands are
// tried in turn.
bool ParseExpression(State* state) {
  DepthGuard guard(state);
  if (!guard.ok()) return false;
  if (ParseTemplateParam(state) || ParseExprPrimary(state)) return true;
  State copy = *state;
  if (ParseOperatorName(state) && ParseExpression(state) && ParseExpression(state) &&
      ParseExpression(state)) {
    return true;
  }
  *state = copy;
  if (ParseOperatorName(state) && ParseExpression(state) && ParseExpression(state)) {
    return true;
  }
  *state = copy;
  if (ParseOperatorName(state) && ParseExpression(state)) return true;
  *state = copy;
  if ((ParseTwoCharToken(state, "st") || ParseTwoCharToken(state, "sp")) && ParseType(state)) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "sr") && ParseType(state) && ParseUnqualifiedName(state) &&
      ParseTemplateArgs(state)) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "sr") && ParseType(state) && ParseUnqualifiedName(state)) {
    return true;
  }
  *state = copy;
  return false;
}

// <expr-primary> ::= L <type> <(value) number> E
//                ::= L <type> <(value) float> E
//                ::= L <mangled-name> E
//                ::= LZ <encoding> E
bool ParseExprPrimary(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'L') && ParseType(state) && ParseNumber(state, nullptr) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'L') && ParseType(state) && ParseFloatNumber(state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'L') && ParseMangledName(state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  if (ParseTwoCharToken(state, "LZ") && ParseEncoding(state) &&
      ParseOneCharToken(state, 'E')) {
    return true;
  }
  *state = copy;
  return false;
}

// <local-name> := Z <(function) encoding> E <(entity) name> [<discriminator>]
//              := Z <(function) encoding> E s [<discriminator>]
bool ParseLocalName(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, 'Z') && ParseEncoding(state) &&
      ParseOneCharToken(state, 'E') && MaybeAppend(state, "::") && ParseName(state) &&
      Optional(ParseDiscriminator(state))) {
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'Z') && ParseEncoding(state) &&
      ParseTwoCharToken(state, "Es") && Optional(ParseDiscriminator(state))) {
    return true;
  }
  *state = copy;
  return false;
}

// <discriminator> := _ <(non-negative) number>
bool ParseDiscriminator(State* state) {
  State copy = *state;
  if (ParseOneCharToken(state, '_') && ParseNumber(state, nullptr)) return true;
  *state = copy;
  return false;
}

// <substitution> ::= S_
//                ::= S <seq-id> _
//                ::= St, etc.
bool ParseSubstitution(State* state) {
  if (ParseTwoCharToken(state, "S_")) {
    MaybeAppend(state, "?");
    return true;
  }
  State copy = *state;
  if (ParseOneCharToken(state, 'S') && ParseSeqId(state) && ParseOneCharToken(state, '_')) {
    MaybeAppend(state, "?");
    return true;
  }
  *state = copy;
  if (ParseOneCharToken(state, 'S')) {
    for (const AbbrevPair* p = kSubstitutionList; p->abbrev != nullptr; ++p) {
      if (state->input_pos[0] == p->abbrev[1]) {
        MaybeAppend(state, "std");
        if (p->real_name[0] != '\0') {
          MaybeAppend(state, "::");
          MaybeAppend(state, p->real_name);
        }
        ++state->input_pos;
        return true;
      }
    }
  }
  *state = copy;
  return false;
}

// The whole input: a mangled name, then nothing, a clone suffix (dropped)
// or a symbol version (kept as it stands).
bool ParseTopLevelMangledName(State* state) {
  if (!ParseMangledName(state)) return false;
  if (state->input_pos[0] == '\0') return true;
  if (IsFunctionCloneSuffix(state->input_pos)) return true;
  if (state->input_pos[0] == '@') {
    MaybeAppend(state, state->input_pos);
    return true;
  }
  return false;
}

}  // namespace

bool Demangle(const char* mangled, char* out, int out_size) {
  if (out_size <= 0) return false;
  Budget budget = {0, 0};
  State state;
  InitState(&state, mangled, out, out_size, &budget);
  if (!ParseTopLevelMangledName(&state) || state.out_overflow) return false;
  // Accepted input that produced no text still leaves an empty string.
  if (state.out_pos == state.out_start) *state.out_pos = '\0';
  return true;
}
