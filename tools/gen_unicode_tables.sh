#!/usr/bin/env bash
# Regenerates the committed Unicode tables from the installed ICU:
#   util/utf/runetype_tables.cc              (rune classes, case mappings)
#   util/regexp/rgx/unicode_casefold_tables.cc (case-folding orbits)
#   util/utf8/internal/utf8tables.cc          (UTF-8 state tables)
#   util/utf8/internal/testdata/utf8tables_test.inc (their test forms)
# Needs g++ and libicu-dev (tools/build.sh installs both).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -o "$tmp/gen" \
  "$root/tools/gen_unicode_tables.cc" "$root/tools/gen_utf8_state_tables.cc" \
  $(pkg-config --cflags --libs icu-uc)
"$tmp/gen" runetype "$root/util/utf/runetype_tables.cc"
"$tmp/gen" casefold "$root/util/regexp/rgx/unicode_casefold_tables.cc"
"$tmp/gen" utf8states "$root/util/utf8/internal/utf8tables.cc"
"$tmp/gen" utf8states_test "$root/util/utf8/internal/testdata/utf8tables_test.inc"
