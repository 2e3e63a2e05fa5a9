#include "base/failure_flags.h"

#include <limits>

#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_env.h"

DEFINE_bool(infinite_loop_on_signal, false,
            "On a fatal signal, print the stack and wait forever for a "
            "debugger instead of dying");
DEFINE_bool(suppress_failure_output, false,
            "On a fatal signal, do not log registers, stack contents, the "
            "stacks of other threads or the event buffer");
DEFINE_string(debugger_command, "",
              "Command run when a debugger is invoked; %p is the process "
              "id, %f the executable, %w the invoker, %% a percent sign");
DEFINE_bool(syslog_on_core_dump, false,
            "Send one line to syslog when dying by a signal");
DEFINE_bool(syslog_on_start, true,
            "syslog() on program start-up.  We collect these logs to "
            "identify used (vs obsolete) binaries");
DEFINE_bool(alarm_on_failure, true,
            "Guard the failure handler with alarms so that it cannot hang");
DEFINE_int32(stacktrace_timeout, 300,
             "Seconds allowed for dumping the stacks of all threads on a "
             "failure");
DEFINE_int32(coredump_timeout, 300,
             "Seconds allowed for writing a core file on a failure");
DEFINE_bool(test_indicate_sighandler_done, false,
            "Print a line to stderr when the failure handler has finished");
DEFINE_bool(userspace_coredumper,
            BoolFromEnv("TAVREL_ALLOW_USERSPACE_COREDUMPS", true),
            "Write the core of a failing process with the user-space core "
            "writer");
DEFINE_int32(userspace_coredumper_limit_mb, -1,
             "Largest core the user-space writer may write, in MiB; -1 "
             "obeys the core-size limit");
DEFINE_string(userspace_coredumper_pattern, "@core",
              "Where the user-space writer puts a core: '@' and the name of "
              "an abstract socket of a core-collecting daemon, or a path "
              "pattern");
DEFINE_uint64(userspace_coredumper_max_dirty_bytes, 0,
              "When non-zero, the core writer syncs the file every this "
              "many bytes");
DEFINE_bool(allow_kernel_coredumps,
            BoolFromEnv("TAVREL_ALLOW_KERNEL_COREDUMPS", true),
            "Leave the kernel's core-size limit in force");
DEFINE_bool(userspace_coredumper_file_includes_pid, false,
            "Deprecated: with an empty pattern the core file is named with "
            "the thread id");

namespace {

bool ValidateMaxDirtyBytes(const char*, uint64 value) {
  return value <= std::numeric_limits<size_t>::max();
}

const bool max_dirty_bytes_validator_registered = RegisterFlagValidator(
    &FLAGS_userspace_coredumper_max_dirty_bytes, &ValidateMaxDirtyBytes);

}  // namespace
