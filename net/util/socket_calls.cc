#include "net/util/socket_calls.h"

#include <atomic>

namespace netutil {
namespace {

const SocketCalls kKernelCalls = {&::socket, &::bind};

// Release on replacement, acquire on use: a replacing test's table is seen
// whole.
std::atomic<const SocketCalls*> calls_in_force{&kKernelCalls};

}  // namespace

const SocketCalls& GetSocketCalls() { return *calls_in_force.load(std::memory_order_acquire); }

void SetSocketCallsForTesting(const SocketCalls* calls) {
  calls_in_force.store(calls != nullptr ? calls : &kKernelCalls, std::memory_order_release);
}

}  // namespace netutil
