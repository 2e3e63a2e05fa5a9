// The fatal checks of the scheduling code: raw log lines "Check <condition>
// failed: <message>" that name the source and line the system documents
// for each check, so that reports read the same from every build.
#ifndef BASE_SCHEDULING_SCHEDULING_CHECK_H_
#define BASE_SCHEDULING_SCHEDULING_CHECK_H_

#include "base/log_severity.h"
#include "base/macros.h"
#include "base/raw_logging.h"

#define SCHEDULING_CHECK(condition, file, line, message)                       \
  do {                                                                        \
    if (PREDICT_FALSE(!(condition))) {                                        \
      ::base_raw_logging::RawLog(::base_logging::FATAL, file, line,           \
                                 "Check %s failed: %s", #condition, message); \
    }                                                                         \
  } while (0)

#endif  // BASE_SCHEDULING_SCHEDULING_CHECK_H_
