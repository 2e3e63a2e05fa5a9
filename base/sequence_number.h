// A thread-safe source of distinct, increasing 64-bit numbers.
//
//   static base::SequenceNumber ids(base::LINKER_INITIALIZED);
//   int64 id = ids.GetNext();   // 0, 1, 2, ...
//
// No two calls return the same number (until the counter wraps).
#ifndef BASE_SEQUENCE_NUMBER_H_
#define BASE_SEQUENCE_NUMBER_H_

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/macros.h"

namespace base {

class SequenceNumber {
 public:
  SequenceNumber() : word_(0) {}
  // For globals: relies on zero-filled storage and writes nothing, so it
  // is usable before static constructors run.
  explicit SequenceNumber(LinkerInitialized) {}
  SequenceNumber(const SequenceNumber&) = delete;
  SequenceNumber& operator=(const SequenceNumber&) = delete;

  int64 GetNext() { return subtle::NoBarrier_AtomicIncrement(&word_, 1) - 1; }

 private:
  AtomicWord word_;  // the next number; relaxed increments
};

}  // namespace base

#endif  // BASE_SEQUENCE_NUMBER_H_
