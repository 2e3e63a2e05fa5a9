#!/usr/bin/env bash
# Builds and runs the benchmarks under bench/. Each prints, per case, our
# figure, the baseline's figure from the same run, and the ratio.
#
#   tools/bench.sh            every benchmark
#   tools/bench.sh sync       only bench/sync_bench
#   tools/bench.sh --smoke    every benchmark once through, each case with
#                             one operation per side: they must run to the
#                             end and their two sides agree; the figures
#                             mean nothing (CI runs this)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ "${1:-}" == "--smoke" ]]; then
  export QUARROW_BENCH_SMOKE=1
  shift
fi
"$root/tools/build.sh"

shopt -s nullglob
benches=("$root"/build/bench/*_bench)
status=0
for b in "${benches[@]}"; do
  name="$(basename "$b")"
  if [[ $# -gt 0 && "$name" != "$1"* ]]; then continue; fi
  echo "== $name"
  if ! "$b"; then
    echo "bench.sh: $name failed" >&2
    status=1
  fi
done
exit $status
