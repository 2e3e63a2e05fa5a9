#include "base/log_destination.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/atomicops.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_env.h"
#include "base/init_tavrel.h"

DEFINE_bool(logtostderr, BoolFromEnv("TAVREL_LOGTOSTDERR", false),
            "log messages go to stderr instead of logfiles");
DEFINE_bool(alsologtostderr, BoolFromEnv("TAVREL_ALSOLOGTOSTDERR", false),
            "log messages go to stderr in addition to logfiles");
DEFINE_int32(stderrthreshold,
             getenv("VOSK_TASK_HANDLE") != nullptr ? base_logging::FATAL
                                                   : base_logging::ERROR,
             "log messages at or above this level are copied to stderr in "
             "addition to logfiles.  This flag obsoletes --alsologtostderr.");
DECLARE_bool(silent_init);

namespace base_logging {

bool OnlyLogToStderr() { return FLAGS_logtostderr || !FlagsParsed(); }

void WriteToStderr(const char* text, size_t length) { fwrite(text, 1, length, stderr); }

void LogDestination::MaybeLogToStderr(LogSeverity severity, const char* text,
                                      size_t length) {
  if (FLAGS_silent_init && severity == INFO) return;
  if (!FlagsParsed()) {
    static Atomic32 warned = 0;
    if (base::subtle::NoBarrier_AtomicExchange(&warned, 1) == 0) {
      static const char kWarning[] =
          "WARNING: Logging before InitTavrel() is written to STDERR\n";
      WriteToStderr(kWarning, sizeof kWarning - 1);
    }
  }
  WriteToStderr(text, length);
}

}  // namespace base_logging
