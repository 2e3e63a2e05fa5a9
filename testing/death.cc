#include "testing/death.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "testing/skip.h"

namespace testing {
namespace {

int64_t MonotonicMillis() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Reads whatever is available on fd into out; returns false at end of file.
bool Drain(int fd, std::string* out) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;
  }
}

[[noreturn]] void RunChild(const std::function<void()>& body, int out_fd,
                           int err_fd) {
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  fflush(stdout);
  fflush(stderr);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  close(out_fd);
  close(err_fd);
  body();
  fflush(stdout);
  fflush(stderr);
  _exit(0);
}

}  // namespace

bool ChildResult::died() const {
  if (timed_out || skipped) return false;
  return exited ? exit_code != 0 : signal != 0;
}

std::string ChildResult::Describe() const {
  std::string s;
  if (skipped) {
    s = "child not run";
  } else if (timed_out) {
    s = "child timed out";
  } else if (exited) {
    s = "child exited with " + std::to_string(exit_code);
  } else {
    s = "child killed by signal " + std::to_string(signal) + " (" +
        strsignal(signal) + ")";
  }
  s += "; stderr: \"" + err + "\"";
  return s;
}

ChildResult RunInChild(const std::function<void()>& body, int timeout_seconds) {
#if defined(__SANITIZE_THREAD__)
  (void)body;
  (void)timeout_seconds;
  SkipRestOfTestCase("ThreadSanitizer does not support fork after threads");
  ChildResult result;
  result.skipped = true;
  return result;
#else
  return internal::ForkAndWait(body, timeout_seconds);
#endif
}

namespace internal {

ChildResult ForkAndWait(const std::function<void()>& body, int timeout_seconds) {
  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    perror("RunInChild: pipe2");
    abort();
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    perror("RunInChild: fork");
    abort();
  }
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    RunChild(body, out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Drain reads until the pipe is empty: a child that wrote and then hangs
  // must not block the parent past the time limit.
  fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_streams = 2;
  const int64_t deadline = MonotonicMillis() + int64_t{timeout_seconds} * 1000;
  while (open_streams > 0) {
    int64_t left = deadline - MonotonicMillis();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      perror("RunInChild: poll");
      abort();
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      if (!Drain(fds[i].fd, sinks[i])) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("RunInChild: waitpid");
      abort();
    }
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace internal

bool DiedWith(const ChildResult& result, const std::string& text) {
  return result.died() && result.err.find(text) != std::string::npos;
}

bool ExitedWith(const ChildResult& result, int code, const std::string& text) {
  return !result.timed_out && result.exited && result.exit_code == code &&
         result.err.find(text) != std::string::npos;
}

}  // namespace testing
