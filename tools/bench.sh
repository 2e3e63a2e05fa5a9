#!/usr/bin/env bash
# Builds and runs the benchmarks under bench/. Each prints, per case, our
# figure, the baseline's figure from the same run, and the ratio.
#
#   tools/bench.sh            every benchmark
#   tools/bench.sh sync       only bench/sync_bench
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/build.sh"

shopt -s nullglob
benches=("$root"/build/bench/*_bench)
status=0
for b in "${benches[@]}"; do
  name="$(basename "$b")"
  if [[ $# -gt 0 && "$name" != "$1"* ]]; then continue; fi
  echo "== $name"
  "$b" || status=1
done
exit $status
