// Kernel trace marks: cheap, meaningless system calls whose arguments a
// kernel-level tracer records with a time stamp, so that a tool reading the
// kernel trace sees on each thread's timeline when RPCs are sent, started,
// answered and finished, and which request a thread works for.
//
// A mark is getppid (110) with the event code as its argument, then one
// getpid (39) per value. Values are 16-bit codes packed from ids, sizes and
// names; PackNameTo16 prints each new name once ("PackNameTo16 <code>;
// <name>") so that a tool can map codes back to names.
//
//   if (FLAGS_rpc_add_ktrace_annotations) {
//     base::ktrace::EmitMark(3333, {base::ktrace::PackRpcidTo16(id),
//                                   base::ktrace::PackSizeTo16(size),
//                                   base::ktrace::PackNameTo16(method)});
//   }
//
// Callers test the flag before computing anything. Marks are per thread;
// the printed-name bitmap is unlocked (a name may be printed twice by two
// threads at once, which is harmless).
#ifndef BASE_TRACECONTEXT_KTRACE_H_
#define BASE_TRACECONTEXT_KTRACE_H_

#include <initializer_list>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"

DECLARE_bool(rpc_add_ktrace_annotations);
DECLARE_bool(rpc_add_ktrace_clear_once);
DECLARE_bool(rpc_add_ktrace_set_once);

namespace base {
namespace ktrace {

// The low 16 bits of id.
inline uint32 PackRpcidTo16(uint64 id) { return static_cast<uint32>(id & 0xFFFF); }

// Sizes below 0x6000 unchanged; larger ones as (e * 8 + m) * 256 + size %
// 256, e being the highest set bit and m the three bits below it.
uint32 PackSizeTo16(uint32 size);
// The inverse, keeping the top four and the low eight bits of the size.
uint32 UnPackSizeFrom16(uint32 code);

// A 16-bit hash of name (a rotate by 5 and XOR per byte); prints the name
// with its code on stderr and in the log the first time the code is seen,
// and honours the clear-once and set-once flags.
uint32 PackNameTo16(const char* name);

// Emits the mark: getppid(code), then getpid(value) for each value.
void EmitMark(int code, std::initializer_list<uint64> values);

// The system-call entry marks use, syscall(number, argument) by default.
// Tests replace it; null restores the default.
typedef long (*MarkSyscall)(long number, long argument);
void SetMarkSyscallForTesting(MarkSyscall syscall);

}  // namespace ktrace
}  // namespace base

#endif  // BASE_TRACECONTEXT_KTRACE_H_
