// A reader/writer lock whose reader lock a thread may take again while it
// holds it: only a thread's first reader lock touches the underlying Mutex,
// further ones are counted per thread. A nested reader therefore never
// queues behind a writer that waits for the outer reader to leave.
//
//   thread::ReaderReentryMutex mu;
//   {
//     thread::ReaderReentryReadLock outer(&mu);
//     thread::ReaderReentryReadLock inner(&mu);   // never blocks
//   }
//
// Writers are not re-entrant, a writer must not take the reader lock and a
// reader must not take the writer lock. A thread may hold reader locks on
// at most 40 distinct mutexes at once; the 41st is fatal.
#ifndef THREAD_READER_REENTRY_MUTEX_H_
#define THREAD_READER_REENTRY_MUTEX_H_

#include "base/macros.h"
#include "base/mutex.h"

namespace thread {

class ReaderReentryMutex {
 public:
  ReaderReentryMutex() {}
  // Drops the destroying thread's count for this mutex.
  ~ReaderReentryMutex();

  void ReaderLock();
  // Fatal when the thread holds no reader lock on the mutex.
  void ReaderUnlock();
  bool ReaderTryLock();

  void WriterLock() { mu.WriterLock(); }
  void WriterUnlock() { mu.WriterUnlock(); }

 private:
  Mutex mu;

  DISALLOW_COPY_AND_ASSIGN(ReaderReentryMutex);
};

// Holds the reader lock for its scope.
class ReaderReentryReadLock {
 public:
  explicit ReaderReentryReadLock(ReaderReentryMutex* mu) : mu_(mu) { mu_->ReaderLock(); }
  ~ReaderReentryReadLock() { mu_->ReaderUnlock(); }

 private:
  ReaderReentryMutex* const mu_;

  DISALLOW_COPY_AND_ASSIGN(ReaderReentryReadLock);
};

// Holds the writer lock for its scope.
class ReaderReentryWriteLock {
 public:
  explicit ReaderReentryWriteLock(ReaderReentryMutex* mu) : mu_(mu) { mu_->WriterLock(); }
  ~ReaderReentryWriteLock() { mu_->WriterUnlock(); }

 private:
  ReaderReentryMutex* const mu_;

  DISALLOW_COPY_AND_ASSIGN(ReaderReentryWriteLock);
};

}  // namespace thread

#endif  // THREAD_READER_REENTRY_MUTEX_H_
