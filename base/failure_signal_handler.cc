#include "base/failure_signal_handler.h"

bool suppress_sigabort_trace = false;
