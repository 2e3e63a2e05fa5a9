// The task status file: one status text (typically the fatal error of a
// dying process) that a cluster supervisor reads from the directory named
// by the environment variable TAVREL_STATUS_DIR, as <dir>/STATUS. It is
// written under <dir>/STATUS.new and renamed, so a reader never sees it
// half written.
//
//   base::TaskStatus::CreateStatusFile("out of disk\n", false);
//
// May run on the fatal path of any thread: only open, write, close and
// rename, and the debug stack-trace hook. errno is unchanged on return.
#ifndef BASE_AUXILIARY_TASK_STATUS_H_
#define BASE_AUXILIARY_TASK_STATUS_H_

namespace base {

class TaskStatus {
 public:
  // Writes text (unchanged, no newline added), followed with
  // emit_stack_link by a link to the current stack trace. True on success,
  // and when TAVREL_STATUS_DIR is unset (nothing is written then).
  static bool CreateStatusFile(const char* text, bool emit_stack_link);

  // Appends ' <a href="<link>"><b>stack trace</b></a>' to fd when a debug
  // stack-trace hook is registered (base/debug_writers.h); the hook writes
  // the link for the caller's stack. Nothing without a hook.
  static void RunSymbolizeUrlEmitter(int fd);
};

}  // namespace base

#endif  // BASE_AUXILIARY_TASK_STATUS_H_
