#!/usr/bin/env bash
# Starts the process inside a real JVM (through a test JNI library) and
# checks that the JVM keeps the signals it raises for itself, with the
# thread watchers, the threaded logger and the CPU profiler running, while
# a fault in native code gets the crash report and ends the process. The
# start-up with default flags also runs the module initializers that probe
# the kernel (the IPv6 check), which must let the JVM go on.
#   jvm_signals_test.sh <javac> <java> <SignalsInJvm.java> <test library>
set -euo pipefail
javac="$1"; java="$2"; source="$3"; library="$4"

work="$(mktemp -d "${TEST_TMPDIR:-/tmp}/jvm_signals.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$javac" -d "$work" "$source"

# A sanitizer build needs its runtime loaded before the JVM starts.
asan="$(ldd "$library" | awk '/libasan/ {print $3}')"
if [[ -n "$asan" ]]; then
  export LD_PRELOAD="$asan"
  export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:allow_user_segv_handler=1:use_sigaltstack=0"
fi

status=0
fail() { echo "FAILED: $*"; status=1; }

# Runs one JVM: run <name> <mode>; its outputs land in $work/<name>.*
run() {
  local name="$1" mode="$2"
  mkdir -p "$work/$name.logs"
  set +e
  (cd "$work" && exec "$java" -Xshare:off -XX:ErrorFile="$work/$name.hs_err" -cp "$work" \
     SignalsInJvm "$library" "$mode" "$work/$name.prof" --log_dir="$work/$name.logs" \
     --syslog_on_start=false --userspace_coredumper=false --watch_pthread_manager=true \
     --watch_thread_liveness=true --threaded_logging=true) >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  set -e
}

run survive survive
if [[ "$(cat "$work/survive.status")" != 0 ]] || ! grep -qx survived "$work/survive.out"; then
  fail "the JVM did not survive its own signals (status $(cat "$work/survive.status"))"
  cat "$work/survive.out" "$work/survive.err"
elif grep -q '^\*\*\* ' "$work/survive.err"; then
  fail "a crash report while the JVM handled its own signals"
  cat "$work/survive.err"
fi
if [[ ! -s "$work/survive.prof" ]]; then
  fail "the CPU profiler wrote no profile in the JVM"
fi
# grep reads the files itself: under pipefail, "cat | grep -q" fails
# whenever grep stops at its match before cat has written everything.
for line in "line 4 from a thread in a JVM" "logged 5 lines from a thread in a JVM"; do
  if ! grep -qsF -- "$line" "$work/survive.logs"/*; then
    fail "'$line' did not reach the log"
  fi
done

# Start-up ran every module initializer with its default flags, the kernel
# IPv6 check among them (its socket probes inside the JVM), and went on
# without that check's fatal message or its loopback warning.
for text in "Failed to create an AF_INET6 socket" "does not have an IPv6 loopback interface"; do
  if grep -qsF -- "$text" "$work/survive.err" "$work/survive.logs"/*; then
    fail "start-up in the JVM reported: $text"
  fi
done

# No core file from the deliberate fault.
ulimit -c 0
run fault fault
fault_status="$(cat "$work/fault.status")"
err="$work/fault.err"
first="$(grep -m1 '^\*\*\* ' "$err" || true)"
if [[ "$first" != "*** SIGSEGV (@0x10), see "*" received by PID "*"; stack trace: ***" ]]; then
  fail "no crash report line: '$first'"
fi
if ! grep -q '^PC: @ .*NativeFaultAt0x10' "$err"; then
  fail "the PC line does not name the faulting function"
fi
# The JVM's handler was there first: after the report, the core step hands
# it the real signal, and it decides. It names our faulting function (so it
# got the real signal information and context) and ends the process by
# SIGABRT.
if [[ "$fault_status" != 134 ]]; then
  fail "the native fault ended the process with status $fault_status, not by SIGABRT"
fi
if ! grep -q 'NativeFaultAt0x10' "$work/fault.hs_err" 2>/dev/null; then
  fail "the JVM's handler did not get the fault's signal information"
fi
if [[ $status != 0 ]]; then
  echo "--- fault run (status $fault_status):"
  cat "$work/fault.out" "$err"
fi
exit $status
