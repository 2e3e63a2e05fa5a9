#!/usr/bin/env bash
# Regenerates util/random/gaussian_table.cc, the ziggurat table of the
# normal variates, from util/random/gaussian_generate.cc. Needs g++.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" -o "$tmp/gen" \
  "$root/tools/gen_ziggurat_table.cc" "$root/util/random/gaussian_generate.cc" -lm
"$tmp/gen" "$root/util/random/gaussian_table.cc"
