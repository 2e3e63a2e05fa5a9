// SelectServer: a single-threaded event loop. The thread that constructs it
// (its owner) runs Loop(); other threads hand it work as closures through
// Add, and a pipe wakes the loop when work arrives.
//
//   SelectServer ss;                        // on the loop thread
//   ... other threads: ss.Add(NewCallback(this, &Server::Handle, req));
//   ss.Loop();                              // until MakeLoopExit()
//
// This is the loop's core only: the closure queue with its wake-up pipe,
// loop control, the owner-thread test and the per-server local data. The
// descriptor, alarm and signal services come with the rest of the select
// server.
//
// Add, num_pending_closures and InSelectThread may be called from any
// thread; everything else belongs to the owner thread. Closures still
// queued when the server is destroyed are dropped, neither run nor deleted.
#ifndef NET_BASE_SELECTSERVER_H_
#define NET_BASE_SELECTSERVER_H_

#include <pthread.h>

#include <memory>

#include "base/integral_types.h"
#include "base/local_data.h"

class Closure;

class SelectServer {
 public:
  SelectServer();
  SelectServer(const SelectServer&) = delete;
  SelectServer& operator=(const SelectServer&) = delete;
  // On the owner thread only.
  virtual ~SelectServer();

  // Queues c to run on the loop thread in a later turn, in the order of
  // Add calls. c must not be null.
  virtual void Add(Closure* c);
  // The number of queued closures.
  virtual int num_pending_closures() const;

  // Runs turns until an exit is requested; may be called again after it
  // returns.
  virtual void Loop();
  // The running loop returns at the end of its current turn; a request
  // made while no loop runs makes the next Loop() run exactly one turn.
  virtual void MakeLoopExit();
  // Waits up to timeout_ms (0: not at all) for queued work and runs it.
  virtual void Poll(int timeout_ms);

  // Whether the caller is the owner thread, which runs the loop.
  bool InSelectThread() const;

  // A permanent closure that calls MakeLoopExit().
  Closure* exit_closure() const { return exit_closure_.get(); }
  // Objects attached to this server, destroyed with it.
  LocalData<void, SelectServer>* local_data() const { return local_data_.get(); }

 private:
  class Runner;

  // Cycle-counter time at which the loop stops; kint64max when no exit is
  // requested, 0 for at once.
  int64 loop_exit_time_ = kint64max;
  std::unique_ptr<Closure> exit_closure_;
  std::unique_ptr<LocalData<void, SelectServer>> local_data_;
  std::unique_ptr<Runner> runner_;
  const pthread_t owner_thread_;
};

#endif  // NET_BASE_SELECTSERVER_H_
