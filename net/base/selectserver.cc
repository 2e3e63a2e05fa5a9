#include "net/base/selectserver.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "base/callback.h"
#include "base/callback_factories.h"
#include "base/condition.h"
#include "base/cycleclock.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/rate_limited_logging.h"
#include "base/vlog_is_on.h"

// The cross-thread closure queue. One byte goes into the pipe each time the
// queue turns from empty to non-empty, so any number of closures queued
// before the loop drains the queue cost one wake-up.
class SelectServer::Runner {
 public:
  Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;
  ~Runner();

  void Add(Closure* c);
  int num_pending_closures() const;
  // On the loop thread, when the pipe is readable: empties the pipe, then
  // runs the closures queued so far, in order.
  void HandleRead();
  int read_fd() const { return pipe_read_fd_; }

 private:
  bool NoCallsToAdd() const { return add_callers_ == 0; }

  int pipe_write_fd_ = -1;
  int pipe_read_fd_ = -1;
  mutable Mutex closures_mutex_;
  std::vector<Closure*> pending_closures_;  // guarded by closures_mutex_
  // Threads between queueing into an empty queue and finishing the
  // wake-up write.
  int add_callers_ = 0;  // guarded by closures_mutex_
};

SelectServer::Runner::Runner() {
  int fds[2];
  CHECK(pipe(fds) == 0) << ": pipe: " << strerror(errno);
  pipe_read_fd_ = fds[0];
  pipe_write_fd_ = fds[1];
  // The read end never blocks the loop; the write end stays blocking.
  const int flags = fcntl(pipe_read_fd_, F_GETFL);
  PCHECK(flags >= 0 && fcntl(pipe_read_fd_, F_SETFL, flags | O_NONBLOCK) == 0);
  PCHECK(fcntl(pipe_read_fd_, F_SETFD, FD_CLOEXEC) == 0);
  PCHECK(fcntl(pipe_write_fd_, F_SETFD, FD_CLOEXEC) == 0);
}

SelectServer::Runner::~Runner() {
  closures_mutex_.LockWhen(Condition(this, &Runner::NoCallsToAdd));
  CHECK(add_callers_ == 0);
  const bool pending = !pending_closures_.empty();
  closures_mutex_.Unlock();
  close(pipe_read_fd_);
  close(pipe_write_fd_);
  pipe_read_fd_ = pipe_write_fd_ = -1;
  if (pending) {
    LOG_EVERY_N(WARNING, 100)
        << "Deleting SelectServer with pending closures. "
        << "If any are non-repeatable, this *will* leak memory!";
  }
}

void SelectServer::Runner::Add(Closure* c) {
  CHECK(c);
  bool wake = false;
  {
    MutexLock lock(&closures_mutex_);
    if (pending_closures_.empty()) {
      wake = true;
      ++add_callers_;
    }
    pending_closures_.push_back(c);
  }
  if (!wake) return;
  static const char kWakeUp = 'a';
  ssize_t ret;
  int interrupted = 0;
  while ((ret = write(pipe_write_fd_, &kWakeUp, 1)) != 1) {
    if (ret < 0 && errno == EINTR) {
      if (++interrupted == 1000) LOG(FATAL) << "Too many EINTR attempts in Add";
      continue;
    }
    CHECK(ret < 0) << ": Error writing to thread pipe";
    LOG(FATAL) << "Unexpected error writing to thread pipe: " << strerror(errno);
  }
  MutexLock lock(&closures_mutex_);
  --add_callers_;
  CHECK(add_callers_ >= 0);
}

int SelectServer::Runner::num_pending_closures() const {
  MutexLock lock(&closures_mutex_);
  return static_cast<int>(pending_closures_.size());
}

void SelectServer::Runner::HandleRead() {
  char buffer[32];
  int error = 0;
  for (;;) {
    const ssize_t n = read(pipe_read_fd_, buffer, sizeof(buffer));
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) error = errno;
    break;
  }
  if (error != 0) LOG(ERROR) << "Unexpected pipe reading error: " << strerror(error);
  std::vector<Closure*> closures;
  {
    MutexLock lock(&closures_mutex_);
    closures.swap(pending_closures_);
  }
  for (Closure* c : closures) {
    VLOG(2) << "Received closure " << static_cast<const void*>(c)
            << " from another thread";
    c->Run();
  }
}

SelectServer::SelectServer()
    : exit_closure_(NewPermanentCallback(this, &SelectServer::MakeLoopExit)),
      local_data_(new LocalData<void, SelectServer>),
      runner_(new Runner),
      owner_thread_(pthread_self()) {}

SelectServer::~SelectServer() {
  CHECK(InSelectThread());
  runner_.reset();      // drops the closures still queued
  local_data_.reset();  // destroys the attached objects
}

void SelectServer::Add(Closure* c) { runner_->Add(c); }

int SelectServer::num_pending_closures() const {
  return runner_->num_pending_closures();
}

bool SelectServer::InSelectThread() const {
  return pthread_equal(pthread_self(), owner_thread_) != 0;
}

void SelectServer::MakeLoopExit() { loop_exit_time_ = 0; }

void SelectServer::Poll(int timeout_ms) {
  struct pollfd fd = {runner_->read_fd(), POLLIN, 0};
  int n;
  do {
    n = poll(&fd, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  PCHECK(n >= 0) << "poll";
  if (n > 0) runner_->HandleRead();
}

void SelectServer::Loop() {
  if (!InSelectThread()) {
    LOG(ERROR) << "SelectServer::Loop called from a different "
               << "thread than the one that allocated the SelectServer. ";
  }
  do {
    Poll(loop_exit_time_ == 0 ? 0 : 1000);
  } while (CycleClock::Now() < loop_exit_time_);
  loop_exit_time_ = kint64max;
}
