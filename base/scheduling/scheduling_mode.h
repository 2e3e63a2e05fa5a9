// How a blocking primitive may wait: only in the kernel, or also by
// handing the CPU to the thread's cooperative scheduling domain.
#ifndef BASE_SCHEDULING_SCHEDULING_MODE_H_
#define BASE_SCHEDULING_SCHEDULING_MODE_H_

namespace base {
namespace scheduling {

enum SchedulingMode {
  // Wait only in the kernel; the waiter's cooperative rescheduling is
  // disabled meanwhile.
  kSchedKernelOnly = 0,
  // Waits may hand the CPU to the thread's cooperative scheduling domain.
  kSchedCoopAndKernel = 1,
};

}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_SCHEDULING_MODE_H_
