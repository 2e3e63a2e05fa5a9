// Stack sizes of thread-pool and event-manager threads in processes that
// embed an interpreter launcher, whose callbacks need deeper stacks.
//
//   size = thread::python::MaybeAdjustStackSize(size, "ThreadPool");
//
// Without the launcher (PythonLauncherLinkage() false) sizes pass
// unchanged. Any thread.
#ifndef THREAD_PYTHON_STACK_SIZE_H_
#define THREAD_PYTHON_STACK_SIZE_H_

namespace thread {
namespace python {

// The smallest stack given to such threads outside tests: 240 KiB.
inline constexpr unsigned long kMinPythonStackSize = 245760;

// The stack size to use for a thread of the given name: stack_size, or
// outside tests (no TEST_TMPDIR in the environment) kMinPythonStackSize
// when stack_size is non-zero and smaller. In tests a small size is kept
// and logged.
unsigned long MaybeAdjustStackSize(unsigned long stack_size, const char* name);

}  // namespace python
}  // namespace thread

#endif  // THREAD_PYTHON_STACK_SIZE_H_
