// The process file system and a few kernel counters: readers that build a
// /proc file name, open it and pull one value out of it, and the process
// and machine statistics built on them.
//
//   long long vsize;
//   if (ReadProcField("/proc/%d/stat", 0, 22, "%lld", &vsize)) ...
//   int64 rss = MemoryUsage(0);           // -1 when /proc cannot be read
//
// A pid of 0 means the calling process. When the flag procfs_prefix is set,
// it is put in front of every file name format that begins with "/proc"
// (tests serve a fake tree that way). Failures are reported by the return
// value only (false, -1, 0 or an empty string); each distinct failure is
// logged at most three times in the life of the process.
//
// Every function is thread-safe; the caches are guarded by their own locks.
#ifndef BASE_PROCFS_H_
#define BASE_PROCFS_H_

#include <stdarg.h>
#include <stdio.h>
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/integral_types.h"

DECLARE_string(procfs_prefix);

// How often the key has been logged before this call; counts the call.
// Messages limited by a key are written while this is below 3.
int NumTimesLogged(const std::string& key);

// Formats name_format, a printf format that receives pid twice; pid 0 means
// getpid(), into buf, behind procfs_prefix when it begins with "/proc".
// A name that does not fit is a fatal CHECK.
void ConstructFilename(const char* name_format, int pid, char* buf, int buf_size);

// fopen(path, "r"); with log_on_error a failure is logged (limited per name format).
FILE* OpenProcFileInternal(const char* name_format, const char* path,
                           bool log_on_error);
// The file named by name_format and pid, opened for reading; null on failure.
FILE* OpenProcFile(const char* name_format, int pid);
bool ProcFileReadable(const char* name_format, int pid);
// Hands back a stream from OpenProcFile: closes it.
void CacheProcFile(const char* name_format, int pid, FILE* stream);

// The keyword scan: the first line that begins with keyword and on which
// format (after one blank, which matches any white space) converts exactly
// one value ends the scan with true. Without a format the rest of the line
// (up to 4095 bytes) is the one value, stored as a string. The output
// pointers are filled as vsscanf fills them. ScanFileForKeyword rewinds the
// stream first; VScanFileForKeyword needs it at offset 0.
bool ScanFileForKeyword(FILE* stream, const char* keyword, const char* format,
                        ...);
bool VScanFileForKeyword(FILE* stream, const char* keyword, const char* format,
                         va_list args, bool quiet);
bool ReadProcKeyword(const char* name_format, int pid, const char* keyword,
                     const char* format, ...);
// The same without log lines for a missing file or keyword.
bool ReadProcKeywordQuiet(const char* name_format, int pid, const char* keyword,
                          const char* format, ...);

// Skips field_num blank-separated fields of the whole file and scans the
// rest with format; true when at least one conversion succeeded.
bool ReadProcField(const char* name_format, int pid, int field_num,
                   const char* format, ...)
    __attribute__((format(scanf, 4, 5)));

// Replaces *output with at most max_size bytes of the file; returns their
// number, or -1 when the file did not open.
int ReadProcFileToString(const char* name_format, int pid, int max_size,
                         std::string* output);

// For each line of the file that holds a ':', the text after the first ':'
// (as read, leading blanks and newline included) under the text before it.
bool ReadProcMap(const char* path, std::map<std::string, std::string>* map);

// Process statistics; pid 0 is the calling process.

// Sizes from /proc/<pid>/statm, in bytes.
struct MemoryStats {
  int64 vsize = 0;   // total program size
  int64 rss = 0;     // resident set
  int64 shared = 0;  // shared pages
  int64 code = 0;    // text
  int64 data = 0;    // data plus stack
};

int64 VirtualMemorySize(pid_t pid);      // bytes, -1 on failure
int64 VirtualProcessSize();              // of this process
int64 MemoryUsage(pid_t pid);            // resident bytes, -1 on failure
int64 UncachedMemoryUsageForExport();    // MemoryUsage(0)
int GetProcessThreadCount(pid_t pid);    // -1 on failure
bool ProcessPageFaults(pid_t pid, int64* minflt, int64* cminflt,
                       int64* majflt, int64* cmajflt);
bool GetMemoryStats(pid_t pid, MemoryStats* stats);
pid_t ProcessParent(pid_t pid);          // 0 on failure
pid_t ThreadGroup(pid_t pid);            // 0 on failure
std::string ProcessName(pid_t pid);      // empty on failure
pid_t ProcessGroup(pid_t pid);           // 0 on failure
int NumOpenFDs();                        // -1 where the kernel does not say
// Up to size raw bytes of the command line (NUL-separated arguments, not
// terminated); their number, 0 on failure.
int CommandLine(pid_t pid, char* buf, int size);
std::string ProcessExePath(pid_t pid);   // empty on failure
// Appends the id of every process listed in /proc; always true.
bool ProcessList(std::vector<pid_t>* pids);

// The same values cached: read again only when kMeasurementPeriod (300)
// seconds have passed since the last reading.
int64 VirtualProcessSizeForExport();
int64 MemoryUsageForExport();
// Re-reads when max_age_seconds have passed; false (stats untouched) when
// that reading fails.
bool GetMemoryStatsForExport(MemoryStats* stats, int max_age_seconds);

// Machine statistics.

enum SystemLoadAverageTimeRange {
  LOAD_AVERAGE_1_MINUTE = 0,
  LOAD_AVERAGE_5_MINUTES = 1,
  LOAD_AVERAGE_15_MINUTES = 2,
};

int64 PhysicalMem();   // total physical memory in bytes, 0 when unknown
int64 FreeMem();       // free + buffers + cached, -1 on failure
time_t BootTime();     // seconds since the epoch, 0 on failure
double SystemLoadAverageForTimeRange(SystemLoadAverageTimeRange range);
double SystemLoadAverage();
double GetIdleTimeRaw();   // idle seconds of the machine, -1 on failure
// Idle seconds since this library was loaded, -1 on failure.
double GetIdleTime();
double JiffiesToSec();     // seconds per clock tick
// The largest anonymous mapping obtainable, in bytes.
int64 MaxVMArea();
// The size of the memory-bus device; 0 when it cannot be opened.
int64 NonKernelMem64();
// Physical memory above the kernel's own, found through the memory device;
// 0 when there is none or it cannot be determined.
int64 UnmappedMem();
// The last byte of the run of write-back memory that begins at addr, from
// the memory-type range registers; 0 when they cannot be read.
uint64 GetWriteBackRange(uint64 addr);
// Inserts the device number of each swap area; false when the list cannot
// be read or holds a malformed line.
bool GetSwapDisks(std::set<dev_t>* devices);

namespace procfs_internal {

// The load average from the kernel's 16-bit fixed-point value, its
// fraction truncated to two decimals.
double LoadAverageFromFixedPoint(unsigned long value);

// Test seam: the device files that UnmappedMem and NonKernelMem64 open
// ("/dev/mem" and "/dev/membus"); null restores the default.
void SetDevicePathsForTesting(const char* mem, const char* membus);

// Test seam: forgets the cached physical memory size and clock tick, so
// that the next calls read them again (under a fake procfs_prefix).
void ResetCachesForTesting();

}  // namespace procfs_internal

#endif  // BASE_PROCFS_H_
