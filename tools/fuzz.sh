#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang 14, ASan+UBSan, in
# build-fuzz/) and runs them.
#
#   tools/fuzz.sh --ci               every target for 10 seconds, as many at
#                                    once as there are cores; non-zero when
#                                    any of them crashes, leaks, hangs or
#                                    trips a sanitizer
#   tools/fuzz.sh NAME [--minutes N] one target (fuzz/NAME_fuzzer.cc) for N
#                                    minutes (default 1)
#   tools/fuzz.sh NAME -- ARGS...    the target alone with libFuzzer's
#                                    arguments, e.g. a failing input to replay
#   tools/fuzz.sh --build            only build every target
#   tools/fuzz.sh --seeds            rewrite the seeds fuzz/seeds.cc makes
#
# Each target starts from its seeds in fuzz/corpus/NAME/ and keeps what it
# finds in build-fuzz/corpus/NAME/; a failing input is written to
# build-fuzz/artifacts/NAME/ and its log to build-fuzz/logs/NAME.log.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-fuzz"

usage() {
  sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

all_names() {
  local f
  for f in "$root"/fuzz/*_fuzzer.cc; do
    f="$(basename "$f")"
    echo "${f%_fuzzer.cc}"
  done
}

# run NAME SECONDS [libFuzzer arguments...]: runs one target, its output
# into its log; returns the target's status.
run() {
  local name="$1" seconds="$2"
  shift 2
  local corpus="$out/corpus/$name" artifacts="$out/artifacts/$name"
  mkdir -p "$corpus" "$artifacts" "$out/logs"
  local seeds=()
  if [[ -d "$root/fuzz/corpus/$name" ]]; then seeds=("$root/fuzz/corpus/$name"); fi
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}" \
    "$out/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$@" "$corpus" "${seeds[@]}" >"$out/logs/$name.log" 2>&1
}

# report NAME STATUS: one line per target, and the log's end on failure.
report() {
  local name="$1" status="$2" runs
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$name.log" |
          grep -o '[0-9]*$' || true)"
  if [[ $status -eq 0 ]]; then
    printf '%-24s ok, %s runs\n' "$name" "${runs:-?}"
  else
    printf '%-24s FAILED (status %d); log %s\n' "$name" "$status" "$out/logs/$name.log"
    tail -n 60 "$out/logs/$name.log" | sed 's/^/    /'
  fi
}

if [[ $# -eq 0 ]]; then usage; fi

case "$1" in
  --build)
    "$root/tools/build.sh" --fuzz --target fuzzers
    ;;
  --seeds)
    "$root/tools/build.sh" --fuzz --target fuzz_seeds
    "$out/fuzz/fuzz_seeds" "$root/fuzz/corpus"
    ;;
  --ci)
    "$root/tools/build.sh" --fuzz --target fuzzers
    seconds="${QUARROW_FUZZ_SECONDS:-10}"
    jobs="$(nproc)"
    declare -A running=()  # pid -> target
    failed=0
    # Waits for one target to end and reports it.
    reap() {
      local pid status=0
      wait -n -p pid || status=$?
      report "${running[$pid]}" "$status"
      if [[ $status -ne 0 ]]; then failed=1; fi
      unset "running[$pid]"
    }
    for name in $(all_names); do
      while (( ${#running[@]} >= jobs )); do reap; done
      run "$name" "$seconds" &
      running[$!]="$name"
    done
    while (( ${#running[@]} > 0 )); do reap; done
    exit $failed
    ;;
  -*)
    usage
    ;;
  *)
    name="$1"
    shift
    if [[ ! -f "$root/fuzz/${name}_fuzzer.cc" ]]; then
      echo "fuzz.sh: no target $name; there are: $(all_names | tr '\n' ' ')" >&2
      exit 2
    fi
    "$root/tools/build.sh" --fuzz --target "${name}_fuzzer"
    if [[ "${1:-}" == "--" ]]; then
      shift
      exec "$out/fuzz/${name}_fuzzer" "$@"
    fi
    minutes=1
    if [[ "${1:-}" == "--minutes" && $# -eq 2 ]]; then
      minutes="$2"
    elif [[ $# -gt 0 ]]; then
      usage
    fi
    status=0
    run "$name" $((minutes * 60)) || status=$?
    report "$name" "$status"
    exit $status
    ;;
esac
