#include "thread/threadlogger.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "base/commandlineflags.h"
#include "base/condition.h"
#include "base/condvar.h"
#include "base/log_severity.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/tavrel_initializer.h"
#include "thread/thread.h"
#include "thread/thread_options.h"
#include "thread/threadlogger_buffer.h"

DECLARE_bool(threaded_logging);
DECLARE_int32(logbuflevel);
DECLARE_bool(silent_init);

namespace threadlogger {
namespace {

// One queued command; the message bytes follow it in the buffer.
struct Header {
  base::Logger* logger;
  bool flush;
  time_t timestamp;
  int32 message_len;
};

Mutex pending_lock(base::LINKER_INITIALIZED);
CondVar wait_nonempty(base::LINKER_INITIALIZED);
CondVar wait_flusher(base::LINKER_INITIALIZED);
SimpleBuffer* pending_commands = nullptr;  // guarded by pending_lock
int64 flushes_requested = 0;               // guarded by pending_lock
int64 flushes_done = 0;                    // guarded by pending_lock

Mutex enable_lock(base::LINKER_INITIALIZED);
int end_severity = 0;            // guarded by enable_lock
int end_severity_requested = 0;  // guarded by enable_lock
bool module_initializer_called = false;

// The consumer: hands every queued command to its logger, in order.
class LoggingThread : public Thread {
 public:
  LoggingThread() : Thread(thread::Options(), "Logger") {}

  void Run() override {
    pending_lock.Lock();
    for (;;) {
      const char* h = pending_commands->Read(sizeof(Header));
      if (h == nullptr) {
        wait_flusher.WaitWithTimeout(&pending_lock, int64_t{1000});
        while ((h = pending_commands->Read(sizeof(Header))) == nullptr) {
          wait_nonempty.Wait(&pending_lock);
        }
      }
      Header header;
      memcpy(&header, h, sizeof header);
      const char* message = "";
      if (header.message_len > 0) {
        while ((message = pending_commands->Read(header.message_len)) == nullptr) {
          wait_nonempty.Wait(&pending_lock);
        }
      }
      pending_lock.Unlock();
      if (header.flush && header.message_len == 0) {
        header.logger->Flush();
      } else {
        header.logger->Write(header.flush, header.timestamp, message, header.message_len);
      }
      pending_lock.Lock();
      if (header.flush) ++flushes_done;
    }
  }
};

struct FlushTarget {
  int64 requested;
};

bool FlushDone(FlushTarget* target) { return flushes_done >= target->requested; }

void FlushAtExit() {
  if (FLAGS_threaded_logging) FlushLogFiles(base_logging::INFO);
}

// Creates the buffer and starts the logging thread, once.
void StartModule() {
  {
    MutexLock lock(&pending_lock);
    if (pending_commands != nullptr) return;
    pending_commands = new SimpleBuffer;
  }
  atexit(&FlushAtExit);
  (new LoggingThread)->Start();
}

}  // namespace

void EnableThreadedLogging(int severity) {
  MutexLock lock(&enable_lock);
  FLAGS_threaded_logging = true;
  const int level = std::min(3, std::max(static_cast<int>(FLAGS_logbuflevel), severity));
  end_severity_requested = std::max(end_severity_requested, level + 1);
  StartModule();
  if (module_initializer_called && end_severity < end_severity_requested) {
    if (!FLAGS_silent_init) {
      LOG(INFO) << "Enabling threaded logging for severity "
                << GetLogSeverityName(end_severity_requested - 1);
    }
    for (int s = end_severity; s < end_severity_requested; ++s) {
      base::SetLogger(s, new ThreadLogWrapper(base::GetLogger(s)));
    }
    end_severity = end_severity_requested;
  }
}

ThreadLogWrapper::~ThreadLogWrapper() {}

void ThreadLogWrapper::Write(bool force_flush, time_t timestamp, const char* message,
                             int message_len) {
  CHECK(message_len >= 0);
  const int len = std::min(message_len, kMaxLogLength);
  MutexLock lock(&pending_lock);
  const Header header = {logger_, force_flush, timestamp, len};
  pending_commands->Write(&header, sizeof header);
  if (len > 0) pending_commands->Write(message, len);
  wait_nonempty.Signal();
  if (force_flush) {
    FlushTarget target = {++flushes_requested};
    wait_flusher.Signal();
    if (len == 0) pending_lock.Await(Condition(&FlushDone, &target));
  }
}

void ThreadLogWrapper::Flush() { Write(true, 0, "", 0); }

uint32 ThreadLogWrapper::LogSize() {
  MutexLock lock(&pending_lock);
  return logger_->LogSize();
}

}  // namespace threadlogger

REGISTER_MODULE_INITIALIZER(threadlogger, {
  {
    MutexLock lock(&threadlogger::enable_lock);
    threadlogger::module_initializer_called = true;
  }
  if (FLAGS_threaded_logging) threadlogger::EnableThreadedLogging(1);
});
