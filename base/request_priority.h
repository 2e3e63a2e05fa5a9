// base::RequestPriority: the priority a request carries through the
// system, a request class and a "critical" bit packed into one byte so
// that it is cheap to copy, compare and store.
//
//   base::RequestPriority p(4, true);   // USER_FACING, critical
//   if (p.request_class() == 0) ...     // best effort
//   LOG(INFO) << p;                     // USER_FACING:critical
//
// Bit 0 is the critical bit, bits 1 to 7 the class (0 best effort,
// 2 transfer, 4 user facing and 6 control are in use). A plain value.
#ifndef BASE_REQUEST_PRIORITY_H_
#define BASE_REQUEST_PRIORITY_H_

#include <stdint.h>

#include <iosfwd>

namespace base {

class RequestPriority {
 public:
  typedef int RequestClass;

  // Class 4 (user facing), critical: byte 9.
  constexpr RequestPriority() : byte_(9) {}
  constexpr RequestPriority(RequestClass request_class, bool is_critical)
      : byte_(static_cast<uint8_t>(request_class * 2 + (is_critical ? 1 : 0))) {}

  constexpr RequestClass request_class() const { return byte_ >> 1; }
  constexpr bool is_critical() const { return (byte_ & 1) != 0; }
  void set_request_class(RequestClass request_class) {
    *this = RequestPriority(request_class, is_critical());
  }
  void set_is_critical(bool is_critical) {
    *this = RequestPriority(request_class(), is_critical);
  }
  void Swap(RequestPriority* other) {
    const uint8_t b = byte_;
    byte_ = other->byte_;
    other->byte_ = b;
  }

  // By class first, then non-critical before critical.
  constexpr bool operator==(const RequestPriority& x) const { return byte_ == x.byte_; }
  constexpr bool operator<(const RequestPriority& x) const { return byte_ < x.byte_; }

 private:
  uint8_t byte_;
};

// The class name ("BEST_EFFORT", "TRANSFER", "USER_FACING", "CONTROL", or
// nothing for another class), ":", and "critical" or "non-critical".
std::ostream& operator<<(std::ostream& os, RequestPriority priority);

}  // namespace base

#endif  // BASE_REQUEST_PRIORITY_H_
