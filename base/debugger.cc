#include "base/debugger.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/failure_flags.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"

const char kFailureSignalHandlerName[] = "FailureSignalHandler";

namespace {

constexpr int kCommandSize = 1024;

// Expands the tokens of command in place (a kCommandSize buffer). Prints
// the reason and returns false on a bad token or when the result would
// not fit.
bool ExpandTokens(char* command, const char* pid_text, const char* invoker) {
  char exe[32];
  snprintf(exe, sizeof exe, "/proc/%s/exe", pid_text);
  char* p = command;
  while ((p = strchr(p, '%')) != nullptr) {
    const char* replacement;
    switch (p[1]) {
      case '\0':
        fprintf(stderr, "Unexpected trailing '%%'\n");
        return false;
      case '%':
        replacement = "%";
        break;
      case 'f':
        replacement = exe;
        break;
      case 'p':
        replacement = pid_text;
        break;
      case 'w':
        replacement = invoker;
        break;
      default:
        fprintf(stderr, "Unknown token '%%%c'\n", p[1]);
        return false;
    }
    const size_t replacement_len = strlen(replacement);
    const size_t rest_len = strlen(p + 2);
    if ((p - command) + replacement_len + rest_len + 1 > kCommandSize) {
      return false;
    }
    memmove(p + replacement_len, p + 2, rest_len + 1);
    memcpy(p, replacement, replacement_len);
    // Scanning goes on behind the first character of the replacement.
    if (replacement_len > 0) ++p;
  }
  return true;
}

void PollSleep(int ms) { poll(nullptr, 0, ms); }

}  // namespace

bool IsDebuggerAttached() {
  const int fd = open("/proc/self/status", O_RDONLY);
  if (fd < 0) return false;
  // Large enough for the whole head of the file: where "TracerPid:" falls
  // depends on the lengths of the name and ids before it.
  char buf[1024];
  size_t used = 0;
  for (;;) {
    const ssize_t n = read(fd, buf + used, sizeof buf - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += n;
  }
  close(fd);
  buf[used] = '\0';
  const char* tracer = strstr(buf, "TracerPid:\t");
  if (tracer == nullptr) return false;
  tracer += strlen("TracerPid:\t");
  if (*tracer < '0' || *tracer > '9') return false;
  while (*tracer == '0') ++tracer;
  return *tracer >= '1' && *tracer <= '9';
}

void InvokeDebuggerWithCommand(const char* invoker_name, const char* command) {
  const pid_t pid = getpid();
  const pid_t child = fork();
  if (child < 0) {
    perror("fork (debugger)");
    return;
  }
  if (child == 0) {
    const char* shell = getenv("SHELL");
    if (shell == nullptr) shell = "/bin/sh";
    char pid_text[10];
    snprintf(pid_text, sizeof pid_text, "%d", pid);
    char expanded[kCommandSize];
    snprintf(expanded, sizeof expanded, "%s", command);
    if (ExpandTokens(expanded, pid_text, invoker_name)) {
      execl(shell, shell, "-c", expanded, static_cast<char*>(nullptr));
      perror("exec (debugger)");
    }
    _exit(1);
  }
  if (strstr(command, "INVOKE_DEBUGGER_WAIT_FOR_ATTACH=0") != nullptr) return;
  if (!isatty(0)) kill(pid, SIGSTOP);
  int status = 0;
  for (;;) {
    const pid_t result = waitpid(child, &status, WNOHANG);
    VLOG(1) << "child_id " << result << ", exit_status " << status;
    if (result != 0) break;
    PollSleep(100);
    const bool attached = IsDebuggerAttached();
    VLOG(1) << "done " << attached;
    if (attached) return;
  }
  if (status != 0) {
    fprintf(stderr,
            "Debugger (pid=%d) exited with status=%d\n"
            "You have %d seconds to re-attach to pid=%d\n",
            child, status, 60, pid);
    PollSleep(60000);
  }
}

extern "C" void InvokeDebugger(const char* invoker_name) {
  CHECK(invoker_name != NULL);
  if (!FLAGS_debugger_command.empty()) {
    InvokeDebuggerWithCommand(invoker_name, FLAGS_debugger_command.c_str());
    return;
  }
  const char* on_failure = getenv("TAVREL_DEBUG_ON_FAILURE");
  if (on_failure == nullptr || on_failure[0] == '\0') return;
  if (invoker_name != kFailureSignalHandlerName) return;
  char command[kCommandSize];
  snprintf(command, sizeof command, "%s %%f %%p", on_failure);
  InvokeDebuggerWithCommand(invoker_name, command);
}
