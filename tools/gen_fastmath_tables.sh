#!/usr/bin/env bash
# Regenerates util/math/fastmath_tables.cc, the fast exp2/log2 tables, from
# the formulas in util/math/fastmath_generate.cc. Needs g++.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -o "$tmp/gen" \
  "$root/tools/gen_fastmath_tables.cc" "$root/util/math/fastmath_generate.cc" -lm
"$tmp/gen" "$root/util/math/fastmath_tables.cc"
