// Progress lines and the task status file.
//
//   StatusMessage(5, 20);   // INFO "STATUS: 5 of 20"; with the flag
//                           // status_messages_to_status_file also the
//                           // status file "5 of 20 (25.0%)\n"
//   PELQStatusMessage("Killed by signal 9!");
//
// Thread-safe.
#ifndef BASE_STATUS_MESSAGE_H_
#define BASE_STATUS_MESSAGE_H_

#include "base/integral_types.h"

// Logs "STATUS: <done> of <total>" and the memory footprint at INFO, writes
// the status file when the flag status_messages_to_status_file is set, and
// flushes the log files.
void StatusMessage(int64 done, int64 total);

// Writes text as the task's status file (base/auxiliary/task_status.h);
// when that fails, a WARNING "Couldn't write status file, msg: <text>" with
// the errno text.
void PELQStatusMessage(const char* text);

#endif  // BASE_STATUS_MESSAGE_H_
