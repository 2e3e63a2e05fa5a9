#include "net/util/socket_calls.h"

#include <sys/ioctl.h>

#include <atomic>

namespace netutil {
namespace {

// ioctl is variadic; the calls in the table take their one argument typed.
int KernelIoctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}

const SocketCalls kKernelCalls = {&::socket,     &::bind,       &::connect,  &::getsockname,
                                  &::getsockopt, &::setsockopt, &KernelIoctl};

// Release on replacement, acquire on use: a replacing test's table is seen
// whole.
std::atomic<const SocketCalls*> calls_in_force{&kKernelCalls};

}  // namespace

const SocketCalls& KernelSocketCalls() { return kKernelCalls; }

const SocketCalls& GetSocketCalls() { return *calls_in_force.load(std::memory_order_acquire); }

void SetSocketCallsForTesting(const SocketCalls* calls) {
  calls_in_force.store(calls != nullptr ? calls : &kKernelCalls, std::memory_order_release);
}

}  // namespace netutil
