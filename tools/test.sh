#!/usr/bin/env bash
# Builds (through build.sh) and runs every test with ctest.
#
#   tools/test.sh                 normal build in build/
#   tools/test.sh --sanitize      ASan+UBSan build in build-sanitize/
#   tools/test.sh --tsan          ThreadSanitizer build in build-tsan/ (not
#                                 the JVM test: a JVM cannot load it; the
#                                 fork-based tests skip themselves)
#   tools/test.sh [mode] --only a,b   builds and runs only the test
#                                 binaries a_test and b_test
#   tools/test.sh [mode] -R regex     other arguments go to ctest
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
build_args=()
ctest_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir="$root/build-sanitize"
  build_args=(--sanitize)
  shift
  # Fatal signals belong to the system's own failure handler, not ASan's.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
elif [[ "${1:-}" == "--tsan" ]]; then
  build_dir="$root/build-tsan"
  build_args=(--tsan)
  shift
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  ctest_args=(-E '^jvm_(load|signals)$')
fi

if [[ "${1:-}" == "--only" ]]; then
  IFS=, read -ra only <<< "$2"
  shift 2
  for name in "${only[@]}"; do build_args+=(--target "${name}_test"); done
  ctest_args+=(-R "^($(IFS='|'; echo "${only[*]}"))\$")
fi

"$root/tools/build.sh" "${build_args[@]}"

jobs="$(nproc)"
cd "$build_dir"
ctest --output-on-failure --timeout 600 -j "$jobs" "${ctest_args[@]}" "$@"
