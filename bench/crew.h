// bench::Crew: threads that run one round of a body at a time, each its
// share of the iterations; kept across rounds so that thread start-up (slow
// on a busy machine) is not measured.
//
//   bench::Crew crew(8);
//   bench::Compare("op, 8 threads", 0, [&](int64_t n) { crew.Run(n, op); }, ...);
//
// One caller at a time.
#ifndef BENCH_CREW_H_
#define BENCH_CREW_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class Crew {
 public:
  explicit Crew(int threads);
  ~Crew();

  // Runs op iterations times in all, spread over the threads, and waits.
  void Run(int64_t iterations, const std::function<void()>& op) {
    Start(iterations, op);
    Finish();
  }

  // Run in two halves, so that the caller can work meanwhile.
  void Start(int64_t iterations, const std::function<void()>& op);
  void Finish();

 private:
  void Work(int index, int threads);

  std::mutex mu_;
  std::condition_variable start_, done_;
  const std::function<void()>* op_ = nullptr;  // guarded by mu_
  int64_t iterations_ = 0;                     // guarded by mu_
  int64_t round_ = 0;                          // guarded by mu_
  int running_ = 0;                            // guarded by mu_
  bool stop_ = false;                          // guarded by mu_
  std::vector<std::thread> workers_;
};

}  // namespace bench

#endif  // BENCH_CREW_H_
