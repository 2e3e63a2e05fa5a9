// The flags of the failure path: what the crash report contains, how long
// it may take, and where a core goes (the flags that choose which signal
// handlers to install are in base/signal_handler_switch.h). Read them
// through FLAGS_<name> like any flag; the handler and the process-state
// unit read them while a failure is handled.
#ifndef BASE_FAILURE_FLAGS_H_
#define BASE_FAILURE_FLAGS_H_

#include "base/commandlineflags_declare.h"

DECLARE_bool(infinite_loop_on_signal);
DECLARE_bool(suppress_failure_output);
DECLARE_string(debugger_command);
DECLARE_bool(syslog_on_core_dump);
DECLARE_bool(syslog_on_start);
DECLARE_bool(alarm_on_failure);
DECLARE_int32(stacktrace_timeout);
DECLARE_int32(coredump_timeout);
DECLARE_bool(test_indicate_sighandler_done);
DECLARE_bool(userspace_coredumper);
DECLARE_int32(userspace_coredumper_limit_mb);
DECLARE_string(userspace_coredumper_pattern);
DECLARE_uint64(userspace_coredumper_max_dirty_bytes);
DECLARE_bool(allow_kernel_coredumps);
DECLARE_bool(userspace_coredumper_file_includes_pid);

#endif  // BASE_FAILURE_FLAGS_H_
