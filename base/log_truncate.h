// Cutting a log file that another process (or this one, through its
// redirected stdout and stderr) keeps open down to its last part, in
// place, so that the writer's descriptor stays valid.
//
//   TruncateLogFile("/var/log/server.out", 1 << 30, 1 << 20);
//
// Problems are logged at ERROR and leave the file as it was at that point.
#ifndef BASE_LOG_TRUNCATE_H_
#define BASE_LOG_TRUNCATE_H_

#include "base/integral_types.h"

// When the regular file at path is larger than limit and than keep bytes,
// moves its last keep bytes to its start and cuts it there. A symlink is
// followed only under /proc/self/fd/.
void TruncateLogFile(const char* path, int64 limit, int64 keep);

// TruncateLogFile of the process's stdout and stderr, each with the limit
// max_log_size MB and keeping 1 MiB.
void TruncateStdoutStderr();

#endif  // BASE_LOG_TRUNCATE_H_
