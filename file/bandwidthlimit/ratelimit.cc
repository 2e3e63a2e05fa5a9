#include "file/bandwidthlimit/ratelimit.h"

#include "base/commandlineflags.h"

DEFINE_int64(copy_bwlimit, 0,
             "Limit copy transfer rate.  In KB/s, so '500' means 500 KB/s. A value of <=0 is "
             "ignored.");
