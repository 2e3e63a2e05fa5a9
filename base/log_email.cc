#include "base/log_email.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/commandlineflags_argv.h"
#include "base/log_destination.h"
#include "base/logging.h"
#include "base/shell_escape.h"
#include "base/strerror.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"

DEFINE_string(alsologtoemail, "",
              "log messages go to these email addresses in addition to "
              "logfiles (deprecated)");
DEFINE_int32(logemaillevel, 999,
             "Email log messages logged at this level or higher (0 means "
             "email all; 3 means email FATAL only; ...) (deprecated)");
DEFINE_string(logmailer, "/bin/mail", "Mailer used to send logging email");

namespace {

// Blocks SIGPIPE in the calling thread for its lifetime, so that a mail
// program that exits before reading the body cannot end the process; a
// SIGPIPE raised meanwhile is taken off the thread before the old mask
// returns. Other threads and the signal's disposition are left alone.
class ScopedSigpipeBlock {
 public:
  ScopedSigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~ScopedSigpipeBlock() {
    if (!sigismember(&old_, SIGPIPE)) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  ScopedSigpipeBlock(const ScopedSigpipeBlock&) = delete;
  ScopedSigpipeBlock& operator=(const ScopedSigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
};

}  // namespace

bool SendEmail(const char* dest, const char* subject, const char* body) {
  return SendEmailInternal(dest, subject, body, true);
}

bool SendEmailInternal(const char* dest, const char* subject, const char* body,
                       bool use_logging) {
  if (dest == nullptr || dest[0] == '\0') return false;
  if (subject == nullptr) subject = "";
  if (use_logging) {
    VLOG(1) << "Trying to send TITLE:" << subject << " BODY:" << (body != nullptr ? body : "")
            << " to " << dest;
  } else {
    fprintf(stderr, "Trying to send TITLE: %s BODY: %s to %s\n", subject,
            body != nullptr ? body : "", dest);
  }
  const std::string command = StringPrintf("%s -s%s %s", FLAGS_logmailer.c_str(),
                                           ShellEscape(subject).c_str(),
                                           ShellEscape(dest).c_str());
  if (use_logging) VLOG(4) << "Mailing command: " << command;

  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) {
    if (use_logging) {
      LOG(ERROR) << "Unable to send mail to " << dest;
    } else {
      fprintf(stderr, "Unable to send mail to %s\n", dest);
    }
    return false;
  }
  bool ok;
  {
    ScopedSigpipeBlock no_sigpipe;
    if (body != nullptr) fwrite(body, 1, strlen(body), pipe);
    ok = pclose(pipe) != -1;
  }
  if (!ok) {
    const std::string error = StrError(errno);
    if (use_logging) {
      LOG(ERROR) << "Problems sending mail to " << dest << ": " << error;
    } else {
      fprintf(stderr, "Problems sending mail to %s: %s\n", dest, error.c_str());
    }
  }
  return ok;
}

namespace base_logging {

void LogDestination::MaybeLogToEmail(LogSeverity severity, const char* text, size_t length) {
  if (OnlyLogToStderr() || severity < FLAGS_logemaillevel) return;
  const std::string subject =
      StringPrintf("[LOG] %s: %s", LogSeverityNames[severity], ProgramInvocationShortName());
  std::string body = hostname();
  body += "\n\n";
  body.append(text, length);
  // Not through the log: a mail failure must not loop back into logging.
  SendEmailInternal(FLAGS_alsologtoemail.c_str(), subject.c_str(), body.c_str(), false);
}

}  // namespace base_logging
