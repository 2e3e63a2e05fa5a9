// The restartable per-CPU sequences. Each runs on the CPU named by the
// calling thread's word percpu_rseq_internal_cpuid and ends in one
// committing store right before its return; a thread interrupted inside
// [rseq_critical_region_start_internal, rseq_critical_region_end_internal)
// resumes at rseq_restart_address_internal with r10 holding the
// interrupted address, and the restart handler sends it back to its
// sequence's entry (before the commit), to its return (after it) or to
// the start of its failure tail. Everything before a commit may therefore
// run any number of times. The sequences use only rax, r10 and r11 besides
// their arguments, which they never change, so an entry can run again.
//
// Every symbol here has C linkage. The region bounds, the restart address
// and rseq_fetch_cpu_pic are exported with the sequences; the labels of
// the sequences' parts are hidden.

#define SEQUENCE_LABEL(name)   \
  .globl name;                 \
  .hidden name;                \
  name:

  .text

// Returns the address of the calling thread's CPU word, keeping the six
// argument registers (the thread-local look-up may clobber them).
  .p2align 4
  .globl rseq_fetch_cpu_pic
  .type rseq_fetch_cpu_pic, @function
rseq_fetch_cpu_pic:
.Lfetch_cpu:
  .cfi_startproc
  pushq %rdi
  .cfi_adjust_cfa_offset 8
  pushq %rsi
  .cfi_adjust_cfa_offset 8
  pushq %rdx
  .cfi_adjust_cfa_offset 8
  pushq %rcx
  .cfi_adjust_cfa_offset 8
  pushq %r8
  .cfi_adjust_cfa_offset 8
  pushq %r9
  .cfi_adjust_cfa_offset 8
  subq $8, %rsp
  .cfi_adjust_cfa_offset 8
  .byte 0x66
  leaq percpu_rseq_internal_cpuid@tlsgd(%rip), %rdi
  .value 0x6666
  rex64
  call __tls_get_addr@PLT
  addq $8, %rsp
  .cfi_adjust_cfa_offset -8
  popq %r9
  .cfi_adjust_cfa_offset -8
  popq %r8
  .cfi_adjust_cfa_offset -8
  popq %rcx
  .cfi_adjust_cfa_offset -8
  popq %rdx
  .cfi_adjust_cfa_offset -8
  popq %rsi
  .cfi_adjust_cfa_offset -8
  popq %rdi
  .cfi_adjust_cfa_offset -8
  ret
  .cfi_endproc
  .size rseq_fetch_cpu_pic, . - rseq_fetch_cpu_pic

  .p2align 4
  .globl rseq_critical_region_start_internal
rseq_critical_region_start_internal:
.Lregion_start:

// int RseqFunction_PerCpuSpinLock(handle): spins while the low 16 bits of
// the CPU's slot are set, then sets them to 1; returns the CPU.
  .globl RseqFunction_PerCpuSpinLock
  .type RseqFunction_PerCpuSpinLock, @function
RseqFunction_PerCpuSpinLock:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuSpinLock_region0)
.Lspin_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  movq %rax, %r11
  shlq $12, %r11
  addq %rdi, %r11
SEQUENCE_LABEL(RseqFunction_PerCpuSpinLock_region1)
.Lspin_region1:
  cmpw $0, (%r11)
  je .Lspin_take
  pause
  jmp .Lspin_region1
.Lspin_take:
  movw $1, (%r11)
SEQUENCE_LABEL(RseqFunction_PerCpuSpinLock_region2)
.Lspin_region2:
  ret
  .cfi_endproc
  .size RseqFunction_PerCpuSpinLock, . - RseqFunction_PerCpuSpinLock

// int RseqFunction_PerCpuCmpxchg64(cpu, ptr, old, new): on the caller's
// CPU c, stores new at ptr if it holds old. Returns c when c != cpu (no
// store) or on success, -1 when *ptr != old.
  .globl RseqFunction_PerCpuCmpxchg64
  .type RseqFunction_PerCpuCmpxchg64, @function
RseqFunction_PerCpuCmpxchg64:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchg64_region0)
.Lcx_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  cmpl %edi, %eax
  jne .Lcx_region1
  cmpq %rdx, (%rsi)
  jne .Lcx_region2
  movq %rcx, (%rsi)
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchg64_region1)
.Lcx_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchg64_region2)
.Lcx_region2:
  movl $-1, %eax
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchg64_region3)
.Lcx_region3:
  .cfi_endproc
  .size RseqFunction_PerCpuCmpxchg64, . - RseqFunction_PerCpuCmpxchg64

// int RseqFunction_PerCpuCmpxchgCheck64(cpu, ptr, old, new, check_ptr,
// check_value): as above, and the store also needs *check_ptr ==
// check_value.
  .globl RseqFunction_PerCpuCmpxchgCheck64
  .type RseqFunction_PerCpuCmpxchgCheck64, @function
RseqFunction_PerCpuCmpxchgCheck64:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchgCheck64_region0)
.Lcc_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  cmpl %edi, %eax
  jne .Lcc_region1
  cmpq %rdx, (%rsi)
  jne .Lcc_region2
  cmpq %r9, (%r8)
  jne .Lcc_region2
  movq %rcx, (%rsi)
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchgCheck64_region1)
.Lcc_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchgCheck64_region2)
.Lcc_region2:
  movl $-1, %eax
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchgCheck64_region3)
.Lcc_region3:
  .cfi_endproc
  .size RseqFunction_PerCpuCmpxchgCheck64, . - RseqFunction_PerCpuCmpxchgCheck64

// int RseqFunction_PerCpuAtomicIncrement(handle, delta): adds delta to the
// CPU's slot with one add to memory; returns the CPU.
  .globl RseqFunction_PerCpuAtomicIncrement
  .type RseqFunction_PerCpuAtomicIncrement, @function
RseqFunction_PerCpuAtomicIncrement:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuAtomicIncrement_region0)
.Lai_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  movq %rax, %r11
  shlq $12, %r11
  addq %rsi, (%rdi,%r11)
SEQUENCE_LABEL(RseqFunction_PerCpuAtomicIncrement_region1)
.Lai_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuAtomicIncrement_region2)
.Lai_region2:
  .cfi_endproc
  .size RseqFunction_PerCpuAtomicIncrement, . - RseqFunction_PerCpuAtomicIncrement

// int RseqFunction_PerCpuSlab_Push(handle, item): the CPU's slot holds a
// slab {end, current, max, items[]}; stores item at items[current] and
// commits current + 1 unless current >= end. Returns the CPU, or -1 when
// full.
  .globl RseqFunction_PerCpuSlab_Push
  .type RseqFunction_PerCpuSlab_Push, @function
RseqFunction_PerCpuSlab_Push:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Push_region0)
.Lpush_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  movq %rax, %r11
  shlq $12, %r11
  movq (%rdi,%r11), %r11
  movq 8(%r11), %r10
  cmpq (%r11), %r10
  jge .Lpush_region2
  movq %rsi, 24(%r11,%r10,8)
  addq $1, %r10
  movq %r10, 8(%r11)
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Push_region1)
.Lpush_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Push_region2)
.Lpush_region2:
  movl $-1, %eax
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Push_region3)
.Lpush_region3:
  .cfi_endproc
  .size RseqFunction_PerCpuSlab_Push, . - RseqFunction_PerCpuSlab_Push

// void* RseqFunction_PerCpuSlab_Pop(handle): takes items[current - 1] and
// commits current - 1; null when the slab is empty.
  .globl RseqFunction_PerCpuSlab_Pop
  .type RseqFunction_PerCpuSlab_Pop, @function
RseqFunction_PerCpuSlab_Pop:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Pop_region0)
.Lpop_region0:
  call .Lfetch_cpu
  movslq (%rax), %rax
  movq %rax, %r11
  shlq $12, %r11
  movq (%rdi,%r11), %r11
  movq 8(%r11), %r10
  testq %r10, %r10
  jz .Lpop_region2
  movq 16(%r11,%r10,8), %rax
  subq $1, %r10
  movq %r10, 8(%r11)
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Pop_region1)
.Lpop_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Pop_region2)
.Lpop_region2:
  xorl %eax, %eax
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Pop_region3)
.Lpop_region3:
  .cfi_endproc
  .size RseqFunction_PerCpuSlab_Pop, . - RseqFunction_PerCpuSlab_Pop

// int RseqFunction_PerCpuReadCycleCounter(out): stores the time-stamp
// counter's low 32 bits at out and its high 32 bits at out + 4, as read on
// the CPU it returns.
  .globl RseqFunction_PerCpuReadCycleCounter
  .type RseqFunction_PerCpuReadCycleCounter, @function
RseqFunction_PerCpuReadCycleCounter:
  .cfi_startproc
SEQUENCE_LABEL(RseqFunction_PerCpuReadCycleCounter_region0)
.Lrc_region0:
  call .Lfetch_cpu
  movslq (%rax), %r11
  rdtsc
  movl %eax, (%rdi)
  movl %edx, 4(%rdi)
  movq %r11, %rax
SEQUENCE_LABEL(RseqFunction_PerCpuReadCycleCounter_region1)
.Lrc_region1:
  ret
SEQUENCE_LABEL(RseqFunction_PerCpuReadCycleCounter_region2)
.Lrc_region2:
  .cfi_endproc
  .size RseqFunction_PerCpuReadCycleCounter, . - RseqFunction_PerCpuReadCycleCounter

  .globl rseq_critical_region_end_internal
rseq_critical_region_end_internal:
.Lregion_end:

// The restart handler: r10 holds the interrupted address. Each sequence's
// part compares the offset with its parts' bounds, in order; unsigned
// comparisons send addresses below the region to the end.
#define RESTART_BELOW(label, target) \
  cmpq $(label - .Lregion_start), %r10; \
  jb target

  .p2align 3
  .globl rseq_restart_address_internal
  .type rseq_restart_address_internal, @function
rseq_restart_address_internal:
  .cfi_startproc
  leaq .Lregion_start(%rip), %r11
  subq %r11, %r10
SEQUENCE_LABEL(RseqFunction_PerCpuSpinLock_region_restart_handler)
  RESTART_BELOW(.Lspin_region2, .Lspin_region0)
  RESTART_BELOW(.Lcx_region0, .Lspin_region2)
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchg64_region_restart_handler)
  RESTART_BELOW(.Lcx_region1, .Lcx_region0)
  RESTART_BELOW(.Lcx_region2, .Lcx_region1)
  RESTART_BELOW(.Lcx_region3, .Lcx_region2)
SEQUENCE_LABEL(RseqFunction_PerCpuCmpxchgCheck64_region_restart_handler)
  RESTART_BELOW(.Lcc_region1, .Lcc_region0)
  RESTART_BELOW(.Lcc_region2, .Lcc_region1)
  RESTART_BELOW(.Lcc_region3, .Lcc_region2)
SEQUENCE_LABEL(RseqFunction_PerCpuAtomicIncrement_region_restart_handler)
  RESTART_BELOW(.Lai_region1, .Lai_region0)
  RESTART_BELOW(.Lai_region2, .Lai_region1)
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Push_region_restart_handler)
  RESTART_BELOW(.Lpush_region1, .Lpush_region0)
  RESTART_BELOW(.Lpush_region2, .Lpush_region1)
  RESTART_BELOW(.Lpush_region3, .Lpush_region2)
SEQUENCE_LABEL(RseqFunction_PerCpuSlab_Pop_region_restart_handler)
  RESTART_BELOW(.Lpop_region1, .Lpop_region0)
  RESTART_BELOW(.Lpop_region2, .Lpop_region1)
  RESTART_BELOW(.Lpop_region3, .Lpop_region2)
SEQUENCE_LABEL(RseqFunction_PerCpuReadCycleCounter_region_restart_handler)
  RESTART_BELOW(.Lrc_region1, .Lrc_region0)
  RESTART_BELOW(.Lrc_region2, .Lrc_region1)
SEQUENCE_LABEL(rseq_sequence_unknown_restart_handler)
  addq %r11, %r10
  movq %r10, %rdi
  andq $-16, %rsp
  call PerCpuRseqUnableToHandleRestart@PLT
  ud2
  .cfi_endproc
  .size rseq_restart_address_internal, . - rseq_restart_address_internal

  .section .note.GNU-stack, "", @progbits
