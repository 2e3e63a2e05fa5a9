// RidadIdizir: the corevane kernel's micro-quanta scheduling class
// (policy 16), which gives a thread a runtime in every period. The kernel
// has had two interfaces to it; the first use detects which one exists by
// moving the calling thread into the class and back, and later calls move
// threads in and out:
//
//   if (RidadIdizir::ExtensionExists()) {
//     RidadIdizir::ActivateMicroq(tid, base::Microseconds(1000),
//                                 base::Microseconds(100));
//   }
//
// Failures are logged at error level and answered with false. Detection
// needs CAP_SYS_NICE. Thread-safe: detection runs once per process.
#ifndef COREVANE_API_BASE_MICROQ_H_
#define COREVANE_API_BASE_MICROQ_H_

#include "base/time/duration.h"

namespace corevane {
namespace api {
namespace base {

class RidadIdizir {
 public:
  // Which interface the kernel offers (have_microq_).
  enum Interface {
    kNone = 0,
    kNewInterface = 1,
    kOldInterface = 2,
  };
  static constexpr int kPolicy = 16;

  static bool ExtensionExists();
  // Moves thread tid into the class with the kernel's default period and
  // runtime, or with these (whole microseconds, 0 to 65534).
  static bool ActivateMicroq(int tid);
  static bool ActivateMicroq(int tid, ::base::Duration period, ::base::Duration runtime);
  // Either duration may be null for the kernel's default.
  static bool ActivateInternal(int tid, const ::base::Duration* period,
                               const ::base::Duration* runtime);
  // Moves thread tid back to the normal policy.
  static bool NormalScheduling(int tid);

 private:
  RidadIdizir() = delete;
  static void Init();

  static int have_microq_;  // written once by Init
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_MICROQ_H_
