#include "bench/crew.h"

namespace bench {

Crew::Crew(int threads) {
  for (int t = 0; t < threads; ++t) {
    workers_.emplace_back([this, t, threads] { Work(t, threads); });
  }
}

Crew::~Crew() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& w : workers_) w.join();
}

void Crew::Start(int64_t iterations, const std::function<void()>& op) {
  {
    std::lock_guard<std::mutex> l(mu_);
    op_ = &op;
    iterations_ = iterations;
    running_ = static_cast<int>(workers_.size());
    ++round_;
  }
  start_.notify_all();
}

void Crew::Finish() {
  std::unique_lock<std::mutex> l(mu_);
  done_.wait(l, [this] { return running_ == 0; });
}

void Crew::Work(int index, int threads) {
  int64_t seen = 0;
  for (;;) {
    const std::function<void()>* op;
    int64_t share;
    {
      std::unique_lock<std::mutex> l(mu_);
      start_.wait(l, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      op = op_;
      share = iterations_ / threads + (index < iterations_ % threads ? 1 : 0);
    }
    for (int64_t i = 0; i < share; ++i) (*op)();
    std::lock_guard<std::mutex> l(mu_);
    if (--running_ == 0) done_.notify_one();
  }
}

}  // namespace bench
