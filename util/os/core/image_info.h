// The ELF images loaded into the process (the program, its shared
// libraries, the vDSO) with their names, GNU build identifiers and address
// ranges; and the symbolization URL of a stack trace, which carries the raw
// addresses and a map of the build identifiers they fall in so that a
// symbolization service can resolve them later.
//
//   std::vector<util_os_core::ImageInfo> images;
//   util_os_core::GetImageInfo(&images);
//   LOG(INFO) << util_os_core::GetSymbolizeURL(stack, depth);
//
// The start-up table of images is built once by this module's initializer
// and then only read: SignalSafeInitialLinkerBuildIDs and the address map
// of the URL allocate nothing and take no lock. GetImageInfo may run on
// any thread.
#ifndef UTIL_OS_CORE_IMAGE_INFO_H_
#define UTIL_OS_CORE_IMAGE_INFO_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/debug_writers.h"

DECLARE_bool(util_os_core_image_info_use_realpath);

namespace util_os_core {

struct ImageInfo {
  std::string path;      // the image's file name
  std::string build_id;  // lower-case hexadecimal, or empty
  uint64_t start_address = 0;  // of the first PT_LOAD segment
  uint64_t size = 0;           // its memory size
  uint64_t offset = 0;         // its file offset
};

// One entry of the start-up table.
struct LinkerBuildID {
  const char* path;
  const char* build_id;
  uint64_t start_address;
  uint64_t size;
  uint64_t offset;
};

// Appends one entry per loaded image, the program first; always true.
bool GetImageInfo(std::vector<ImageInfo>* images);

// The symbolization URL of depth return addresses; stack must not be null.
std::string GetSymbolizeURL(const void* const* stack, int depth);

// Writes the same URL in pieces through writer, allocating nothing.
void DumpSymbolizeURL(const void* const* stack, int depth, DebugWriter writer, void* arg);

// The null-terminated start-up table, null before the initializer ran.
// Async-signal-safe.
const LinkerBuildID* const* SignalSafeInitialLinkerBuildIDs();

class DebugStackTraceHook {
 public:
  // Installs the process-wide debug stack-trace hook.
  static void Register(::DebugStackTraceHook::Hook hook);
};

}  // namespace util_os_core

#endif  // UTIL_OS_CORE_IMAGE_INFO_H_
