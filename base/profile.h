// base::Profile: the abstract profile every profiler of the process hands
// out (contention, allocator, threads): a title and a way to visit its
// samples. The profile encoders turn one into the exported profile format.
//
//   std::unique_ptr<base::Profile> p(base::GetMutexProfile(&period, &ns));
//   p->Iterate(&builder, &RecordSample);
//
// A profile is an immutable snapshot; Iterate may run on any thread.
#ifndef BASE_PROFILE_H_
#define BASE_PROFILE_H_

#include <cstdint>
#include <string>

namespace base {

class Profile {
 public:
  // One sample; it and its stack are valid only during the callback.
  struct Entry {
    int64_t sum = 0;      // bytes, or microseconds, or 1 for a thread
    int64_t name_id = 0;  // string-table index of a name; 0 for most profiles
    int32_t count = 0;    // events the sample stands for
    int32_t depth = 0;    // stack addresses
    void* const* stack = nullptr;  // innermost frame first
    uint64_t request_id = 0;
  };

  virtual ~Profile() {}
  // The kind of profile ("contentionz", "thread", ...).
  virtual std::string old_format_title() const = 0;
  // Calls callback(arg, entry) once per sample, in the profiler's order.
  virtual void Iterate(void* arg, void (*callback)(void* arg, const Entry& entry)) const = 0;
};

}  // namespace base

#endif  // BASE_PROFILE_H_
