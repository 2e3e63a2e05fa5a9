// Writing a core of the running process from user space: the versioned
// parameter record, the process-wide defaults, and the naming of core
// files from the flag userspace_coredumper_pattern.
//
//   CoreDumpParameters params;
//   GetDefaultCoreDumpParametersInternal(&params, sizeof params);
//   SetCoreDumpLimitedByPriority(&params, 1 << 30);
//   WriteCoreDumpWith(&params, "core");
//
// The parameter functions are plain data operations (the defaults carry no
// lock: set them once at start-up); the naming functions write into
// caller buffers and are async-signal-safe.
#ifndef BASE_COREDUMP_H_
#define BASE_COREDUMP_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

extern "C" {

struct CoredumperCompressor;
struct CoredumperNote;

// A record of up to 64 bytes; size says how many are filled, and a field
// counts only when size reaches its end. The offsets are fixed.
struct CoreDumpParameters {
  uint64_t size;                                   // offset 0
  int32_t flags;                                   // 8: 1 limited, 2 by priority
  uint64_t max_length;                             // 16
  const CoredumperCompressor* compressors;         // 24
  const CoredumperCompressor** selected_compressor;  // 32
  const CoredumperNote* notes;                     // 40
  int32_t note_count;                              // 48
  int32_t file_mode;                               // 52
  uint64_t max_dirty_bytes;                        // 56
};

// Zeroes size bytes and sets size; max_length becomes all ones (with at
// least 24 bytes) and file_mode 0600 (with at least 56).
void ClearCoreDumpParametersInternal(CoreDumpParameters* params, size_t size);

// Copies the record (at most 64 bytes) as the process-wide defaults;
// returns the copied length.
size_t SetDefaultCoreDumpParametersInternal(const CoreDumpParameters* params,
                                            size_t size);

// The process-wide defaults into out (with their stored size), or a
// cleared record of size bytes when none are set.
void GetDefaultCoreDumpParametersInternal(CoreDumpParameters* out, size_t size);

// Sets flags 1 and 2 and max_length; -1 with EINVAL when a plain limit or
// a compressor list is already set.
int SetCoreDumpLimitedByPriority(CoreDumpParameters* params, size_t limit);

// Sets flag 1 and max_length; -1 with EINVAL when a priority limit is set.
int SetCoreDumpLimited(CoreDumpParameters* params, size_t limit);
// Sets the compressor list and where the chosen entry is reported; -1 with
// EINVAL when a priority limit is set.
int SetCoreDumpCompressed(CoreDumpParameters* params, const CoredumperCompressor* compressors,
                          const CoredumperCompressor** selected_compressor);
int SetCoreDumpNotes(CoreDumpParameters* params, const CoredumperNote* notes, int note_count);
int SetCoreDumpFileMode(CoreDumpParameters* params, int mode);
// Zeroes the target, copies the shorter of the two records and stores the
// copied length as the target's size; returns that length.
size_t CopyCoreDumpParameters(const CoreDumpParameters* source, size_t source_size,
                              CoreDumpParameters* target, size_t target_size);

// A readable descriptor that yields a core of the process, written by a
// forked child from its copy of memory while the threads run on; -1 with
// errno on failure. GetCoreDumpWith refuses size limits (EINVAL).
int GetCoreDump();
int GetCoreDumpWith(const CoreDumpParameters* params);
int GetCompressedCoreDump(const CoredumperCompressor* compressors,
                          const CoredumperCompressor** selected_compressor);

// Writes a core of the process (every thread stopped meanwhile) to the
// file name (plus the chosen compressor's suffix), or to fd (left open).
// 0 on success, also when a size limit cut the core; -1 with errno on
// failure. Without max_length in the record nothing is written.
int WriteCoreDump(const char* file_name);
int WriteCoreDumpWith(const CoreDumpParameters* params, const char* file_name);
int WriteCoreDumpToFD(const CoreDumpParameters* params, int fd);
int WriteCoreDumpLimited(const char* file_name, size_t max_length);
int WriteCoreDumpLimitedByPriority(const char* file_name, size_t max_length);
int WriteCompressedCoreDump(const char* file_name, size_t max_length,
                            const CoredumperCompressor* compressors,
                            const CoredumperCompressor** selected_compressor);

}  // extern "C"

namespace base {

// The core file name for the thread or process id pid into buffer: from
// the pattern flag when set, else "core" or "core.%05u" (flag
// userspace_coredumper_file_includes_pid).
void DetermineUserspaceCorefilePath(int pid, char* buffer, int size);

// pattern with "%p" replaced by pid, "%%" by '%' and any other '%'
// sequence dropped, cut to size - 1 characters and NUL-terminated.
void TranslateCorePattern(int pid, const std::string& pattern, char* buffer,
                          int size);

}  // namespace base

#endif  // BASE_COREDUMP_H_
