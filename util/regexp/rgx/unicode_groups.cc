// The Perl and POSIX named classes of the parser.
#include "util/regexp/rgx/parse_state.h"

namespace rgx {

namespace {

const URange16 code_digit[] = {{0x30, 0x39}};
const URange16 code_space[] = {{0x09, 0x0a}, {0x0c, 0x0d}, {0x20, 0x20}};
const URange16 code_word[] = {
    {0x30, 0x39}, {0x41, 0x5a}, {0x5f, 0x5f}, {0x61, 0x7a}};

const URange16 code_alnum[] = {{0x30, 0x39}, {0x41, 0x5a}, {0x61, 0x7a}};
const URange16 code_alpha[] = {{0x41, 0x5a}, {0x61, 0x7a}};
const URange16 code_ascii[] = {{0x00, 0x7f}};
const URange16 code_blank[] = {{0x09, 0x09}, {0x20, 0x20}};
const URange16 code_cntrl[] = {{0x00, 0x1f}, {0x7f, 0x7f}};
const URange16 code_graph[] = {{0x21, 0x7e}};
const URange16 code_lower[] = {{0x61, 0x7a}};
const URange16 code_print[] = {{0x20, 0x7e}};
const URange16 code_punct[] = {
    {0x21, 0x2f}, {0x3a, 0x40}, {0x5b, 0x60}, {0x7b, 0x7e}};
const URange16 code_posix_space[] = {{0x09, 0x0d}, {0x20, 0x20}};
const URange16 code_upper[] = {{0x41, 0x5a}};
const URange16 code_xdigit[] = {{0x30, 0x39}, {0x41, 0x46}, {0x61, 0x66}};

#define GROUP16(name, sign, ranges) \
  { name, sign, ranges, static_cast<int>(sizeof(ranges) / sizeof(ranges[0])), nullptr, 0 }

const UGroup* LookupGroup(StringPiece name, const UGroup* groups, int ngroups) {
  for (int i = 0; i < ngroups; i++) {
    if (StringPiece(groups[i].name) == name) return &groups[i];
  }
  return nullptr;
}

}  // namespace

const UGroup perl_groups[] = {
    GROUP16("\\d", +1, code_digit), GROUP16("\\D", -1, code_digit),
    GROUP16("\\s", +1, code_space), GROUP16("\\S", -1, code_space),
    GROUP16("\\w", +1, code_word),  GROUP16("\\W", -1, code_word),
};
const int num_perl_groups = 6;

const UGroup posix_groups[] = {
    GROUP16("[:alnum:]", +1, code_alnum),  GROUP16("[:^alnum:]", -1, code_alnum),
    GROUP16("[:alpha:]", +1, code_alpha),  GROUP16("[:^alpha:]", -1, code_alpha),
    GROUP16("[:ascii:]", +1, code_ascii),  GROUP16("[:^ascii:]", -1, code_ascii),
    GROUP16("[:blank:]", +1, code_blank),  GROUP16("[:^blank:]", -1, code_blank),
    GROUP16("[:cntrl:]", +1, code_cntrl),  GROUP16("[:^cntrl:]", -1, code_cntrl),
    GROUP16("[:digit:]", +1, code_digit),  GROUP16("[:^digit:]", -1, code_digit),
    GROUP16("[:graph:]", +1, code_graph),  GROUP16("[:^graph:]", -1, code_graph),
    GROUP16("[:lower:]", +1, code_lower),  GROUP16("[:^lower:]", -1, code_lower),
    GROUP16("[:print:]", +1, code_print),  GROUP16("[:^print:]", -1, code_print),
    GROUP16("[:punct:]", +1, code_punct),  GROUP16("[:^punct:]", -1, code_punct),
    GROUP16("[:space:]", +1, code_posix_space),
    GROUP16("[:^space:]", -1, code_posix_space),
    GROUP16("[:upper:]", +1, code_upper),  GROUP16("[:^upper:]", -1, code_upper),
    GROUP16("[:word:]", +1, code_word),    GROUP16("[:^word:]", -1, code_word),
    GROUP16("[:xdigit:]", +1, code_xdigit),
    GROUP16("[:^xdigit:]", -1, code_xdigit),
};
const int num_posix_groups = 28;

#undef GROUP16

const UGroup* LookupPerlGroup(StringPiece name) {
  return LookupGroup(name, perl_groups, num_perl_groups);
}

const UGroup* LookupPosixGroup(StringPiece name) {
  return LookupGroup(name, posix_groups, num_posix_groups);
}

}  // namespace rgx
