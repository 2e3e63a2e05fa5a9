// Facts about the process and the machine, read once and cached where
// reading is costly.
#ifndef BASE_SYSINFO_H_
#define BASE_SYSINFO_H_

// The calling thread's kernel thread id, from the gettid system call, or
// getpid() when that fails. Async-signal-safe.
int GetTID();

#endif  // BASE_SYSINFO_H_
