#!/usr/bin/env bash
# Compiles the loader class and loads each deliverable into a real JVM.
#   jvm_load_test.sh <javac> <java> <LoadLibraries.java> <library>...
set -euo pipefail
javac="$1"; java="$2"; source="$3"; shift 3

work="$(mktemp -d "${TEST_TMPDIR:-/tmp}/jvm_load.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$javac" -d "$work" "$source"

# A sanitizer build needs its runtime loaded before the JVM starts; the
# JVM's own deliberate SIGSEGVs must stay the JVM's.
preload=""
for lib in "$@"; do
  asan="$(ldd "$lib" | awk '/libasan/ {print $3}')"
  if [[ -n "$asan" ]]; then preload="$asan"; fi
done
if [[ -n "$preload" ]]; then
  export LD_PRELOAD="$preload"
  export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0"
fi

"$java" -Xshare:off -cp "$work" LoadLibraries "$@"
