// Tells whether memory can be read without faulting, for code that must not
// fault while inspecting untrusted pointers (stack walkers). The kernel
// copies the byte into a pipe, so an unreadable address fails with EFAULT
// instead of raising a signal.
//
// Any thread may call it at any time, also from a signal handler: no lock,
// no allocation; errno is preserved. The pipe is made on first use in each
// process (a forked child makes its own) and never closed.
#ifndef BASE_ADDRESS_IS_READABLE_H_
#define BASE_ADDRESS_IS_READABLE_H_

#include <stdint.h>

namespace base {

// True when one byte at address can be read.
bool AddressIsReadable(const void* address);

// The probe's state word: bits 48..63 the process id (its low 16 bits),
// bits 24..47 the pipe's read descriptor, bits 0..23 its write descriptor.
uint64_t Pack(uint64_t pid, uint64_t read_fd, uint64_t write_fd);
void Unpack(uint64_t word, int* pid, int* read_fd, int* write_fd);

}  // namespace base

#endif  // BASE_ADDRESS_IS_READABLE_H_
