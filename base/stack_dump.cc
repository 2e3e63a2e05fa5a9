#include "base/stack_dump.h"

#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <ucontext.h>

#include <memory>

#include "base/commandlineflags.h"
#include "base/failure_signal_handler.h"
#include "base/macros.h"
#include "base/proc_maps_iterator.h"
#include "base/signal_context.h"
#include "base/stacktrace.h"
#include "base/symbolize.h"

DEFINE_bool(symbolize_stacktrace, true, "Symbolize the stack trace in the tombstone");
DEFINE_bool(dump_all_maps_on_failure, false,
            "Dump all memory maps on failure, not only the executable mappings of files");
DEFINE_bool(skip_address_map, false, "Do not dump the address map on failure");

namespace {

const int kPrintfPointerFieldWidth = 2 + 2 * sizeof(void*);  // "0x" and 16 digits

// The symbol of a return address: that of the call instruction before it
// when there is one, else that of the address itself. The program counter
// of the "PC: " line is no return address: it names its own instruction,
// which may be the first of its function.
void SymbolFor(void* pc, char* symbol, int size, const char* prefix) {
  const char* name = "(unknown)";
  char* const before = static_cast<char*>(pc) - 1;
  const bool found = strcmp(prefix, "PC: ") == 0
                         ? Symbolize(pc, symbol, size)
                         : Symbolize(before, symbol, size) || Symbolize(pc, symbol, size);
  if (found) name = symbol;
  if (name != symbol) snprintf(symbol, static_cast<size_t>(size), "%s", name);
}

void DumpPCAndSymbol(DebugWriter writer, void* arg, void* pc, const char* prefix) {
  char symbol[1024];
  SymbolFor(pc, symbol, sizeof symbol, prefix);
  char buf[1024];
  snprintf(buf, sizeof buf, "%s@ %*p  %s\n", prefix, kPrintfPointerFieldWidth, pc, symbol);
  writer(buf, arg);
}

void DumpPC(DebugWriter writer, void* arg, void* pc, const char* prefix) {
  char buf[100];
  snprintf(buf, sizeof buf, "%s@ %*p\n", prefix, kPrintfPointerFieldWidth, pc);
  writer(buf, arg);
}

void DumpPCAndFrameSizeAndSymbol(DebugWriter writer, void* arg, void* pc, int framesize,
                                 const char* prefix) {
  char symbol[1024];
  SymbolFor(pc, symbol, sizeof symbol, prefix);
  char buf[1024];
  if (framesize <= 0) {
    snprintf(buf, sizeof buf, "%s@ %*p  (unknown)  %s\n", prefix, kPrintfPointerFieldWidth, pc,
             symbol);
  } else {
    snprintf(buf, sizeof buf, "%s@ %*p  %9d  %s\n", prefix, kPrintfPointerFieldWidth, pc,
             framesize, symbol);
  }
  writer(buf, arg);
}

void DumpPCAndFrameSize(DebugWriter writer, void* arg, void* pc, int framesize,
                        const char* prefix) {
  char buf[100];
  if (framesize <= 0) {
    snprintf(buf, sizeof buf, "%s@ %*p  (unknown)\n", prefix, kPrintfPointerFieldWidth, pc);
  } else {
    snprintf(buf, sizeof buf, "%s@ %*p  %9d\n", prefix, kPrintfPointerFieldWidth, pc,
             framesize);
  }
  writer(buf, arg);
}

void DumpLine(DebugWriter writer, void* arg, void* pc, const char* prefix) {
  if (FLAGS_symbolize_stacktrace) {
    DumpPCAndSymbol(writer, arg, pc, prefix);
  } else {
    DumpPC(writer, arg, pc, prefix);
  }
}

void DumpLineWithFrameSize(DebugWriter writer, void* arg, void* pc, int framesize,
                           const char* prefix) {
  if (FLAGS_symbolize_stacktrace) {
    DumpPCAndFrameSizeAndSymbol(writer, arg, pc, framesize, prefix);
  } else {
    DumpPCAndFrameSize(writer, arg, pc, framesize, prefix);
  }
}

}  // namespace

ATTRIBUTE_NOINLINE void DumpStackTrace(int skip_count, DebugWriter writer, void* arg) {
  void* stack[32];
  const int depth = GetStackTrace(stack, 32, skip_count + 1);
  for (int i = 0; i < depth; ++i) DumpLine(writer, arg, stack[i], "    ");
  const DebugStackTraceHook::Hook hook = DebugStackTraceHook::GetHook();
  if (hook != nullptr) hook(stack, depth, writer, arg);
}

ATTRIBUTE_NOINLINE std::string CurrentStackTrace() {
  std::string trace = "Stack trace:\n";
  DumpStackTrace(1, DebugWriteToString, &trace);
  return trace;
}

void DumpPCAndStackTrace(void* pc, void* const* stack, int depth, DebugWriter writer,
                         void* arg) {
  if (pc != nullptr) DumpLine(writer, arg, pc, "PC: ");
  for (int i = 0; i < depth; ++i) DumpLine(writer, arg, stack[i], "    ");
}

ATTRIBUTE_NOINLINE void DumpPCAndStackTraceForSignalHandler(void* context, DebugWriter writer,
                                                            void* arg) {
  void* pc = GetPC(context);
  // One slot in front of the frames for the PC, for the hook.
  void* stack[33];
  void** const frames = stack + 1;
  int sizes[32];
  int min_dropped_frames = 0;
  const int depth = GetStackFramesWithContext(frames, sizes, 32, 1, context,
                                              &min_dropped_frames);
  DumpLineWithFrameSize(writer, arg, pc, 0, "PC: ");
  for (int i = 0; i < depth; ++i) DumpLineWithFrameSize(writer, arg, frames[i], sizes[i], "    ");
  if (min_dropped_frames > 0) {
    char buf[100];
    snprintf(buf, sizeof buf, "    @ ... and at least %d more frames\n", min_dropped_frames);
    writer(buf, arg);
  }
  const DebugStackTraceHook::Hook hook = DebugStackTraceHook::GetHook();
  if (hook != nullptr) {
    if (pc != nullptr) {
      stack[0] = pc;
      hook(stack, depth + 1, writer, arg);
    } else {
      hook(frames, depth, writer, arg);
    }
  }
}

ATTRIBUTE_NOINLINE int SavedStackTrace::CreateCurrent(int skip) {
  depth_ = GetStackTrace(stack_, kMaxDepth, skip + 1);
  return depth_;
}

namespace {

const size_t kAddressMapLineSize = 4346;

// The failure handler's buffers: only its handling thread uses them.
ProcMapsIterator::Buffer failure_maps_buffer;
char failure_line[kAddressMapLineSize];
char failure_build_dir[kAddressMapLineSize];

void WriteAddressMap(ProcMapsIterator* it, char* line, char* build_dir, DebugWriter writer,
                     void* arg) {
  if (!it->Valid()) return;
  writer("--- Memory map: ---\n", arg);
  build_dir[0] = '\0';
  unsigned long long start, end, offset;
  char* flags;
  char* filename;
  while (it->Next(&start, &end, &flags, &offset, nullptr, &filename)) {
    if (!FLAGS_dump_all_maps_on_failure && (flags[2] != 'x' || filename[0] == '\0')) continue;
    const char* dir_end = strstr(filename, "-dbg/");
    if (dir_end == nullptr) dir_end = strstr(filename, "-opt/");
    if (dir_end != nullptr) {
      // The build directory runs through "-dbg" or "-opt".
      const size_t dir_length = static_cast<size_t>(dir_end - filename) + 4;
      if (dir_length < kAddressMapLineSize && strncmp(build_dir, filename, dir_length) != 0) {
        memcpy(build_dir, filename, dir_length);
        build_dir[dir_length] = '\0';
        snprintf(line, kAddressMapLineSize, "  build=%s\n", build_dir);
        writer(line, arg);
      }
    }
    if (dir_end != nullptr) {
      if (offset != 0) {
        snprintf(line, kAddressMapLineSize, "  %08llx-%08llx: $build%s (@%llx)\n", start, end,
                 dir_end + 4, offset);
      } else {
        snprintf(line, kAddressMapLineSize, "  %08llx-%08llx: $build%s\n", start, end,
                 dir_end + 4);
      }
    } else if (offset != 0) {
      snprintf(line, kAddressMapLineSize, "  %08llx-%08llx: %s (@%llx)\n", start, end, filename,
               offset);
    } else {
      snprintf(line, kAddressMapLineSize, "  %08llx-%08llx: %s\n", start, end, filename);
    }
    writer(line, arg);
  }
}

}  // namespace

void DumpAddressMap(DebugWriter writer, void* arg) {
  if (InFailureSignalHandler()) {
    ProcMapsIterator it(0, &failure_maps_buffer);
    WriteAddressMap(&it, failure_line, failure_build_dir, writer, arg);
    return;
  }
  std::unique_ptr<char[]> line(new char[kAddressMapLineSize]);
  std::unique_ptr<char[]> build_dir(new char[kAddressMapLineSize]);
  ProcMapsIterator it(0);
  WriteAddressMap(&it, line.get(), build_dir.get(), writer, arg);
}

const char kNoName[] = "";
const char kNoPrint[] = "";

namespace {

// In the order of the kernel's saved general registers (gregs).
const char* const kRegisterNames[] = {
    " r8", " r9", "r10", "r11", "r12", "r13", "r14", "r15", "rdi", "rsi", "rbp", "rbx",
    "rdx", "rax", "rcx", "rsp", "rip", "efl", "cgf", "err", "trp", "msk", "cr2",
};
static_assert(sizeof kRegisterNames / sizeof kRegisterNames[0] == NGREG,
              "one name per saved general register");

}  // namespace

bool GetRegister(int index, const void* context, unsigned long* value, const char** name) {
  if (index < 0 || index >= NGREG) return false;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  *value = static_cast<unsigned long>(uc->uc_mcontext.gregs[index]);
  *name = kRegisterNames[index];
  return true;
}

void DumpMallocStats(DebugWriter writer, void* arg) {
  const struct mallinfo2 info = mallinfo2();
  char buf[1024];
  snprintf(buf, sizeof buf,
           "Malloc info:\n"
           " arena:    %10zu (non-mmapped space allocated from system)\n"
           " ordblks:  %10zu (number of free chunks)\n"
           " smblks:   %10zu (number of fastbin blocks)\n"
           " hblks:    %10zu (number of mmapped regions)\n"
           " hblkhd:   %10zu (space in mmapped regions)\n"
           " usmblks:  %10zu (maximum total allocated space)\n"
           " fsmblks:  %10zu (space available in freed fastbin blocks)\n"
           " uordblks: %10zu (total allocated space)\n"
           " fordblks: %10zu (total free space)\n"
           " keepcost: %10zu (top-most, releasable (via malloc_trim) space)\n",
           info.arena, info.ordblks, info.smblks, info.hblks, info.hblkhd, info.usmblks,
           info.fsmblks, info.uordblks, info.fordblks, info.keepcost);
  writer(buf, arg);
}
