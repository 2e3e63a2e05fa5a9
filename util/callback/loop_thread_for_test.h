// Test support: a SelectServer that lives on a thread of its own, made and
// destroyed there, with its loop running in between.
#ifndef UTIL_CALLBACK_LOOP_THREAD_FOR_TEST_H_
#define UTIL_CALLBACK_LOOP_THREAD_FOR_TEST_H_

#include <functional>
#include <thread>
#include <utility>

#include "base/notification.h"
#include "net/base/selectserver.h"
#include "util/functional/to_callback.h"

class LoopThread {
 public:
  // before_destroy runs on the loop thread after the loop has returned,
  // just before the server is destroyed.
  explicit LoopThread(std::function<void(SelectServer*)> before_destroy = nullptr)
      : before_destroy_(std::move(before_destroy)), thread_([this] { Body(); }) {
    ready_.WaitForNotification();
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() { Stop(); }

  SelectServer* ss() const { return ss_; }

  // Runs f on the loop thread and waits until it has run.
  void RunAndWait(std::function<void()> f) {
    Notification done;
    ss_->Add(util::functional::ToCallback([&f, &done] {
      f();
      done.Notify();
    }));
    done.WaitForNotification();
  }

  // Ends the loop, destroys the server and joins the thread.
  void Stop() {
    if (!thread_.joinable()) return;
    ss_->Add(ss_->exit_closure());
    thread_.join();
  }

 private:
  void Body() {
    SelectServer ss;
    ss_ = &ss;
    ready_.Notify();
    ss.Loop();
    if (before_destroy_) before_destroy_(&ss);
  }

  const std::function<void(SelectServer*)> before_destroy_;
  SelectServer* ss_ = nullptr;
  Notification ready_;
  std::thread thread_;
};

#endif  // UTIL_CALLBACK_LOOP_THREAD_FOR_TEST_H_
